// The battle day: its start (targets cleared, mixed stacks split), the rounds, the range loop
// from the longest range down to the assault with the weighted draw of the acting element,
// the naval range rule, and the end of each round and of the day.
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/UBattleEngine.h"
#include "core/UGlobClasses.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "factions/UFacModMatrix.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/USupplyBalance.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

// Round x of the range loop and the round's later steps, for the exception report.
constexpr int32_t StepRounds = 100, StepRanges = 200, StepRoundEnd = 300, StepDayEnd = 400;

constexpr int32_t RoundZeroRetreatRange = 7;

// The copies an initiative puts in the attacker draw: its square, at most a bag's limit.
int32_t InitiativeCopies(int32_t Initiative) {
  const double W = std::pow(static_cast<double>(Initiative), 2.0);
  const double N = std::nearbyint(W);
  if (N <= 0) return 0;
  return static_cast<int32_t>(std::min<double>(N, RandomBagMaxCopies));
}

}  // namespace

std::string TBattleEngine::RegionName() const {
  const TRegionDefs* Defs = GetRegionDefs();
  if (!Defs || FRegionUID < 0 || FRegionUID >= Defs->Count()) return std::string();
  return Defs->Get(FRegionUID)->Name;
}

bool TBattleEngine::CheckBattles(int32_t RegionUID, int32_t Day, std::vector<TFaction*>& FactionsInBattle) {
  FactionsInBattle.clear();
  FStep = 0;
  FRegionUID = RegionUID;
  auto Report = [this](const char* What) {
    const TRegionCmns* Cmns = FWorld.RegionCmns.get();
    const std::string Name =
        Cmns && FRegionUID >= 0 && FRegionUID < Cmns->Count() ? Cmns->Get(FRegionUID)->Name : std::string();
    Log({"TBattleEngine.CheckBattles", "Exception caught:", What, "Region", FRegionUID, Name, "DebugStep: ", FStep},
        sevError, true, false, 0);
  };
  auto Release = [this] {
    FEngaged.clear();
    FPool.clear();
    FRoundList.clear();
    FRoundInfos.clear();
    FUnitEntries.clear();
    FSupplyPresence.clear();
    FUnitIndexes.clear();
    FTargetWeights.clear();
    FReaches.clear();
    FAttackers.Reset(0);
  };

  TRegionCmn* Cmn = nullptr;
  try {
    StartDay(RegionUID, Day);
    Cmn = FWorld.RegionCmns->Get(RegionUID);
  } catch (const std::exception& X) {
    Report(X.what());
    Release();
    FFactions.clear();
    return false;
  } catch (...) {
    Report("unknown exception");
    Release();
    FFactions.clear();
    return false;
  }

  // A failure in the rounds is reported; the closing steps still run and the day counts as
  // done when they complete.
  try {
    // Every exchange reads both stacks' cohesion abilities: their walks are kept from one
    // exchange to the next while what they read stays as it was.
    std::optional<forcesrules::TCohesionKeep> CohesionKeep;
    if (!PlainCohesionReads) CohesionKeep.emplace();
    for (FRound = 0; FRound < cbtNbRoundsPerDay; ++FRound) {
      FStep = StepRounds;
      FightRound(Cmn);
      if (FPool.empty()) break;  // nobody left on the field: the day ends at once
    }
  } catch (const std::exception& X) {
    Report(X.what());
  } catch (...) {
    Report("unknown exception");
  }
  try {
    EndDay(Cmn);
  } catch (const std::exception& X) {
    Report(X.what());
    Release();
    FFactions.clear();
    return false;
  } catch (...) {
    Report("unknown exception");
    Release();
    FFactions.clear();
    return false;
  }
  Release();
  FactionsInBattle = FFactions;
  FFactions.clear();
  return true;
}

