#include "tools/USampleGame.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "control/UGameFile.h"
#include "control/UGameSim.h"
#include "control/UWeather.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UDiplomacyDef.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/UMapLoad.h"
#include "database/UModel.h"
#include "database/UModuleData.h"
#include "database/URegionDefs.h"
#include "database/UStrucDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "platform/UStringList.h"
#include "regions/UStructures.h"

namespace {

// Structure definitions of the sample module.
constexpr int32_t sdHarbour = 0, sdFort = 1, sdCity = 2, sdDepot = 3;
// The Drevnian clans keep to the high valleys of the northeast: Eaglemount.
constexpr int32_t DrevnianHome = 14;
// The computer player's level of the nations it plays; Ardenia is the human seat.
constexpr int32_t SampleAILevel = 2;
const char* const HumanSeat = "ARD";
// Every nation's money at the first turn.
constexpr int32_t StartingTreasury = 500;

// The folder globals of the module's definitions.
void SetModuleFolders(const std::string& Base) {
  GameDataFolder = Base + "GameData";
  TerrainsFolder = GameDataFolder + "\\Terrains";
  DoodadsFolder = GameDataFolder + "\\Doodads";
  AbilitiesFolder = GameDataFolder + "\\Abilities";
  StructuresFolder = GameDataFolder + "\\Structures";
  FactionsFolder = GameDataFolder + "\\Factions";
  MerchandisesFolder = GameDataFolder + "\\Merchandises";
  EthnicsFolder = GameDataFolder + "\\Ethnics";
  ReligionsFolder = GameDataFolder + "\\Religions";
  FacModsFolder = GameDataFolder + "\\FacMods";
  FacAttribsFolder = GameDataFolder + "\\FacAttribs";
  ResearchFolder = GameDataFolder + "\\Research";
  RulersFolder = GameDataFolder + "\\Rulers";
  DiplomacyFolder = GameDataFolder + "\\Diplomacy";
  ModelsFolder = GameDataFolder + "\\Models";
  UnitsFolder = GameDataFolder + "\\Units";
  RegionsFolder = GameDataFolder + "\\Regions";
  AreasFile = GameDataFolder + "\\Areas.ini";
  AreasExtInfosFile = GameDataFolder + "\\AreasExtInfos.ini";
  TradeFolder = GameDataFolder;
  WeathersFolder = GameDataFolder + "\\Weathers";
  AIFolder = GameDataFolder + "\\AI";
}

// The faction's home regions: where its headquarters stand, else its chosen home.
std::vector<std::pair<std::string, int32_t>> Homes(const TFactionDef& Def) {
  std::vector<std::pair<std::string, int32_t>> R;
  for (int32_t I = 0; I < Def.GetGHQCount(); ++I) {
    std::string Tag, Name, Extra;
    int32_t Region = -1;
    Def.GetGHQ(I, Tag, Name, Extra, Region);
    if (Region >= 0) R.push_back({Name, Region});
  }
  if (R.empty()) R.push_back({Def.ShortName.empty() ? Def.Name : Def.ShortName, DrevnianHome});
  return R;
}

bool IsLeaderDef(const TUnitDef* D) {
  const TModel* M = D->GetFirstModel();
  return M && M->IsLeader();
}

bool IsHQDef(const TUnitDef* D) { return D->HasFamily(11) || D->HasFamily(12); }

// A new stack of the faction in its view of the region, posture 1, in the open.
TGroup* NewStack(TFaction& F, int32_t Region, const std::string& Name) {
  return F.CreateGroup(F.Regions.Fetch(Region, true), uidNew, Name, -1, 0, false, 0, 1);
}

// A new unit of the definition with all its elements, fresh and at full strength.
TUnit* Raise(TGroup* G, const TUnitDef* D) {
  TUnit* U = G ? G->CreateUnit(D->UID, uidNew, D->Name, 0) : nullptr;
  if (U && !U->FillFromUnitDef(-1, 100, 100, 0)) return nullptr;
  return U;
}

bool AddStructure(TFaction& F, int32_t Region, int32_t StrucDef, int32_t Level) {
  TRegion* View = F.Regions.Fetch(Region, true);
  if (!View || !View->RegionStructures) return false;
  TStructureStruc R;
  UStructures::MakeStructureStruc(StrucDef, F.UID, R);
  R.Level = Level;
  auto S = std::make_unique<TStructure>(View->RegionStructures.get(), R, false);
  return View->RegionStructures->AddStruc(S, true);
}

// The armies, fleet and installations of one faction.
bool RaiseFaction(TFaction& F, const TFactionDef& Def, std::string& Why) {
  const auto Home = Homes(Def);
  std::vector<TGroup*> Stacks;
  for (const auto& H : Home) Stacks.push_back(NewStack(F, H.second, H.first));
  // A nation of one home keeps a reserve there beside its main stack.
  if (Home.size() == 1) Stacks.push_back(NewStack(F, Home[0].second, Home[0].first + " Reserve"));
  std::vector<const TUnitDef*> Leaders, HQs, Line, Naval;
  for (int32_t I = 0; I < ListUnitDefs->Count(); ++I) {
    const TUnitDef* D = ListUnitDefs->Get(I);
    if (!D || D->NationTag != Def.FactionTag) continue;
    if (D->GetModelKind() == 2) Naval.push_back(D);
    else if (IsLeaderDef(D)) Leaders.push_back(D);
    else if (IsHQDef(D)) HQs.push_back(D);
    else if (D->GetBuildCategory() == 0) Line.push_back(D);
  }
  // Each home stack: a leader and a headquarters while they last, then the line units in turn.
  for (size_t S = 0; S < Stacks.size(); ++S) {
    if (S < Leaders.size()) Raise(Stacks[S], Leaders[S]);
    if (!HQs.empty()) Raise(Stacks[S], HQs[S % HQs.size()]);
  }
  for (size_t I = 0; I < Line.size(); ++I) {
    TGroup* G = Stacks[I % Stacks.size()];
    if (!Raise(G, Line[I])) {
      Why = "unit " + Line[I]->Name + " of " + Def.FactionTag + " could not be raised";
      return false;
    }
  }
  // Installations: the capital city in the first home, depots in the others, a fort in each,
  // a harbour where the home lies on the coast. A fleet waits off the first coastal home.
  bool FleetDone = Naval.empty();
  for (size_t H = 0; H < Home.size(); ++H) {
    const int32_t R = Home[H].second;
    // Each nation holds its homes and starts with a treasury.
    F.Regions.Fetch(R, true)->SetControl(100);
    bool Ok = AddStructure(F, R, H == 0 ? sdCity : sdDepot, H == 0 ? 3 : 1) && AddStructure(F, R, sdFort, 1);
    if (GetRegionDefs()->IsCoastal(R)) {
      Ok = Ok && AddStructure(F, R, sdHarbour, 1);
      if (!FleetDone) {
        TIntList Water;
        GetRegionDefs()->GetAdjWaterRegionsList(R, &Water, true);
        if (Water.Count() > 0) {
          TGroup* Fleet = NewStack(F, Water.GetInt(0), Def.FactionTag + " Squadron");
          for (const TUnitDef* D : Naval) Raise(Fleet, D);
          FleetDone = true;
        }
      }
    }
    if (!Ok) {
      Why = "installations of " + Def.FactionTag + " in region " + std::to_string(R) + " refused";
      return false;
    }
  }
  F.SetMoney(StartingTreasury);
  return true;
}

// Borvia holds a town and a fort in Ostmere, next to its eastern home, with a garrison inside
// (a garrison stays inside only where the region shows a town), and an Ardenian corps lies
// before it: a siege is rolled every hosted turn.
constexpr int32_t SiegeRegion = 25;
constexpr int32_t SiegeFortLevel = 4;

// The first line unit definitions of the nation, up to Count of them.
std::vector<const TUnitDef*> LineDefs(const std::string& Tag, size_t Count) {
  std::vector<const TUnitDef*> R;
  for (int32_t I = 0; I < ListUnitDefs->Count() && R.size() < Count; ++I) {
    const TUnitDef* D = ListUnitDefs->Get(I);
    if (D && D->NationTag == Tag && D->GetModelKind() != 2 && !IsLeaderDef(D) && !IsHQDef(D) &&
        D->GetBuildCategory() == 0)
      R.push_back(D);
  }
  return R;
}

void SetRelation(TGameSim& G, const std::string& A, const std::string& B, int32_t Value) {
  int32_t UA = -1, UB = -1;
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    const TFactionDef* D = F->GetFactionDef();
    if (D && D->FactionTag == A) UA = F->UID;
    if (D && D->FactionTag == B) UB = F->UID;
  }
  G.Relations.SetValueByKeys(Value, UA, UB);
}

