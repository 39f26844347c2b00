/*
 * Builds, empties, recalculates and frees the running game, and answers lookups on it.
 * CreateGameSim constructs the world and then sets the global links to it; FreeGameSim undoes
 * both. A load ends in FinalizeLoading and an emptying goes through Flush, and both run
 * CalcRegionCommons, which rebuilds the shared region records from the factions' views and then
 * the current faction's sums. Region commons, script engine and current faction can be absent, so
 * the code tests them before use. The lookups at the end return a neutral value for an unknown
 * faction, region or event name.
 */
#include "control/UGameSim.h"

#include <algorithm>
#include <set>

#include "control/UEventStates.h"
#include "factions/UTreatyMatrix.h"
#include "control/UWeather.h"
#include "core/UApplication.h"
#include "database/UAgendaDefs.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/UDiplomacyDef.h"
#include "database/UEthnics.h"
#include "database/UFacAttrib.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/UResearchDef.h"
#include "database/URulerDef.h"
#include "forces/UGroup.h"
#include "regions/URegionCommon.h"
#include "regions/URegionRebuild.h"
#include "regions/UStructures.h"

std::unique_ptr<TGameSim> GameSim;
int32_t GlobSupplyModProd = 100;
int32_t GlobSupplyModCons = 100;

namespace {

// Step is the caller's progress marker, raised before each block of work, so the log names the
// block that threw.
void ReportException(const char* Where, const std::exception& E, const char* StepLabel, int32_t Step) {
  Log({Where, "Exception caught:", E.what(), StepLabel, Step}, sevError, true, false, 0);
}

// A definition list of a folder global: loaded from it, or empty while the global is empty
// (a game built by hand, as the tools and tests do).
template <class TList, class... TArgs>
std::unique_ptr<TList> LoadList(const std::string& Folder, TArgs... Args) {
  // The empty list is default-constructed: Args are dropped, so it gets no pointer to the game.
  if (Folder.empty()) return std::make_unique<TList>();
  return std::make_unique<TList>(Args..., Folder);
}

}  // namespace

TGameSim::TGameSim(const std::string& MerchFolder) {
  // Draws before the first load differ from run to run; a load reseeds from the file.
  RandomizeFromClock();
  DefaultMapLimits();
  Merchandises = std::make_unique<TMerchandises>(MerchFolder);
  Factions = std::make_unique<TFactions>(this);
  Weather = std::make_unique<TWeather>(this, 1);
  EventStates = std::make_unique<TEventStates>();
  Ethnics = LoadList<TEthnics>(EthnicsFolder);
  Religions = LoadList<TReligions>(ReligionsFolder);
  ResearchDefs = LoadList<TResearchDefs>(ResearchFolder, this);
  DiplomacyDefs = LoadList<TDiplomacyDefList>(DiplomacyFolder, this);
  RulerDefs = LoadList<TRulerDefList>(RulersFolder, this);
  // Agendas made of a definition count their duration from the game's turn.
  AgendaDefs = AIFolder.empty() ? std::make_unique<TAgendaDefs>() : std::make_unique<TAgendaDefs>(AIFolder, &TurnNumber);
  FactionMods = LoadList<TFactionMods>(FacModsFolder, this);
  FacAttribDefs = LoadList<TFacAttribDefs>(FacAttribsFolder, this);
  Treaties = std::make_unique<TTreatyMatrix>(this);
  // Without global region definitions RegionCmns stays null, which is why the methods below test
  // it first.
  if (RegionDefs) RegionCmns = std::make_unique<TRegionCmns>(*RegionDefs, this);
  EcoModule = std::make_unique<TEcoModule>(this);
  if (MakeScriptEngine) ScriptEngine = MakeScriptEngine(*this);
  ResetVariables();
  CheckAreas();
}

// Reads the folder global at the moment of construction, so it must be set before the game is
// created.
TGameSim::TGameSim() : TGameSim(MerchandisesFolder) {}

TGameSim::~TGameSim() {
  // Only links that point at this object are cleared, so destroying a second game leaves the links
  // of another one intact.
  if (EcoWorld == this) EcoWorld = nullptr;
  if (WorldServices == this) WorldServices = nullptr;
  CurrentFaction = LeaderFaction = RunnerUpFaction = nullptr;
  // The engine first: its selections point into the world.
  ScriptEngine.reset();
  // The world first (its objects point into the definitions), then what it stood on.
  Factions.reset();
  RegionCmns.reset();
  Weather.reset();
  EcoModule.reset();
  EventStates.reset();
  Treaties.reset();
  Ethnics.reset();
  Religions.reset();
  ResearchDefs.reset();
  DiplomacyDefs.reset();
  RulerDefs.reset();
  FactionMods.reset();
  FacAttribDefs.reset();
  Merchandises.reset();
}