void TBattleEngine::StartDay(int32_t RegionUID, int32_t Day) {
  FStep = 10;
  FDay = Day;
  FRound = 0;
  FRange = RoundZeroRetreatRange;
  ActionCounter = 0;
  CombatOccurred = false;
  FAttackRulesFired = false;
  FExchangeAttacker = FExchangeDefender = nullptr;
  FEngaged.clear();
  FPool.clear();
  FRoundList.clear();
  FRoundInfos.clear();
  FFactions.clear();
  TRegionCmns* Cmns = FWorld.RegionCmns.get();
  const TRegionDefs* Defs = GetRegionDefs();
  if (!Cmns || !Defs || RegionUID < 0 || RegionUID >= Cmns->Count() || RegionUID >= Defs->Count())
    throw std::runtime_error("Region not found");
  FWeather = WorldServices ? WorldServices->GetWeather(RegionUID) : 0;
  FLand = Defs->IsLand(RegionUID);
  FNavigable = Defs->IsNavigable(RegionUID, FWeather);
  const TTerrainDef* Own = Defs->GetTerrainDef(RegionUID);
  FRegionTerrainUID = Own ? Own->UID : -1;

  FStep = 20;
  TRegionCmn* Cmn = Cmns->Get(RegionUID);
  const std::vector<TGroup*> Groups = Cmn->Groups;
  for (TGroup* G : Groups) {
    G->ClearTargetAndDisengage();
    if (TFaction* F = G->GetFaction()) F->SideRouted = false;
    // Ships and troops of one stack fight apart: the troops go ashore as a stack of their own.
    if (FLand && G->IsMixedLandNaval() && !G->HasSpecOrder(29) && Cmns->HasHostileGroups(RegionUID, true)) {
      G->SplitLandFromNav(BattleLogChannel);
      Cmns->Update(RegionUID, 0x10);
    }
  }
}

void TBattleEngine::FightRound(TRegionCmn* Cmn) {
  TRegionCmns& Cmns = *FWorld.RegionCmns;
  const int32_t R = FRegionUID;
  const bool First = FRound == 0;
  const std::string Name = RegionName();
  // What the round's stacks were read to hold is read afresh: the steps before its actions
  // may change their elements in any way.
  FSupplyPresence.clear();
  FUnitIndexes.clear();
  FTargetWeights.clear();

  FStep = StepRounds + 1;
  BattleLog({"Battle in", R, Name, "Day:", FDay, "Round:", FRound});
  Cmns.CheckAbortPositions(R);
  FStep = StepRounds + 3;
  Cmns.GiveGroupsTargets(R, FWeather, FDay, FRound, First);
  if (First) {
    Cmns.GetFactionsInBattle(R, FFactions);
    ResetBattleSummaries(R);
  }
  FStep = StepRounds + 4;
  CheckRetreats(R, FWeather, FRound, FDay, std::max(0, FRange));
  FStep = StepRounds + 5;
  const int32_t Engaged = Cmns.GiveGroupsTargets(R, FWeather, FDay, FRound, false);
  if (First) Cmns.GetFactionsInBattle(R, FFactions);
  FStep = StepRounds + 6;
  GetEngagedGroups(Cmn, FEngaged);
  const TTerrainDef* Terrain = SetBattlegroundTerrain(Cmn, FEngaged);
  if (FullDebug && First && Engaged > 0) BattleLog({"A battle has started in", Name});
  FMaxRange = Terrain ? Terrain->GetMaxRange(FWeather) : 99;
  FRangeMod = Terrain ? Terrain->GetRangeMod(FWeather) : 0;
  FRangeKept = false;

  FStep = StepRounds + 9;
  CollectSubUnits(FEngaged, FPool, true, First);
  if (FPool.empty()) {
    FRoundList.clear();
    FRoundInfos.clear();
    return;
  }
  FStep = StepRounds + 10;
  Cmns.CheckOperationnalReserve(FDay, FRound, R);
  FStep = StepRounds + 11;
  for (int32_t I = static_cast<int32_t>(FEngaged.size()) - 1; I >= 0; --I) {
    TGroup* G = FEngaged[static_cast<size_t>(I)];
    G->SetSkipMark(0);
    if (!G->IsFixedOrStatic(false, 0)) continue;
    G->UnfixAllUnits();
    G->ClearUnitsBuilding();
    if (TFaction* F = G->GetFaction()) F->Events.MakeGroupUnFixedEvent(G->GetName(), G->StartSubSpace);
  }
  if (First) ResetBattleSummaries(R);

  FStep = StepRounds + 13;
  for (TSubUnit* E : FPool) {
    if (E->IsLeader()) E->BattleMerit += RandomRound(5 / 100.0);
    else E->SetExperience(E->Experience + RandomRound(25 / 100.0));
  }
  const int32_t N = static_cast<int32_t>(FPool.size());
  if (FLand && Cmn->Forage != 1 && Dice(1000) < N) Cmn->Forage = 1;

  FStep = StepRounds + 15;
  if (First) {
    Cmns.ResetGroupsBattleVals(R, FWeather);
    BattleLog({"<<<-----START----->>>"});
    BattleLog({"Starting CheckBattles, a battle occurs in region", Name, "at day", FDay}, sevReport, true);
    HostLog({"A battle occurs in region", Name, "at day", FDay}, 0, true);
    if (FullDebug && Terrain) {
      const TTerrainDefs* Terrains = TerrainDefs;
      BattleLog({"Outside terrain only (used only for range and Abies):", Terrain->Name, " effects on Max Range:",
                 FMaxRange, "Range Mod:", FRangeMod, "Weather:",
                 Terrains ? Terrains->GetWeatherName(Terrain->UID, FWeather) : std::string()});
    }
  } else {
    BattleLog({" "}, sevReport, true);
    BattleLog({"Round #", FRound, "starting"}, sevReport, true);
  }

  FStep = StepRounds + 16;
  int32_t Longest = 0;
  for (TSubUnit* E : FPool) Longest = std::max(Longest, E->GetRange(-4));
  FRange = std::max(0, std::min(Longest + FRangeMod, FMaxRange));
  FStep = StepRounds + 17;
  const std::vector<TGroup*> All = Cmn->Groups;
  for (TGroup* G : All) G->BuildBattleBonuses(BattleLogChannel);
  FStep = StepRounds + 18;
  // A faction taken out of the game since the day began leaves the day's list.
  LeaveOutRemoved(FFactions, "TBattleEngine.CheckBattles");
  GetRoundSubList(FFactions, FPool, FRoundList, FRoundInfos, Terrain, R, FRound, FWeather, FRange);
  if (FRound > 0) FRange = std::min(1, FRange);

  FUnitEntries.clear();
  for (int32_t I = 0; I < static_cast<int32_t>(FRoundList.size()); ++I)
    if (TSubUnit* E = FRoundList[static_cast<size_t>(I)]) FUnitEntries[E->GetUnit()].push_back(I);
  KeepReaches();
  RangeLoop(Cmn);
  EndRound(Cmn);
}