// The faction of that tag in the game; nil when none.
TFaction* FactionOfTag(TGameSim& G, const std::string& Tag) {
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    const TFactionDef* D = G.Factions->Get(I)->GetFactionDef();
    if (D && D->FactionTag == Tag) return G.Factions->Get(I);
  }
  return nullptr;
}

// Ardenia's merchant convoy sails with its squadron: the squadron's waters are Ardenia's
// off-map trade box (one merchant step per commerce ship), so each hosted turn pays its
// merchant income there.
// Stacks that the computer player's land missions reorganise: worn-out Borvian guard cavalry
// beside the capital (one unit badly hurt, one half worn), a Calmarian stack carrying two batteries,
// a Borvian staff of lone brigadiers, and a Borvian cavalry column idle on the northern steppe,
// far from the eastern theater's headquarters. Cavalry, because the infantry corps is what
// Borvia's purchases raise in its capital.
constexpr int32_t WornStackRegion = 43, StaffRegion = 24, IdleColumnRegion = 7, BatteryRegion = 30;
constexpr int32_t DefBrigadier = 0, DefBorCavalry = 21, DefCalBattery = 33, DefCalInfantry = 30;

bool AddSampleLandMissionStacks(TGameSim& G, std::string& Why) {
  TFaction* Bor = nullptr;
  TFaction* Cal = nullptr;
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    if (F->GetFactionDef()->FactionTag == "BOR") Bor = F;
    if (F->GetFactionDef()->FactionTag == "CAL") Cal = F;
  }
  if (!Bor || !Cal) {
    Why = "no Borvia or Calmaria for the land mission stacks";
    return false;
  }
  auto Fill = [&](TGroup* S, int32_t Def, int32_t Hits, int32_t Cohesion) {
    const TUnitDef* D = ListUnitDefs->Get(Def);
    TUnit* U = S && D ? S->CreateUnit(D->UID, uidNew, D->Name, 0) : nullptr;
    return U && U->FillFromUnitDef(-1, Hits, Cohesion, 0);
  };
  TGroup* Worn = NewStack(*Bor, WornStackRegion, "Borvian Convalescents");
  TGroup* Battery = NewStack(*Cal, BatteryRegion, "Calmarian Grand Battery");
  TGroup* Staff = NewStack(*Bor, StaffRegion, "Borvian Staff");
  TGroup* Idle = NewStack(*Bor, IdleColumnRegion, "Borvian Steppe Column");
  const bool Ok = Fill(Worn, DefBorCavalry, 20, 60) && Fill(Worn, DefBorCavalry, 60, 60) &&
                  Fill(Battery, DefCalBattery, 100, 100) && Fill(Battery, DefCalBattery, 100, 100) &&
                  Fill(Battery, DefCalInfantry, 100, 100) && Fill(Staff, DefBrigadier, 100, 100) &&
                  Fill(Staff, DefBrigadier, 100, 100) && Fill(Staff, DefBrigadier, 100, 100) &&
                  Fill(Idle, DefBorCavalry, 100, 100);
  if (!Ok) Why = "the land mission stacks could not be raised";
  return Ok;
}

bool GiveSampleOMBList(TGameSim& G, std::string& Why) {
  TFaction* F = FactionOfTag(G, "ARD");
  if (!F) {
    Why = "no faction of tag ARD for the OMB list";
    return false;
  }
  for (int32_t I = 0; I < F->Groups.Count(); ++I) {
    TGroup* Fleet = F->Groups.Get(I);
    if (Fleet->GetKind() != 2 || Fleet->SumAttributeValue("*CommerceShip*") <= 0) continue;
    F->NavalPlanList.SetValue(Fleet->StartSubSpace, 1, false, false);
    return true;
  }
  Why = "no Ardenian fleet with commerce ships for the OMB list";
  return false;
}

bool AddBesiegedFort(TGameSim& G, std::string& Why) {
  TFaction* Holder = FactionOfTag(G, "BOR");
  TFaction* Besieger = FactionOfTag(G, "ARD");
  const auto Garrison = LineDefs("BOR", 1);
  const auto Corps = LineDefs("ARD", 2);
  if (!Holder || !Besieger || Garrison.empty() || Corps.empty() ||
      !AddStructure(*Holder, SiegeRegion, sdCity, 1) || !AddStructure(*Holder, SiegeRegion, sdFort, SiegeFortLevel)) {
    Why = "the besieged fort of Ostmere could not be set up";
    return false;
  }
  Holder->Regions.Fetch(SiegeRegion, true)->SetControl(100);
  TGroup* Inside = NewStack(*Holder, SiegeRegion, "Ostmere Garrison");
  if (!Raise(Inside, Garrison.front())) {
    Why = "the garrison of Ostmere could not be raised";
    return false;
  }
  Inside->SetInCS(1);
  TGroup* Outside = NewStack(*Besieger, SiegeRegion, "Ostmere Siege Corps");
  for (const TUnitDef* D : Corps)
    if (!Raise(Outside, D)) {
      Why = "the siege corps of Ostmere could not be raised";
      return false;
    }
  return true;
}