void TGameSim::DefaultMapLimits() {
  // The rectangle is X1, Y1, X2, Y2 and reaches one border width beyond the map on each side.
  MapLimits = {-sysGameSimBorder, -sysGameSimBorder, sysGameSimWidth + sysGameSimBorder,
               sysGameSimHeight + sysGameSimBorder};
  MapUnlimited = true;
}

void TGameSim::CheckAreas() const {
  if (!Areas) return;
  // Without region definitions Highest is -1 and each region an area names is reported. With three
  // definitions it is 2, so region 2 passes and region 3 is logged. A bad reference is only
  // logged; the neighbour areas are still built afterwards.
  const int32_t Highest = RegionDefs ? RegionDefs->Count() - 1 : -1;
  for (int32_t A = 0; A < Areas->Count(); ++A) {
    const TArea* Area = Areas->Get(A);
    if (!Area) continue;
    for (int32_t I = 0; I < Area->GetRegionCount(); ++I) {
      int32_t R = Area->GetRegion(I);
      if (R < 0 || R > Highest)
        Log({"TGameSim.Create", "The Area", Area->Name, "reference an unknown region:", R,
             "please check if the region file is OK"},
            sevError, true, false, 0);
    }
  }
  Areas->BuildNeighbourAreas();
}

// Runs at construction, in Flush and in FinalizeLoading. The pointers are only dropped, not
// deleted, because the selection does not own what it points to.
void TGameSim::ResetVariables() {
  // The windows' hover and panel state belong to the front end, which resets its own when it
  // exists. The selection points into the world: a world emptied or replaced leaves none.
  SelectedGroup = nullptr;
  SelectedUnits.clear();
  CurUnit = nullptr;
  SelStructure = nullptr;
  SelRegion = nullptr;
  SelSubUnit = nullptr;
  SubUnitCycle = DragUID = OpenWindowUID = HoverUID = PressedUID = LastSelectedUID = -1;
  MouseRegionUID = SelMessageIndex = -1;
  RegionOrderTarget = -1;
  RegionOrderKind = 0;
  StatusText.clear();
}

// The script engine is told before the factions go, while the objects its selections point to
// still exist. An exception ends the sequence at the logged step, and the later steps do not run.
void TGameSim::Flush() {
  int32_t Step = 10;
  try {
    ResetGameUIDs();
    Step = 20;
    if (ScriptEngine) ScriptEngine->WorldReplaced();
    Factions->Clear();
    Step = 30;
    // Must come before CalcRegionCommons, whose last part sums the current faction's assets and
    // would otherwise follow a pointer to a faction already cleared.
    CurrentFaction = LeaderFaction = RunnerUpFaction = nullptr;
    CalcRegionCommons(16);
    IsLoaded = false;
    Step = 40;
    ResetVariables();
  } catch (const std::exception& E) {
    ReportException("TGameSim.Flush", E, "DebugStep:", Step);
  }
}

void TGameSim::FinalizeLoading() {
  int32_t Step = 10;
  try {
    // (1: the window's map view and its exported regions come with the window)
    Step = 20;
    ResetVariables();
    IsLoaded = true;
    Step = 30;
    // All relation lists are refreshed in a loop of their own, so the search for the strongest
    // enemies at the end starts with every faction's lists up to date.
    for (int32_t I = 0; I < Factions->Count(); ++I) Factions->Get(I)->UpdateRelationLists();
    Step = 40;
    CalcRegionCommons(16);
    if (RegionCmns) RegionCmns->CalcSeaLanes();
    Step = 50;
    if (CurrentFaction) {
      CurrentFaction->SetPFLinks();
      CurrentFaction->CalcTradeAreas();
      CurrentFaction->CalcMarketsDemand();
      CurrentFaction->CalcPopBuyAllMarkets();
      CurrentFaction->UpdateFreeStock();
    }
    Step = 60;
    // Crises made from now on must not repeat the UIDs of those the loaded factions hold.
    RaiseCrisisUIDCount(*Crises, *Factions);
    // A Seed of 42 gives 42 on each load; a Seed of 0 on turn 5 gives 5. Either way, loading the
    // same file again starts from the same seed.
    RandSeed = static_cast<uint32_t>(Seed > 0 ? Seed : TurnNumber);
    // (7: the window's precaching and look-ups; 8: the turn-loaded note comes with the window)
    for (int32_t I = 0; I < Factions->Count(); ++I) {
      TFaction* F = Factions->Get(I);
      F->StrongestEnemy = F->FindStrongestEnemy(-1);
    }
  } catch (const std::exception& E) {
    ReportException("TGameSim.FinalizeLoading", E, "DebugStep:", Step);
  }
}