int32_t TBattleEngine::AttackerCopies(int32_t Index, bool Report) {
  if (Index < 0 || Index >= static_cast<int32_t>(FRoundList.size())) return 0;
  TSubUnit* E = FRoundList[static_cast<size_t>(Index)];
  if (!E) return 0;
  const TModel* M = E->GetModel();
  if (!M) return 0;
  const TSUBattleInfos& Info = FRoundInfos[static_cast<size_t>(Index)];
  // The element's own marks first: an element that has spent its shots or its assault, as
  // every actor just has, is answered without its weapon's reach. The line on ammunition
  // still comes only for an element in reach with shots left.
  if (FRange > 0 && E->ActionCount >= Info.RoundROF) return 0;
  if (FRange == 0 && (E->RoundMark != 0 || E->IsSupport())) return 0;
  const TEntryReach* K = static_cast<size_t>(Index) < FReaches.size() && FReaches[static_cast<size_t>(Index)].Kept
                             ? &FReaches[static_cast<size_t>(Index)]
                             : nullptr;
  if ((K ? K->Reach : std::min(FMaxRange, E->GetRange(-4) + FRangeMod)) < FRange) return 0;
  if (FRange > 0 && M->Kind == 2 && E->GetAmmoUsage() > E->Ammo) {
    if (Report && FullDebug) BattleLog({"NAVAL:", E->GetName(), "bypassed, not enough ammos"});
    return 0;
  }
  if (K ? K->Barred : E->IsLeaderOnly()) return 0;
  if (rulCohesion) {
    if (E->BattleMark != 0) return 0;
    if (TUnit* U = E->GetUnit(); U && MostlyMarked(*U)) return 0;
  }
  if (!K && BarredFromField(*E, *M)) return 0;
  return InitiativeCopies(Info.RoundInitiative);
}

bool TBattleEngine::BarredFromField(TSubUnit& E, const TModel& M) {
  if (FLand && M.TargetType == 2) return true;
  // A model without a move type crosses nothing (checked here: the terrain's own look-up
  // treats it as a fault of the module).
  if (M.MoveType < 0 || M.MoveType >= MoveTypeCount) return true;
  return E.GetTerrainDayCost(FRegionTerrainUID, FWeather) == ImpassableCost;
}

void TBattleEngine::KeepReaches() {
  FReaches.assign(FRoundList.size(), TEntryReach());
  // A read that reports (a field outside the terrains, a faction modifier outside the matrix,
  // the debug notes) is made at every weighing, as often as it would be.
  const TTerrainDefs* Terrains = TerrainDefs;
  if (PlainReachReads || FullDebug || !Terrains || FRegionTerrainUID < 0 || FRegionTerrainUID >= Terrains->Count())
    return;
  for (size_t I = 0; I < FRoundList.size(); ++I) {
    TSubUnit* E = FRoundList[I];
    const TModel* M = E ? E->GetModel() : nullptr;
    if (!M) continue;
    const int32_t Scope = M->Family == -1 ? TFacModMatrix::NoScope : M->Family;
    if (E->GetFaction() && !(TFacModMatrix::InRange(44, Scope) && TFacModMatrix::InRange(45, Scope))) continue;
    TEntryReach& K = FReaches[I];
    K.Kept = true;
    K.Reach = std::min(FMaxRange, E->GetRange(-4) + FRangeMod);
    K.Barred = E->IsLeaderOnly() || BarredFromField(*E, *M);
  }
}