// Calmaria's river harbour at Ploughland, beside the shallows of Southsound: a transport
// flotilla with a merchant convoy (a coastal ship), a frigate squadron one of whose frigates
// came back at a third of its strength, and a guard that has run out of supply; across the
// strait Borvia holds Portvell, a coastal town with a harbour worth a landing.
constexpr int32_t RiverHarbourRegion = 39, PortvellRegion = 32;
constexpr int32_t DamagedShipHits = 33;

const TUnitDef* DefNamed(const std::string& Name) {
  for (int32_t I = 0; I < ListUnitDefs->Count(); ++I)
    if (ListUnitDefs->Get(I) && ListUnitDefs->Get(I)->Name == Name) return ListUnitDefs->Get(I);
  return nullptr;
}

bool AddSampleFleets(TGameSim& G, std::string& Why) {
  TFaction* Cal = FactionOfTag(G, "CAL");
  TFaction* Bor = FactionOfTag(G, "BOR");
  const TUnitDef* Transports = DefNamed("Republican Transports");
  const TUnitDef* Merchants = DefNamed("Republican Merchant Fleet");
  const TUnitDef* Frigates = DefNamed("Republican Frigates");
  const auto Guard = LineDefs("CAL", 1);
  Why = "the fleets of Ploughland and the harbour of Portvell could not be set up";
  if (!Cal || !Bor || !Transports || !Merchants || !Frigates || Guard.empty()) return false;
  if (!AddStructure(*Cal, RiverHarbourRegion, sdHarbour, 1)) return false;
  Cal->Regions.Fetch(RiverHarbourRegion, true)->SetControl(100);
  TGroup* Flotilla = NewStack(*Cal, RiverHarbourRegion, "Ploughland Flotilla");
  TGroup* Squadron = NewStack(*Cal, RiverHarbourRegion, "Ploughland Frigates");
  if (!Raise(Flotilla, Transports) || !Raise(Flotilla, Merchants) || !Raise(Squadron, Frigates)) return false;
  TUnit* Damaged = Squadron->CreateUnit(Frigates->UID, uidNew, Frigates->Name, 0);
  if (!Damaged || !Damaged->FillFromUnitDef(-1, DamagedShipHits, 100, 0)) return false;
  TGroup* Starved = NewStack(*Cal, RiverHarbourRegion, "Ploughland Guard");
  TUnit* Unit = Raise(Starved, Guard.front());
  if (!Unit) return false;
  Unit->Supplied = 0;
  if (!AddStructure(*Bor, PortvellRegion, sdCity, 2) || !AddStructure(*Bor, PortvellRegion, sdHarbour, 1)) return false;
  Bor->Regions.Fetch(PortvellRegion, true)->SetControl(100);
  Why.clear();
  return true;
}

// The contested waters of the strait: Fangstrait lies between Calmaria's capital and Borvia's
// Portvell. Calmaria's merchants trade there (its convoy box) and Borvia watches it (its
// blockade box), so each side's fleets weigh convoys, escorts, blockades and runs there;
// Borvia's raiding squadron and a transport flotilla lie in Portvell's harbour.
constexpr int32_t StraitBoxRegion = 31, StraitBoxValue = 1;

bool AddSampleNavalOperations(TGameSim& G, std::string& Why) {
  TFaction* Cal = FactionOfTag(G, "CAL");
  TFaction* Bor = FactionOfTag(G, "BOR");
  const TUnitDef* Raiders = DefNamed("Imperial Raiding Squadron");
  const TUnitDef* Transports = DefNamed("Imperial Transport Flotilla");
  Why = "the boxes of the strait or Portvell's squadron could not be set up";
  if (!Cal || !Bor || !Raiders || !Transports) return false;
  Cal->NavalPlanList.SetValue(StraitBoxRegion, StraitBoxValue, false, false);
  Bor->WatchedSeaRegions.SetValue(StraitBoxRegion, StraitBoxValue, false, false);
  TGroup* Squadron = NewStack(*Bor, PortvellRegion, "Portvell Squadron");
  if (!Raise(Squadron, Raiders) || !Raise(Squadron, Transports)) return false;
  Why.clear();
  return true;
}

// Light forces and holdings for the computer player's land missions: the Drevnian general who
// scouts (a skirmisher) rides ahead of the clans with their steppe horse as outriders; Ardenia
// holds a fort at Ashgrove, next to Borvia's capital; Borvia keeps a depot at Skypeak, between
// its eastern front and the clans, with no garrison.
constexpr int32_t AshgroveRegion = 34, AshgroveFortLevel = 2, SkypeakRegion = 15;

bool AddSampleLandMissions(TGameSim& G, std::string& Why) {
  TFaction* Drv = FactionOfTag(G, "DRV");
  TFaction* Ard = FactionOfTag(G, "ARD");
  TFaction* Bor = FactionOfTag(G, "BOR");
  if (!Drv || !Ard || !Bor) {
    Why = "the nations of the land missions are missing";
    return false;
  }
  TUnit* Scout = nullptr;
  TUnit* Horse = nullptr;
  for (const auto& S : Drv->Groups) {
    if (S->StartSubSpace != DrevnianHome) continue;
    Scout = Horse = nullptr;
    for (int32_t I = 0; I < S->Count(); ++I) {
      TUnit* U = S->Get(I);
      const TSubUnit* L = U->GetLeader();
      const TModel* M = L ? L->GetModel() : nullptr;
      if (U->IsLeaderOnly() && M && M->AIRole_Skirmisher > 0) Scout = U;
      else if (!U->IsLeaderOnly() && U->IsReconUnit() && !Horse) Horse = U;
    }
    if (Scout && Horse) break;
  }
  TGroup* Outriders = Scout && Horse ? NewStack(*Drv, DrevnianHome, "Drevnian Outriders") : nullptr;
  if (!Outriders || !Outriders->AddUnit(Horse, updMove) || !Outriders->AddUnit(Scout, updMove)) {
    Why = "the Drevnian outriders could not be formed";
    return false;
  }
  if (!AddStructure(*Ard, AshgroveRegion, sdFort, AshgroveFortLevel) || !AddStructure(*Bor, SkypeakRegion, sdDepot, 1)) {
    Why = "the fort of Ashgrove or the depot of Skypeak could not be built";
    return false;
  }
  Ard->Regions.Fetch(AshgroveRegion, true)->SetControl(100);
  Bor->Regions.Fetch(SkypeakRegion, true)->SetControl(100);
  return true;
}