// Bit 16 wins over bit 4: 20 runs the full rebuild, 4 the base updates, and 1 neither, though the
// current faction's sums are still redone. Without region commons nothing happens, the sums
// included.
void TGameSim::CalcRegionCommons(uint8_t Flags) {
  std::string Step = "Update";
  int32_t Reached = -1;
  try {
    if (!RegionCmns) return;
    // Every region common from all factions' region views: its stacks, structures, per-faction
    // records, siege flags and owner; with the full update the harbour blockades too.
    if ((Flags & 16) != 0)
      RebuildCommons(*RegionCmns, true);
    else if ((Flags & 4) != 0)
      RegionCmns->BaseUpdates();
    Step = "Assets Calculations";
    CalcCurrentFactionSums();
    // (3: the factions' per-area fog-of-war ability tables come with the detection rules)
    if (!FullDebug) return;
    Step = "Checks";
    for (int32_t R = 0; R < RegionCmns->Count(); ++R) {
      const TRegionCmn* C = RegionCmns->Get(R);
      // A new set for each region, so only repeats within one region are found: groups 7, 9, 7
      // give one warning, for the second 7. It is emptied before the structures, so a group and a
      // structure may share a UID unreported.
      std::set<int32_t> Seen;
      for (size_t G = 0; G < C->Groups.size(); ++G) {
        Reached = static_cast<int32_t>(G);
        if (C->Groups[G] && !Seen.insert(C->Groups[G]->UID).second)
          Log({"TGameSim.CalcRegionCommons", "Duplicate UID found for group", C->Groups[G]->UID}, sevWarning, true,
              false, 0);
      }
      Seen.clear();
      for (int32_t S = 0; C->Structures && S < C->Structures->Count(); ++S) {
        Reached = S;
        const TStructure* St = C->Structures->Get(S);
        if (St && !Seen.insert(St->UID).second)
          Log({"TGameSim.CalcRegionCommons", "Duplicate UID found for structure", St->UID}, sevWarning, true, false,
              0);
      }
    }
  } catch (const std::exception& E) {
    Log({"TGameSim.CalcRegionCommons", "Exception caught:", E.what(), "Step:", Step, "Region:", Reached}, sevCritical,
        true, false, 0);
  }
}

void TGameSim::CalcCurrentFactionSums() {
  if (!CurrentFaction) return;
  // Each call is handed a field of the faction itself for its result, so the sums are kept there
  // for later readers.
  CurrentFaction->GetAssetsProduction(-1, CurrentFaction->AllAssetsProduction);
  CurrentFaction->GetStrucProduction(-1, CurrentFaction->AllStrucProduction);
  CurrentFaction->GetRegionStocks(-1, CurrentFaction->AllRegionStocks);
}

bool TGameSim::AddFactionByTag(const std::string& Tag) {
  if (!FactionDefs) return false;
  int32_t DefIndex = -1;
  // Stops at the first match, so of two definitions with the same tag the earlier one is used.
  for (int32_t I = 0; I < FactionDefs->Count() && DefIndex < 0; ++I)
    if (FactionDefs->Get(I)->FactionTag == Tag) DefIndex = I;
  if (DefIndex < 0) return false;
  auto F = std::make_unique<TFaction>(Factions.get(), DefIndex);
  F->GameSim = this;
  // The UID is read now because F is null once it has been moved into the list, and the matrices
  // below still need it.
  int32_t UID = F->UID;
  Factions->Add(std::move(F));
  if (rulDiplomacyMode > 0) {
    Relations.AddColumn(UID, -999);
    Treaties->AddFaction(UID);
  }
  return true;
}

// Integer division drops the fraction towards zero. Zoom 100 gives "0" and offset 0; 150 gives "1"
// and 5 / 2 = 2; 60 gives "6" and -2, lowered to -4; 30 gives "6" and -7 / 2 = -3, lowered to -7.
// The limits 80 and 120 both belong to set "0".
void TGameSim::GetZoomImageSet(int32_t Zoom, std::string& Suffix, int32_t& Offset) {
  Suffix = Zoom < 80 ? "6" : (Zoom <= 120 ? "0" : "1");
  Offset = ((Zoom / 10) - 10) / 2;
  if (Zoom == 60) Offset -= 2;
  if (Zoom == 30) Offset -= 4;
}