bool TBattleEngine::MostlyMarked(const TUnit& U) {
  if (!FMarksKept) return U.IsMostlyMarked();
  if (FMarkedUnit != &U) {
    FMarkedUnit = &U;
    FMarked = U.IsMostlyMarked();
  }
  return FMarked;
}

TBattleEngine::TMarksKept::TMarksKept(TBattleEngine& E) : Engine(E) {
  Engine.FMarksKept = true;
  Engine.FMarkedUnit = nullptr;
}

TBattleEngine::TMarksKept::~TMarksKept() {
  Engine.FMarksKept = false;
  Engine.FMarkedUnit = nullptr;
}

void TBattleEngine::WeighAttackers() {
  const TMarksKept Keep(*this);
  std::vector<int32_t> Copies(FRoundList.size(), 0);
  for (size_t I = 0; I < Copies.size(); ++I) Copies[I] = AttackerCopies(static_cast<int32_t>(I), false);
  FAttackers.Assign(Copies);
  FWeighed = true;
}

void TBattleEngine::FillAttackerBag(TRandomBag& Bag) {
  Bag.Clear();
  for (int32_t I = 0; I < static_cast<int32_t>(FRoundList.size()); ++I) {
    const int32_t C = AttackerCopies(I, true);
    if (C > 0) Bag.Add(I, C, false);
  }
}

int32_t TBattleEngine::DrawAttacker() {
  int32_t Eligible = 0;
  int32_t Drawn = -1;
  if (RebuildAttackerBag || FullDebug) {
    // The draw as a rebuilt bag makes it, with its lines for the reader of the debug log.
    TRandomBag Bag;
    for (int32_t I = 0; I < static_cast<int32_t>(FRoundList.size()); ++I) {
      const int32_t C = AttackerCopies(I, true);
      if (C <= 0) continue;
      Bag.Add(I, C, false);
      ++Eligible;
    }
    if (FullDebug)
      BattleLog({"There are", Eligible, "SU eligibles to attack at this range (" + std::to_string(FRange) + ")."});
    if (Bag.Count() > 0) Drawn = Bag.Draw(true, true);
    FWeighed = false;
    return Drawn;
  }
  if (!FWeighed) WeighAttackers();
  return FAttackers.Total() > 0 ? FAttackers.Draw(false) : -1;
}

void TBattleEngine::RangeLoop(TRegionCmn* Cmn) {
  TRegionCmns& Cmns = *FWorld.RegionCmns;
  bool Header = true;
  bool Emptied = false;
  FWeighed = false;
  while (FRange > -1) {
    FStep = StepRanges + 1;
    if (Header) {
      BattleLine("");
      BattleLine("Round:", FRound, "Battle is now at range", FRange);
      Header = false;
      FWeighed = false;  // another range: other elements reach
    }
    FStep = StepRanges + 2;
    GetEngagedGroups(Cmn, FEngaged);
    if (FEngaged.size() <= 1 && !Emptied) {
      std::fill(FRoundList.begin(), FRoundList.end(), nullptr);
      FUnitEntries.clear();
      FAttackers.Reset(static_cast<int32_t>(FRoundList.size()));
      FWeighed = true;
      Emptied = true;
    }
    FStep = StepRanges + 3;
    const int32_t I = DrawAttacker();
    if (I < 0) {
      FStep = StepRanges + 4;
      if (FNavigable && FRange == 1) {
        if (FRangeKept) {
          FRange = -1;
          Header = true;
          continue;
        }
        TGroup* Best = Cmns.GetBestInitiativeGroup(FRegionUID);
        TSubUnit* Leader = Best ? Best->GetLeader() : nullptr;
        if (!Leader || Dice(10) > Leader->GetOffensive()) {
          FRangeKept = true;
          BattleLog({"Naval Battle, range remained same"});
          Header = true;
          continue;
        }
      }
      --FRange;
      if (FRange == -1) BattleLine("Round", FRound, "ended");
      else BattleLine("Changing range");
      if (FNavigable && FRange == 0) BattleLog({"Prepare to grapple!"});
      Header = true;
      continue;
    }
    FStep = StepRanges + 5;
    if (I >= static_cast<int32_t>(FRoundList.size()) || !FRoundList[static_cast<size_t>(I)]) {
      Log({"Erroneous logic checking attacking SubUnit index", I}, sevError, true, false, 0);
      FAttackers.Set(I, 0);
      continue;
    }
    MakeAction(I, FRange);
    // The actor spent a shot or its assault; whatever else the action changed it weighs again.
    if (FWeighed) FAttackers.Set(I, AttackerCopies(I, false));
  }
}