TGroup* StackNamed(TFaction& F, const std::string& Name) {
  for (const auto& Grp : F.Groups)
    if (Grp->GetName() == Name) return Grp.get();
  return nullptr;
}

// Borvia's army of the east: Marshal Vrennhald leaves the guard at the capital to command the
// "Eastern Front" army in the field at Lindenwood, beside Brenhills (his unit carries the army's
// tag, as the scenario raised it: the module's rules open no new army slot). Brigadiers promoted
// to general lead its corps of guard cavalry: one corps beside the marshal, one at the capital,
// two marches away; a squadron of pickets holds Lindenwood on its own.
constexpr int32_t ArmyRegion = 33;
const char* const ArmyTag = "Eastern Front";

bool AddSampleArmy(TGameSim& G, std::string& Why) {
  Why = "Borvia's army could not be raised";
  TFaction* Bor = FactionOfTag(G, "BOR");
  TGroup* Guard = Bor ? StackNamed(*Bor, "Imperial Guard") : nullptr;
  const TUnitDef* Brigadier = ListUnitDefs->Get(DefBrigadier);
  const TUnitDef* Cavalry = ListUnitDefs->Get(DefBorCavalry);
  if (!Guard || !Brigadier || !Cavalry) return false;
  TUnit* Marshal = nullptr;
  for (const auto& U : *Guard)
    if (U->IsLeaderOnly() && U->GetLeaderRank() >= 3) Marshal = U.get();
  TGroup* Army = Marshal ? NewStack(*Bor, ArmyRegion, std::string(ArmyTag) + " Army") : nullptr;
  if (!Army || !Army->AddUnit(Marshal, updMove)) return false;
  for (int32_t I = 0; I < 3; ++I)
    if (!Raise(Army, Cavalry)) return false;
  Marshal->GHQTag = ArmyTag;
  Army->Update(updMove);
  if (!Army->IsGHQ()) return false;
  auto Corps = [&](int32_t Region, const std::string& Name, int32_t Generals, int32_t Squadrons) {
    TGroup* S = NewStack(*Bor, Region, Name);
    for (int32_t I = 0; I < Generals; ++I) {
      TUnit* General = Raise(S, Brigadier);
      if (!General || General->Count() == 0 || !General->Get(0)->Promote()) return false;
    }
    for (int32_t I = 0; I < Squadrons; ++I)
      if (!Raise(S, Cavalry)) return false;
    S->Update(updMove);
    return S->CreateHQStack(Army, true, true) == 0 && S->IsHQ();
  };
  if (!Corps(ArmyRegion, "Guard Cavalry Corps", 2, 2) || !Corps(Guard->StartSubSpace, "Capital Corps", 1, 2))
    return false;
  TGroup* Pickets = NewStack(*Bor, ArmyRegion, "Lindenwood Pickets");
  if (!Raise(Pickets, Cavalry)) return false;
  Why.clear();
  return true;
}

// Ostmere's garrison came through the first assaults at a third of its strength, with the supply
// train of the fortress beside it: too weak to break out, it waits inside for the army's relief
// while the siege goes on.
constexpr int32_t GarrisonHitsPerc = 30, DefBorSupplyTrain = 23;

bool WeakenOstmereGarrison(TGameSim& G, std::string& Why) {
  TFaction* Bor = FactionOfTag(G, "BOR");
  TGroup* Garrison = Bor ? StackNamed(*Bor, "Ostmere Garrison") : nullptr;
  const TUnitDef* Train = ListUnitDefs->Get(DefBorSupplyTrain);
  if (!Garrison || Garrison->Count() == 0 || !Train) {
    Why = "the garrison of Ostmere could not be weakened";
    return false;
  }
  for (const auto& E : *Garrison->Get(0)) E->SetHitsPerc(GarrisonHitsPerc);
  if (!Raise(Garrison, Train)) {
    Why = "the supply train of Ostmere could not be raised";
    return false;
  }
  Garrison->Update(updMove);
  return true;
}

// The player's hand on the map, as the window passes it to the game: presses, drags and drops
// of display elements, the build panel's items.
TGameElt StackElt(const TGroup& S) {
  TGameElt E;
  E.UID = S.UID;
  E.EltType = gtGroup;
  E.Parent = S.FactionUID;
  E.Region = S.StartSubSpace;
  return E;
}

// A stack's counter dropped on another of the same faction: the second takes its units.
bool DropStackOnStack(TGameSim& G, TGroup& S, TGroup& Into) {
  const int32_t Units = Into.Count() + S.Count();
  // The player's commands act for the faction whose game is loaded.
  G.CurrentFaction = S.GetFaction();
  G.TurnFactionUID = S.FactionUID;
  G.PressGameElt(StackElt(S));
  G.MouseRegionUID = Into.StartSubSpace;
  G.DropGameObject(StackElt(S), StackElt(Into));
  G.SetDragUID(-1);
  return Into.Count() == Units;
}

// Front ends of the window other than the main map: the stack panel that lists the selected
// stack's units, and the build panel.
constexpr int32_t StackPanelFrontEnd = 1, BuildPanelFrontEnd = 2;

// The player lets go of what he drags over the middle of the region.
TGameElt OverRegion(TGameSim& G, int32_t Region) {
  const TRegionDef* D = GetRegionDefs()->Get(Region);
  G.MouseRegionUID = Region;
  G.CursorMapX = D->XC;
  G.CursorMapY = D->YC;
  return TGameElt();  // the map itself
}

// A unit's row of the stack panel dragged onto the map over the region: the unit leaves its
// stack as a new one, which sets out for that region. The new stack, nil when none was made.
TGroup* DropUnitOnRegion(TGameSim& G, TUnit& U, int32_t Region) {
  TGroup* S = U.GetGroup();
  if (!S) return nullptr;
  G.CurrentFaction = S->GetFaction();
  G.TurnFactionUID = S->FactionUID;
  TGameElt Row;
  Row.UID = U.UID;
  Row.EltType = gtUnit;
  Row.Parent = S->UID;
  Row.Supar = S->FactionUID;
  Row.FrontEndUID = StackPanelFrontEnd;
  G.PressGameElt(Row);
  G.DropGameObject(Row, OverRegion(G, Region));
  G.SetDragUID(-1);
  TGroup* N = U.GetGroup();
  return N != S ? N : nullptr;
}

// The string-edit dialog, opened on the selected stack's name, with what the player typed in it.
class TStackNameDialog final : public TWindowLink {
public:
  explicit TStackNameDialog(std::string Text) : Typed(std::move(Text)) {}
  const int32_t ValidateUID = MakeSystemUID(uidNew);
  bool Closed = false;