std::string TGameSim::PriceListLine() const { return EcoModule->PriceListToText(); }

void TGameSim::ReadPriceListLine(const std::string& S) {
  // In any other commerce mode the line is ignored and the module keeps the prices it has.
  if (rulCommerceMode == 2) EcoModule->PriceListFromText(S);
}

// Goes through the faction's own game link, not this object, so a faction not tied to a game
// yields null.
TMerchandises* TGameSim::GetFactionMerchandises(const TFaction* F) const {
  return F && F->GameSim ? F->GameSim->Merchandises.get() : nullptr;
}

void TGameSim::GetSoldResList(TFaction* F, TEcoResourceRefs& List, int32_t AreaUID, bool Trim,
                              bool Clear, bool Extra) {
  // With a null faction List is left as it was, even when Clear is set.
  if (F) F->GetSoldResList(List, AreaUID, Trim, Clear, Extra);
}

void TGameSim::GetCommerceShipFactions(int32_t RegionUID, TFactionRefs& List, bool Clear) {
  // Clearing comes before the range check, so an invalid region yields an empty list rather than
  // old entries. The inner call then gets false, as the list is already prepared.
  if (Clear) List.clear();
  if (RegionCmns && RegionUID >= 0 && RegionUID < RegionCmns->Count())
    RegionCmns->GetCommerceShipFactions(RegionUID, List, false);
}

int32_t TGameSim::GetCommerceShipsNb(TFaction* F, int32_t RegionUID) {
  // Counts through the faction's own view of the region; a null faction or a missing view counts
  // as 0 ships.
  const TRegion* View = F ? F->Regions.Fetch(RegionUID, false) : nullptr;
  return View ? View->GetCommerceShipsNb(false) : 0;
}

// Returns a reference into the game, so a caller must not keep it beyond the game's life. The
// member FNoOverrides gives the cases without a region an empty list that outlasts the call.
const std::vector<int32_t>& TGameSim::TerrainOverrides(int32_t RegionUID) const {
  if (!RegionCmns || RegionUID < 0 || RegionUID >= RegionCmns->Count()) return FNoOverrides;
  return RegionCmns->Get(RegionUID)->DynTerrains;
}

int32_t TGameSim::GetWeather(int32_t RegionUID) const {
  // Checked against the weather's own region count, not the region commons, which may be absent.
  if (!Weather || RegionUID < 0 || RegionUID >= Weather->RegionCount()) return 0;
  return Weather->GetWeather(RegionUID);
}

TGameSim* CreateGameSim() {
  FreeGameSim();
  // The links are still null while the constructor runs, since FreeGameSim cleared them and they
  // are set only below. Code called from the constructor must therefore use the pointer it is
  // given, not the globals.
  GameSim = std::make_unique<TGameSim>();
  GameWorld = GameSim.get();
  Application.AddProgramEndStep(GameSimEndLevel, &FreeGameSim);
  EcoWorld = GameSim.get();
  WorldServices = GameSim.get();
  return GameSim.get();
}

void FreeGameSim() {
  // The links are cleared before the game is destroyed, so nothing run by its destructor can reach
  // the dying world through them. Calling this with no game does no harm.
  EcoWorld = nullptr;
  WorldServices = nullptr;
  GameWorld = nullptr;
  GameSim.reset();
}

// ---- battle services: the event states the factions' attack rules read ----

bool TGameSim::GetEventState(const std::string& Name, int32_t& Current, int32_t& Maximum) {
  // For an unknown name the method returns false and leaves Current and Maximum untouched, so
  // callers must test the result.
  TEventState* S = EventStates ? EventStates->FindByName(Name) : nullptr;
  if (!S) return false;
  Current = S->Occurences;
  Maximum = S->MaxOccurs;
  return true;
}

void TGameSim::SetEventStateMaximum(const std::string& Name, int32_t Maximum) {
  // An unknown name is passed over silently; no state is created here.
  if (TEventState* S = EventStates ? EventStates->FindByName(Name) : nullptr) S->MaxOccurs = Maximum;
}

void TGameSim::AddEventState(const std::string& Name, int32_t Current, int32_t Maximum) {
  if (!EventStates) return;
  // Appends without looking for an existing entry, so a caller that needs unique names asks
  // GetEventState first. The list takes ownership of the new state.
  auto S = std::make_unique<TEventState>();
  S->Name = Name;
  S->Occurences = Current;
  S->MaxOccurs = Maximum;
  EventStates->Add(std::move(S));
}