void TBattleEngine::EndRound(TRegionCmn* Cmn) {
  FStep = StepRoundEnd + 1;
  const std::vector<TGroup*> Groups = Cmn->Groups;
  for (int32_t I = static_cast<int32_t>(Groups.size()) - 1; I >= 0; --I) {
    TGroup* G = Groups[static_cast<size_t>(I)];
    if (G->TargetGroupUID == -1) continue;
    TIntList Dead;
    if (!G->LoseLeadersByDeath(Dead)) continue;
    if (TFaction* F = G->GetFaction())
      for (int32_t D = 0; D < Dead.Count(); ++D) F->BattleSummary.AddLoss(Dead.GetInt(D), true);
    if (G->Count() == 0) KillGroup(G);
  }
  FStep = StepRoundEnd + 2;
  const std::vector<TGroup*> Left = Cmn->Groups;
  for (TGroup* G : Left) G->Update(4);
  FWorld.BattleActions.Clear();
  LeaveOutRemoved(FFactions, "TBattleEngine.CheckBattles");
  for (TFaction* F : FFactions) F->BattleSummary.DetailedLog.RecordRound(FRound);
}

void TBattleEngine::EndDay(TRegionCmn* Cmn) {
  FStep = StepDayEnd + 2;
  LeaveOutRemoved(FFactions, "TBattleEngine.CheckBattles");
  if (CombatOccurred) GiveBattleResults(FRegionUID);
  FStep = StepDayEnd + 3;
  TRegionCmns& Cmns = *FWorld.RegionCmns;
  Cmns.Update(FRegionUID, 0x10);
  Cmns.ResetSurprise(FRegionUID);
  FStep = StepDayEnd + 4;
  const std::vector<TGroup*> Groups = Cmn->Groups;
  const TRegionDefs* Defs = GetRegionDefs();
  for (TGroup* G : Groups) {
    G->Update(4);
    // Only supply points move while a stack shares them: its usage modifier, which every
    // unit's excess asks and which walks the abilities of the whole stack, is read once. Not
    // when the stack's terrain is outside the list: each reading reports it.
    std::optional<TSupplyUsageModScope> UsageMod;
    const int32_t R = G->StartSubSpace;
    const TRegionDef* Where = Defs && R >= 0 && R < Defs->Count() ? Defs->Get(R) : nullptr;
    if (const int32_t T = Where ? Where->GetTerrainType() : -1; TerrainDefs && T >= 0 && T < TerrainDefs->Count())
      UsageMod.emplace();
    G->ShareSupply();
  }
  FStep = StepDayEnd + 5;
  Cmns.RestoreReserves(FRegionUID);
}

void TBattleEngine::ClearRoundEntry(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(FRoundList.size())) return;
  FRoundList[static_cast<size_t>(Index)] = nullptr;
  FAttackers.Set(Index, 0);
}

void TBattleEngine::RefreshUnitEntries(TUnit* Unit) {
  if (Unit) RefreshTargetWeight(*Unit);
  if (!FWeighed) return;  // the next draw weighs every entry anyway
  const auto It = FUnitEntries.find(Unit);
  if (It == FUnitEntries.end()) return;
  const TMarksKept Keep(*this);
  for (int32_t I : It->second) FAttackers.Set(I, AttackerCopies(I, false));
}


bool TBattleEngine::InGame(const TFaction* Faction) const {
  const TFactions* L = FWorld.LookupFactions();
  if (!L || !Faction) return false;
  for (int32_t I = 0; I < L->Count(); ++I)
    if (L->Get(I) == Faction) return true;
  return false;
}

void TBattleEngine::LeaveOutRemoved(std::vector<TFaction*>& List, const char* Where) {
  for (size_t I = List.size(); I-- > 0;) {
    if (InGame(List[I])) continue;
    // Only the address is known to be sound: the faction itself may be freed.
    Log({Where, "A faction of the battle is no longer in the game, left out; region", FRegionUID, "day", FDay,
         "round", FRound},
        sevError, true, false, 0);
    BattleLog({Where, "A faction of the battle is no longer in the game, left out"}, sevError);
    List.erase(List.begin() + static_cast<std::ptrdiff_t>(I));
  }
}