  TFrontEndView* FetchFrontEnd(int32_t) override { return nullptr; }
  TFrontEndView* FrontEndOf(TFrontEndRole) override { return nullptr; }
  int32_t OwnerOf(int32_t) const override { return -1; }
  void CursorPos(int32_t& X, int32_t& Y) const override { X = Y = 0; }
  int32_t YesNoKind() const override { return qstUninvoked; }
  bool IsYesButton(int32_t) const override { return false; }
  bool IsStringEditValidate(int32_t UID) const override { return UID == ValidateUID; }
  int32_t StringEditPurpose() const override { return sepGroupName; }
  void CloseYesNo() override {}
  std::string StringEditText() const override { return Typed; }
  void ClearStringEditText() override { Typed.clear(); }
  void CloseStringEdit() override { Closed = true; }
  void OpenCrisisWindow(int32_t, bool) override {}
  void OpenDiploWindow(int32_t, bool) override {}
  std::string PlayRandomMusic() override { return std::string(); }
  void StopMusic() override {}

private:
  std::string Typed;
};

// The player types a name for the selected stack and validates it.
bool NameSelectedStack(TGameSim& G, const std::string& Name) {
  TGroup* S = G.GetSelGroup();
  if (!S) return false;
  TStackNameDialog Dialog(Name);
  G.Window = &Dialog;
  G.DispatchEvent(Dialog.ValidateUID);
  G.Window = nullptr;
  return Dialog.Closed && S->GetName() == Name;
}

int32_t StructuresOfDef(const TFaction& F, int32_t Region, int32_t StrucDef) {
  const TRegion* View = F.Regions.Find(Region);
  int32_t N = 0;
  for (int32_t I = 0; View && View->RegionStructures && I < View->RegionStructures->Count(); ++I)
    if (View->RegionStructures->Get(I)->StrucDefUID == StrucDef) ++N;
  return N;
}

// The build panel's template of the structure dragged onto the map over the region: the
// faction orders it built there, as its structure pool, the region and its stocks allow. The
// panel offers the definitions of the faction's structure pool, in the pool's order.
bool DropBuildItemOnRegion(TGameSim& G, TFaction& F, int32_t StrucDef, int32_t Region) {
  G.CurrentFaction = &F;
  G.TurnFactionUID = F.UID;
  // What the faction may spend, as its player's program counts it when it loads his turn.
  F.UpdateFreeStock();
  G.BindSelectionSysUIDs();
  G.BuildStrucDefs.clear();
  for (int32_t I = 0; I < F.StructurePool.Count() && I < static_cast<int32_t>(G.BuildItemUIDs.size()); ++I)
    G.BuildStrucDefs.push_back(F.StructurePool.Keys.GetInt(I));
  const auto Offered = std::find(G.BuildStrucDefs.begin(), G.BuildStrucDefs.end(), StrucDef);
  if (Offered == G.BuildStrucDefs.end()) return false;
  TGameElt Item;
  Item.UID = G.BuildItemUIDs[static_cast<size_t>(Offered - G.BuildStrucDefs.begin())];
  Item.EltType = gtStructure;
  Item.FrontEndUID = BuildPanelFrontEnd;
  const int32_t Before = StructuresOfDef(F, Region, StrucDef);
  G.PressGameElt(Item);
  G.DropGameObject(Item, OverRegion(G, Region));
  G.SetDragUID(-1);
  return StructuresOfDef(F, Region, StrucDef) == Before + 1;
}

// The faction's orders, given on the loaded game and saved in its orders file: a computer
// faction's (AI level not 0) as the computer player writes them, the faction's record with its
// level; a human's as his program saves them. False when the orders could not be given or saved.
bool GiveOrders(TGameSim& G, const std::string& GameFile, const std::string& Tag, int32_t Turn,
                const std::function<bool(TFaction&)>& Orders, std::string& Why) {
  if (!G.LoadFromFile(GameFile)) {
    Why = "the sample game could not be read back for the orders of " + Tag;
    return false;
  }
  TFaction* F = FactionOfTag(G, Tag);
  if (!F || !Orders(*F)) {
    Why = "the orders of " + Tag + " could not be given";
    return false;
  }
  G.CurrentFaction = F;
  G.TurnFactionUID = F->UID;
  G.TurnNumber = Turn;
  bool Saved = false;
  if (F->AILevel != 0) {
    TStringList L;
    F->Serialize(L);
    Saved = SaveGameText(G.OrdersFileOf(*F), L, false);
  } else {
    Saved = G.SaveGame(false);
  }
  if (!Saved) {
    Why = "the orders of " + Tag + " could not be saved";
    return false;
  }
  return true;
}

// The sample world's people, for the social phases of the full social mode: every land
// region a population of the six classes with the ethnic group and faith of its owner's
// nation (free regions Veshan), a development, education, militancy and contentment; every
// nation follows the "Civil Society" modifiers. A city's region holds the townsfolk of its
// level, and the capital of the human seat those of five levels more, so that it grows.
constexpr int32_t fmCivilSociety = 8;
constexpr int32_t VeshanEthnic = 4, LunarReligion = 3;

void SetSamplePopulation(TGameSim& G) {
  rulSocialMode = 2;
  for (int32_t I = 0; I < G.Factions->Count(); ++I) G.Factions->Get(I)->AddScriptedFacMod(fmCivilSociety);
  const TRegionDefs* Map = GetRegionDefs();
  // The part of each class (serviles .. aristocrats) that lives in town.
  const double Urban[6] = {0.25, 0, 0.9, 0.9, 1.0, 0.9};
  constexpr int32_t Development = 80;
  const TFaction* Human = nullptr;
  for (int32_t I = 0; I < G.Factions->Count(); ++I)
    if (G.Factions->Get(I)->GetFactionDef()->FactionTag == HumanSeat) Human = G.Factions->Get(I);
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) {
    if (!Map || Map->IsWater(R)) continue;
    TRegionCmn* C = G.RegionCmns->Get(R);
    TFaction* Owner = G.RegionCmns->GetOwner(R);
    const TStructure* City = C->Structures ? C->Structures->GetCity() : nullptr;
    // Country folk; a town holds a few peasants less than its structures need (they come from
    // the workers and the country around) and the workers its level calls for.
    int32_t Classes[6] = {10, 60, 8, 3, 1, 1};
    if (City && CityPop.size() > 2) {
      const bool Capital = Owner == Human && Owner && Owner->IsCapitalRegion(R);
      const int32_t Level = std::min<int32_t>(City->Level + (Capital ? 5 : 0), static_cast<int32_t>(CityPop.size()) - 2);
      const int32_t Needs[6] = {C->GetPeasantsNeed() >= 0 ? 5 : 0, C->GetPeasantsNeed() - 3, C->GetWorkersNeed(),
                                C->GetMiddleClassNeed(), 8, 2};
      double UrbanPop = 0;
      for (int32_t K = 0; K < 6; ++K) {
        Classes[K] = std::max(0, Needs[K]);
        UrbanPop += Classes[K] * Urban[K];
      }
      const double Wanted = (CityPop[static_cast<size_t>(Level)] + CityPop[static_cast<size_t>(Level) + 1]) / 2.0;
      Classes[2] += std::max(0, static_cast<int32_t>((Wanted * 100.0 / Development - UrbanPop) / Urban[2]) + 1);
    }
    for (int32_t K = 0; K < 6; ++K) C->PopClass(K) = Classes[K];
    C->GetPopTotal();
    C->SetDevelopment(Development);
    C->PopEducation = 30;
    C->PopMilitancy = 30 + R % 20;
    C->PopContentment = 45 + R % 25;
    const int32_t Nation = Owner ? G.Factions->IndexOf(Owner) : -1;
    C->EthnicPerc.Clear();
    C->ReligionPerc.Clear();
    C->EthnicPerc.Add(Nation >= 0 ? Nation : VeshanEthnic, 85);
    C->EthnicPerc.Add(Nation >= 0 ? VeshanEthnic : 0, 15);
    const int32_t Faith = Nation >= 0 ? Nation % 4 : LunarReligion;
    C->ReligionPerc.Add(Faith, 90);
    C->ReligionPerc.Add(Faith == LunarReligion ? 0 : LunarReligion, 10);
  }
}

// What the regions yield under the structure economy: a held region pays a little money, a
// town money, war supply and conscripts by its size. The income phase pays these to the holder
// of the region's structures every turn.
void SetSampleProduction(TGameSim& G) {
  const TRegionDefs* Map = GetRegionDefs();
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) {
    if (!Map || Map->IsWater(R) || !G.RegionCmns->GetStrucOwner(R)) continue;
    TRegionCmn* C = G.RegionCmns->Get(R);
    const TStructure* City = C->Structures ? C->Structures->GetCity() : nullptr;
    const int32_t Level = City ? City->Level : 0;
    C->SetMoneyProd(3 + 5 * Level);
    C->SetWSUProd(2 * Level);
    C->SetConsProd(1 + Level);
  }
}

// The nations research in the sample game: the rules line carries the rule (the module's
// options turn it on too, so that the hosting pass loads the research definitions), and on
// the first hosted turn each nation discovers the items open in 1861.
void SetSampleResearch() { rulResearches = true; }

// Borvia's purchases: its scenario lets it raise two more of its first line unit definition
// (whose "Area" is the Southeast Plains, where its capital stands) and buy rail transport;
// its orders ask for one unit and one rail purchase, which the hosted turn pays.
constexpr int32_t RailPurchase = 5015;

const TUnitDef* PurchasedDef() {
  const auto Defs = LineDefs("BOR", 1);
  return Defs.empty() ? nullptr : Defs.front();
}

bool OfferSamplePurchases(TGameSim& G, std::string& Why) {
  TFaction* F = FactionOfTag(G, "BOR");
  const TUnitDef* D = PurchasedDef();
  if (!F || !D || D->Area < 0) {
    Why = "Borvia's purchases could not be offered";
    return false;
  }
  F->AddUnitPool(D->UID, F->GetUnitTypeCount(D->UID, true) + 2);
  // A war chest of one corps on top of its stocks, so that the purchase is paid.
  TAssetVector Cost{};
  F->GetUnitDefCost(D->UID, Cost);
  for (size_t S = 0; S < Cost.Items.size(); ++S)
    if (Cost[S] > 0 && static_cast<int32_t>(S) != astInflation) F->ChangeAssetStock(static_cast<int32_t>(S), Cost[S]);
  TActorPoolRec Offer;
  Offer.MaxUse = 1;
  Offer.Title = D->Name;
  F->SetActorPool(D->UID, Offer);
  Offer.Title = "Rail transport";
  F->SetActorPool(RailPurchase, Offer);
  return true;
}

// The computer nations' purchases: each may buy replacements (actor 5100) and raise its first
// two line unit definitions that have a build area; pool entries and offers are given where
// the scenario gave none.
constexpr int32_t ReplacementActor = 5100;

bool OfferSampleAIPurchases(TGameSim& G, std::string& Why) {
  auto Offered = [](const TFaction& F, int32_t Actor) {
    TIntList Pools;
    F.GetActorPoolIndexes(Actor, Pools);
    return Pools.Count() > 0;
  };
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    if (F->AILevel == 0) continue;
    TActorPoolRec Offer;
    Offer.MaxUse = 1;
    if (!Offered(*F, ReplacementActor)) {
      Offer.Title = "Replacements";
      F->SetActorPool(ReplacementActor, Offer);
    }
    bool Chest = false;
    for (const TUnitDef* D : LineDefs(F->GetFactionDef()->FactionTag, 2)) {
      if (D->Area < 0) continue;
      if (!F->UnitPools.ContainsKey(D->UID)) F->AddUnitPool(D->UID, F->GetUnitTypeCount(D->UID, true) + 2);
      if (!Offered(*F, D->UID)) {
        Offer.Title = D->Name;
        F->SetActorPool(D->UID, Offer);
      }
      // A war chest of two units of its first such definition on top of its stocks.
      if (Chest) continue;
      Chest = true;
      TAssetVector Cost{};
      F->GetUnitDefCost(D->UID, Cost);
      for (size_t S = 0; S < Cost.Items.size(); ++S)
        if (Cost[S] > 0 && static_cast<int32_t>(S) != astInflation) F->ChangeAssetStock(static_cast<int32_t>(S), 2 * Cost[S]);
    }
    if (!Offered(*F, ReplacementActor)) {
      Why = "the replacements of " + F->GetName() + " could not be offered";
      return false;
    }
  }
  return true;
}

bool RequestSamplePurchases(TFaction& F) {
  const TUnitDef* D = PurchasedDef();
  if (!D) return false;
  F.ChangeSimpleActorRequest(D->UID, 1);
  F.ChangeSimpleActorRequest(RailPurchase, 1);
  return true;
}

// Calmaria's scenario allows it one supply depot, which its player has built at home from the
// build panel on the first turn.
bool AllowSampleDepot(TGameSim& G, std::string& Why) {
  TFaction* F = FactionOfTag(G, "CAL");
  if (!F) {
    Why = "Calmaria's depot could not be allowed";
    return false;
  }
  F->AddStrucPool(sdDepot, 1);
  return true;
}

// A land region two marches from Home through a land neighbour, the first in the map's order;
// -1 when there is none.
int32_t TwoMarchesAway(int32_t Home) {
  const TRegionDefs& M = *GetRegionDefs();
  const TRegionDef* D = M.Get(Home);
  for (int32_t N = 0; N < M.Count(); ++N) {
    if (N == Home || !D->Links.FindByUID(N) || !M.IsLand(N)) continue;
    for (int32_t R = 0; R < M.Count(); ++R)
      if (R != Home && !D->Links.FindByUID(R) && M.Get(N)->Links.FindByUID(R) && M.IsLand(R)) return R;
  }
  return -1;
}

}  // namespace

bool WriteSampleOrders(TGameSim& G, const std::string& GameFile, std::string& Why) {
  // Borvia's player drags the last unit of its guard onto a land region two marches away: the
  // unit sets out as a vanguard of its own through a neighbouring region (the host logs the
  // neighbour as a waypoint and the arrival at the end), and the player names it.
  auto Split = [&G](TFaction& F) {
    TGroup* Guard = StackNamed(F, "Imperial Guard");
    if (!Guard || Guard->Count() < 2) return false;
    const int32_t Goal = TwoMarchesAway(Guard->StartSubSpace);
    if (Goal < 0) return false;
    TGroup* Vanguard = DropUnitOnRegion(G, *Guard->Get(Guard->Count() - 1), Goal);
    const bool Given = Vanguard && Vanguard->EndSubSpace == Goal && Vanguard->Path.Count() == 3 &&
                       NameSelectedStack(G, "Imperial Vanguard");
    G.UnSelectGameElt();
    return Given;
  };
  // Calmaria merges its reserve into its legion and has a depot built at home from the build
  // panel.
  auto Merge = [&G](TFaction& F) {
    TGroup* Legion = nullptr;
    TGroup* Reserve = nullptr;
    for (const auto& Grp : F.Groups) {
      if (Grp->GetKind() == 2) continue;
      if (!Legion) Legion = Grp.get();
      else if (!Reserve && Grp->StartSubSpace == Legion->StartSubSpace) Reserve = Grp.get();
    }
    if (!Legion || !Reserve) return false;
    const int32_t Home = Legion->StartSubSpace;
    const bool Given = DropStackOnStack(G, *Reserve, *Legion) && DropBuildItemOnRegion(G, F, sdDepot, Home);
    G.UnSelectGameElt();
    return Given;
  };
  // The Drevnian orders were given on the game's scenario, before its first turn: they are of
  // another turn and change nothing.
  auto Stale = [](TFaction& F) {
    TGroup* G = F.Groups.Count() > 0 ? F.Groups.Get(0) : nullptr;
    if (!G) return false;
    G->SetPlayerName("Stale Orders");
    return true;
  };
  auto Borvia = [&Split](TFaction& F) { return Split(F) && RequestSamplePurchases(F); };
  return GiveOrders(G, GameFile, "BOR", 1, Borvia, Why) && GiveOrders(G, GameFile, "CAL", 1, Merge, Why) &&
         GiveOrders(G, GameFile, "DRV", 0, Stale, Why);
}

bool WriteSampleDiplomacy(TGameSim& G, const std::string& GameFile, std::string& Why) {
  // The advanced diplomacy rules and their options; the game saved under them.
  rulDiplomacyMode = 2;
  if (!G.DiplomacyDefs || G.DiplomacyDefs->Count() == 0)
    G.DiplomacyDefs = std::make_unique<TDiplomacyDefList>(&G, DiplomacyFolder);
  if (!G.LoadFromFile(GameFile)) {
    Why = "the sample game could not be read for the diplomacy rules";
    return false;
  }
  rulDiplomacyMode = 2;
  if (!G.SaveToFile(GameFile, nullptr)) {
    Why = "the sample game could not be saved under the diplomacy rules";
    return false;
  }
  // Ardenia offers its ally Calmaria a non-aggression pact, as its player picks it from the
  // options: a new request, without UID, from Ardenia.
  auto Request = [&G](TFaction& F) {
    const TFaction* To = FactionOfTag(G, "CAL");
    const TDiplomacyDef* Def = G.DiplomacyDefs->Count() > 0 ? G.DiplomacyDefs->GetByUID(0) : nullptr;
    if (!To || !Def) return false;
    TDiploItem* D = F.PendingItems.NewItem(false);
    D->Name = Def->Name;
    D->Kind = Def->Kind;
    D->DefUID = Def->UID;
    D->FacSenderUID = F.UID;
    D->FacRecipientUID = To->UID;
    D->State = 0;
    return true;
  };
  return GiveOrders(G, GameFile, "ARD", G.TurnNumber, Request, Why);
}

bool WriteSampleDiplomacyAnswer(TGameSim& G, const std::string& GameFile, bool Accept, std::string& Why) {
  if (!G.LoadFromFile(GameFile)) {
    Why = "the hosted sample game could not be read for Calmaria's answer";
    return false;
  }
  const int32_t Turn = G.TurnNumber;
  auto Answer = [Accept](TFaction& F) {
    bool Any = false;
    for (const auto& D : F.PendingItems)
      if (D->State == 1) {
        D->State = Accept ? 2 : 3;
        Any = true;
      }
    return Any;
  };
  return GiveOrders(G, GameFile, "CAL", Turn, Answer, Why);
}

// Borvia's railway through its second home was cut in the last war. Its rail points and war
// supplies pay for two repairs a turn, so the computer sends a detachment of the home stack to
// mend it.
constexpr int32_t RailCut = 131, SampleRailPoints = 60, SampleRailSupplies = 90;

bool CutSampleRailway(TGameSim& G, std::string& Why) {
  TFaction* Bor = FactionOfTag(G, "BOR");
  const auto Home = Bor ? Homes(*Bor->GetFactionDef()) : std::vector<std::pair<std::string, int32_t>>();
  TRegionCmn* C = Home.size() >= 2 && G.RegionCmns ? G.RegionCmns->Get(Home[1].second) : nullptr;
  if (!C) {
    Why = "the railway of Borvia's second home could not be cut";
    return false;
  }
  C->TransportLvl = RailCut;
  Bor->SetRail(SampleRailPoints);
  Bor->SetWSU(std::max(Bor->GetWSU(), SampleRailSupplies));
  Bor->SetSteel(std::max(Bor->GetSteel(), SampleRailSupplies));
  return true;
}

// The nations' rolling stock at the start, rail and river transport points (Borvia's rail points
// are those of its repairs, above); each capital's victory points, and the engagement points of
// one turn of what each major nation holds. Every hosted turn wears the rolling stock by 3 and
// 1 % and adds the engagement points of what is held, which the first turn's new host file shows.
constexpr int32_t SampleCapitalVP = 5;
struct TSampleRollingStock {
  const char* Tag;
  int32_t Rail, River;
};
constexpr TSampleRollingStock SampleRollingStock[] = {
    {"ARD", 40, 120}, {"BOR", SampleRailPoints, 80}, {"CAL", 30, 150}, {"DRV", 20, 60}};

bool SetSampleTransportAndEngagement(TGameSim& G, std::string& Why) {
  for (const TSampleRollingStock& S : SampleRollingStock) {
    TFaction* F = FactionOfTag(G, S.Tag);
    if (!F) {
      Why = std::string("no faction of tag ") + S.Tag + " for its rolling stock";
      return false;
    }
    F->SetRail(S.Rail);
    F->SetTrspt(S.River);
  }
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    TRegionCmn* C = G.RegionCmns ? G.RegionCmns->Get(Homes(*F->GetFactionDef()).front().second) : nullptr;
    if (!C) {
      Why = "no capital region for the victory points of " + F->GetName();
      return false;
    }
    C->VP = SampleCapitalVP;
  }
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    F->CalcVPHeld();
    F->SetEP(F->IsMajor() ? F->CalcEngagementPtsGain() : 0);
  }
  return true;
}

bool BuildSampleGame(TGameSim& G, std::string& Why) {
  G.DataType = dtHostFile;
  G.TurnNumber = 1;
  G.StartTurn = 1;
  G.MaxTurn = 48;
  G.TurnsPerYear = 12;
  G.Seed = 1861;
  G.ScenarioName = "MXB_Sample";
  G.ScenDisplayName = "Sample game";
  G.ScenText = "The four nations of the sample world at the first turn.";
  G.Side1 = "ARD|CAL";
  G.Side2 = "BOR|DRV";
  G.ScenFavored = "Even";
  G.ScenBGround1 = "Ardenia and Calmaria hold the west and its waters.";
  G.ScenBGround2 = "Borvia and the Drevnian clans hold the east.";
  for (int32_t I = 0; I < FactionDefs->Count(); ++I) {
    const TFactionDef* Def = FactionDefs->Get(I);
    if (!G.AddFactionByTag(Def->FactionTag)) {
      Why = "no faction of tag " + Def->FactionTag;
      return false;
    }
    if (!RaiseFaction(*G.Factions->Get(G.Factions->Count() - 1), *Def, Why)) return false;
  }
  // Each nation's first home is its capital, and it starts at full national morale.
  for (int32_t I = 0; I < G.Factions->Count(); ++I) {
    TFaction* F = G.Factions->Get(I);
    F->SetCapital(Homes(*F->GetFactionDef()).front().second, 1);
    F->SetMorale(100);
    F->AILevel = F->GetFactionDef()->FactionTag == HumanSeat ? 0 : SampleAILevel;
  }
  SetRelation(G, "ARD", "CAL", 80);
  SetRelation(G, "BOR", "DRV", 60);
  SetRelation(G, "ARD", "BOR", -60);
  SetRelation(G, "CAL", "BOR", -40);
  SetRelation(G, "ARD", "DRV", -20);
  SetRelation(G, "CAL", "DRV", -20);
  if (!AddBesiegedFort(G, Why) || !OfferSamplePurchases(G, Why) || !OfferSampleAIPurchases(G, Why)) return false;
  if (!GiveSampleOMBList(G, Why)) return false;
  if (!AllowSampleDepot(G, Why)) return false;
  if (!AddSampleFleets(G, Why)) return false;
  if (!AddSampleLandMissionStacks(G, Why)) return false;
  if (!AddSampleLandMissions(G, Why)) return false;
  if (!AddSampleNavalOperations(G, Why)) return false;
  if (!AddSampleArmy(G, Why) || !WeakenOstmereGarrison(G, Why)) return false;
  G.CurrentFaction = G.Factions->Count() > 0 ? G.Factions->Get(0) : nullptr;
  G.CalcRegionCommons(16);
  SetSamplePopulation(G);
  SetSampleProduction(G);
  if (!CutSampleRailway(G, Why) || !SetSampleTransportAndEngagement(G, Why)) return false;
  SetSampleResearch();
  // The world as a game holds it once read: what reading completes is completed now, so that
  // the file written reads back to itself.
  TStringList Lines;
  if (!G.Serialize(Lines, nullptr) || !G.UnSerialize(Lines)) {
    Why = "the world built could not be read back";
    return false;
  }
  // The first turn's weather, as the set-up of a scenario draws it (from the game's seed).
  if (!G.Weather->CalcTurnWeather(G.TurnNumber)) {
    Why = "the weather of the first turn could not be drawn";
    return false;
  }
  return true;
}

bool LoadModuleForGame(const std::string& ModuleFolder, std::string& Why) {
  Why.clear();
  // Every run starts from the same counters and settings, so it builds the same world.
  ResetGameUIDs();
  RandSeed = 1861;
  VersionText = EngineVersion;
  TurnsPerYear = 12;
  DaysPerTurn = 30;
  SetModuleFolders(ModuleFolder);
  SetFileExtensions();
  // The module's own rules and weather names; files are written plain, and the module is
  // data: no model cache is written into it.
  USettings::LoadSettings(ModuleFolder + "Settings");
  USettings::SetWeatherTags();
  sysCachedModels = false;
  UseZip = false;
  const int32_t ErrorsBefore = ErrorCount;
  try {
    if (!LoadModule(ModuleFolder, nullptr) || !LoadGameWorldDefinitions()) {
      Why = "the module's definitions could not be loaded";
      return false;
    }
    CreateGameSim();
  } catch (const std::exception& E) {
    Why = std::string("exception: ") + E.what();
    return false;
  }
  if (!Models || !ListUnitDefs || !FactionDefs || !GetRegionDefs() || !GameSim)
    Why = "the module's definitions could not be loaded";
  else if (ErrorCount != ErrorsBefore)
    Why = "errors were reported while the module was loaded";
  return Why.empty();
}

void FreeModuleForGame() {
  FreeGameSim();
  FreeModuleData();
}

bool MakeSampleGame(const std::string& ModuleFolder, const std::string& GameFile, std::string& Why) {
  bool Ok = false;
  if (LoadModuleForGame(ModuleFolder, Why)) {
    const int32_t ErrorsBefore = ErrorCount;
    try {
      if (BuildSampleGame(*GameSim, Why)) {
        if (ErrorCount != ErrorsBefore)
          Why = "errors were reported while the world was built";
        else if (!GameSim->SaveToFile(GameFile, nullptr))
          Why = "the game file could not be written";
        else
          Ok = WriteSampleOrders(*GameSim, GameFile, Why);
      }
    } catch (const std::exception& E) {
      Why = std::string("exception: ") + E.what();
    }
  }
  if (!Ok) Log({"MakeSampleGame", "The sample game was not written:", Why}, sevError, true, true, 0);
  FreeModuleForGame();
  return Ok;
}
