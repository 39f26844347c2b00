// The leaders' end of the turn: the seniority won or lost in the turn's battles, then death by
// sickness or retirement, the growth of every death chance, the removal of the dead, the
// promotion to the highest rank and new leaders from the faction's provided pool.
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UGlobProcCalendar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

constexpr int32_t SeniorityFactor = 40;  // percent of the points
constexpr int32_t SeniorityChangeLimit = 5;
constexpr int32_t DeathDie = 10000;
constexpr int32_t HighestRank = 3;
constexpr int32_t LandDomain = 0, NavalDomain = 1;
// The definition dates that stand for "no date given".
const char* const NoDateIn = "1900/01/01";
const char* const NoDateOut = "1800/01/01";

int32_t AddClamped(int32_t A, int64_t B) {
  return static_cast<int32_t>(std::clamp<int64_t>(A + B, INT32_MIN, INT32_MAX));
}

// Num / 100 made whole at random, as RandomRound does (truncation, then one step away from 0
// when a 1..100 die is at most the dropped hundredths), computed exactly: one die is drawn.
int64_t RandomRoundHundredths(int64_t Num) {
  int64_t Whole = Num / 100;
  const int64_t Dropped = Num % 100 < 0 ? -(Num % 100) : Num % 100;
  if (Dice(100) <= Dropped && Dropped > 0) Whole += Num < 0 ? -1 : 1;
  return Whole;
}

// The model line of a model: the last model of its technology upgrades.
int32_t ModelLine(TModel* M) {
  if (!M) return -1;
  const TModel* Last = Models ? Models->GetLastTechUpgrade(M) : nullptr;
  return Last ? Last->UID : M->UID;
}

int32_t RankIndex(int32_t Rank) { return Rank == 3 ? 2 : (Rank == 2 ? 1 : 0); }

// Which leader lines serve the faction, by domain and rank (1, 2, 3).
using TServing = std::array<std::array<std::vector<int32_t>, 3>, 2>;

bool IsOfDomain(const TSubUnit& E, int32_t Domain) {
  return Domain == LandDomain ? E.IsLandLeader() : E.IsNavalLeader();
}

// A definition may enter play from its "DateIn" through its "DateOut"; a date left at its
// default sets no bound.
bool InItsDates(const TUnitDef& Def, int32_t Turn) {
  if (!Def.DateIn.empty() && Def.DateIn != NoDateIn && DateToTurn(Def.DateIn) > Turn) return false;
  if (!Def.DateOut.empty() && Def.DateOut != NoDateOut && DateToTurn(Def.DateOut) < Turn) return false;
  return true;
}

void RefreshRegion(TWorld& W, int32_t RegionUID) {
  if (W.RegionCmns && RegionUID >= 0 && RegionUID < W.RegionCmns->Count()) W.RegionCmns->Update(RegionUID, 16);
}

// The element of that UID among the stack's elements (rebuilt); nil when none.
TSubUnit* FindElement(TGroup& G, int32_t UID) {
  G.ListAllSubUnits();
  for (TSubUnit* E : G.AllSubUnits)
    if (E && E->UID == UID) return E;
  return nullptr;
}

// Step 4 for one stack: the death rolls, each death starting the scan again, then the growth
// of the living leaders' death chances.
void RollDeaths(TWorld& W, TFaction& F, TGroup& G, std::set<int32_t>& Dead) {
  for (;;) {
    G.ListAllSubUnits();
    const std::vector<TSubUnit*> Elements = G.AllSubUnits;
    TSubUnit* Died = nullptr;
    for (TSubUnit* E : Elements) {
      if (!E || !E->IsLeader() || E->Hits <= 0 || Dead.count(E->UID)) continue;
      const int32_t D = Dice(DeathDie);
      const int32_t Chance = E->GetDeathChance();
      const TModel* M = E->GetModel();
      const int32_t Threshold = M ? M->DeathBySicknessThresold : DeathDie;
      if (D > Chance && Chance < Threshold) continue;
      Died = E;
      break;
    }
    if (!Died) break;
    TSubUnit* E = Died;
    const TModel* M = E->GetModel();
    const int32_t Chance = E->GetDeathChance();
    E->Hits = 0;
    Dead.insert(E->UID);
    TUnit* U = E->GetUnit();
    const int32_t Region = U ? U->StartSubSpace : G.StartSubSpace;
    const std::string Name = E->GetName();
    const int32_t Inc = M ? M->DeathChanceInc : 0;
    const int32_t Threshold = M ? M->DeathBySicknessThresold : DeathDie;
    if (Chance > LdrSicknessThresold) {
      HostLog({"strDeathByRetreat_", Name, "has retired. DeathChance was", Chance, "/10000 DeathChanceInc was", Inc,
               "DeathBySicknessThresold is ", Threshold});
      F.Events.MakeMessageEvent(LocalText("strDeathByRetreat"), "", "", 1, Region, -1, false, Name, "", "", "");
    } else {
      HostLog({"strDeathBySickness_", Name, "is dead. DeathChance was", Chance, "/10000, DeathChanceInc was", Inc,
               "DeathBySicknessThresold is ", Threshold});
      F.Events.MakeMessageEvent(LocalText("strDeathBySickness"), "", "", 1, Region, -1, false, Name, "", "", "");
    }
    // Out of his formation.
    if (U) {
      if (U->CanUncombine()) {
        while (U->CanUncombine() && U->HasLeader() && U->Uncombine(false, false)) {
        }
      } else {
        U->SliceToElements(true);
      }
    }
    // A dead leader still beside other elements would be given a hit back by the removal of
    // the dead and stay in play: he goes into a unit of his own, which the cleaning removes.
    const int32_t DeadUID = E->UID;
    if (TSubUnit* Again = FindElement(G, DeadUID)) {
      TUnit* Holder = Again->GetUnit();
      if (Holder && Holder->Count() > 1) {
        const TUnitDef* Own = ListUnitDefs ? ListUnitDefs->FindSingleModelDef(Again->ModelUID) : nullptr;
        if (TUnit* Alone = G.CreateUnit(Own ? Own->UID : Holder->UnitType, -2, "_genName", 4)) Alone->AddSubUnit(Again);
      }
    }
    RefreshRegion(W, Region);
  }
  G.ListAllSubUnits();
  const int32_t Days = DaysPerTurn;
  for (TSubUnit* E : G.AllSubUnits) {
    if (!E || !E->IsLeader() || Dead.count(E->UID)) continue;
    const TModel* M = E->GetModel();
    E->GetDeathChance();  // raises a sum below 1 to 1 first
    const int32_t Growth = RoundHalfEven(static_cast<double>(M ? M->DeathChanceInc : 0) * Days / 14.0);
    E->DeathChanceOffset = AddClamped(E->DeathChanceOffset, Growth);
  }
}

// Step 5: the units left empty or with dead leaders only go, their leader lines lost for
// good; the serving leaders are listed by domain and rank.
void CleanGroups(TWorld& W, TFaction& F, TServing& Serving, std::string& CleanText) {
  for (int32_t GI = F.Groups.Count() - 1; GI >= 0; --GI) {
    if (GI >= F.Groups.Count()) continue;
    TGroup* G = F.Groups.Get(GI);
    const int32_t Region = G->StartSubSpace;
    CleanText = "Cleaning Group :" + std::to_string(G->UID) + G->GetName();
    bool Removed = false;
    for (int32_t UI = G->Count() - 1; UI >= 0; --UI) {
      if (UI >= G->Count()) continue;
      TUnit* U = G->Get(UI);
      F.LossCause = 6;
      const int32_t Result = U->CheckDamagesSilent(false);
      if (Result == 1 || Result == 2) {
        F.NoteModelLoss(U);
        G->RemoveAndFreeUnit(U);
        Removed = true;
      } else if (TSubUnit* L = U->GetLeader()) {
        const int32_t Domain = L->IsLandLeader() ? LandDomain : NavalDomain;
        Serving[Domain][RankIndex(L->GetLeaderRank())].push_back(ModelLine(L->GetModel()));
      }
    }
    if (G->Count() == 0)
      F.KillGroup(G, true);
    else
      G->Update(4);
    if (Removed) RefreshRegion(W, Region);
  }
}

// Step 6.3: the most senior promotable rank-2 leader of the domain becomes rank 3.
bool PromoteToHighestRank(TFaction& F, int32_t Domain, TServing& Serving) {
  TSubUnit* Best = nullptr;
  TGroup* BestGroup = nullptr;
  int32_t BestSeniority = 0;
  for (int32_t GI = F.Groups.Count() - 1; GI >= 0; --GI) {
    TGroup* G = F.Groups.Get(GI);
    for (int32_t UI = G->Count() - 1; UI >= 0; --UI) {
      TSubUnit* L = G->Get(UI)->GetLeader();
      if (!L || !IsOfDomain(*L, Domain) || L->GetLeaderRank() != 2 || !L->IsPromotable()) continue;
      const int32_t S = L->GetSeniority();
      if (!Best || S < BestSeniority) {
        Best = L;
        BestGroup = G;
        BestSeniority = S;
      }
    }
  }
  if (!Best || !Best->Promote()) return false;
  const TModel* M = Best->GetModel();
  F.Events.MakeLeaderPromotedEvent(Best->GetName(), M ? M->Title : std::string(), BestGroup->StartSubSpace);
  HostLog({"AdvLeadersHandling", Best->GetName(), "has been promoted to fill the rank"});
  const int32_t Line = ModelLine(Best->GetModel());
  Serving[Domain][2].push_back(Line);
  // One serving rank-2 entry of the same line leaves.
  std::vector<int32_t>& Rank2 = Serving[Domain][1];
  const auto At = std::find(Rank2.begin(), Rank2.end(), Line);
  if (At != Rank2.end()) Rank2.erase(At);
  return true;
}

// Step 6.4: the provided leaders that may enter this rank and domain, weighted by seniority.
void FillPool(TFaction& F, int32_t Domain, int32_t Rank, int32_t Turn, const std::vector<int32_t>& Serving,
              TRandomBag& Pool) {
  Pool.Clear();
  if (!ListUnitDefs) return;
  for (int32_t I = 0; I < ListUnitDefs->Count(); ++I) {
    const TUnitDef* Def = ListUnitDefs->Get(I);
    if (!Def || Def->GetModelCount() == 0 || !F.MiscIntList.Contains(Def->UID, false)) continue;
    TModel* M = Def->GetFirstModel();
    if (!M || M->LeaderRank != Rank) continue;
    if (Domain == LandDomain ? !M->LandLeader : !M->NavalLeader) continue;
    if (!InItsDates(*Def, Turn)) continue;
    const int32_t Line = ModelLine(M);
    if (std::find(Serving.begin(), Serving.end(), Line) != Serving.end()) continue;
    if (F.ModelLosses.GetValue(Line) != 0) continue;
    Pool.Add(Def->UID, std::max<int64_t>(1, 100 - static_cast<int64_t>(M->Seniority)), false);
  }
}

// Step 6.5: one provided leader in a new stack of his own at the capital.
bool BringLeader(TWorld& W, TFaction& F, int32_t Domain, TRegion& Capital, int32_t DefUID,
                 std::vector<int32_t>& Serving) {
  const TUnitDef* Def = ListUnitDefs ? ListUnitDefs->FindByUID(DefUID) : nullptr;
  TModel* M = Def ? Def->GetFirstModel() : nullptr;
  if (!M) return false;
  TGroup* G = F.CreateGroup(&Capital, -2, "_genName", Domain == LandDomain ? 0 : 2, 0, false, 0, 1);
  if (!G) return false;
  TUnit* U = G->CreateUnit(DefUID, -2, "_genName", 4);
  if (!U) {
    F.KillGroup(G, true);
    return false;
  }
  U->FillFromUnitDef(-1, -1, 0, -1);
  RefreshRegion(W, Capital.UID);
  Serving.push_back(ModelLine(M));
  HostLog({"Automated Leader Entry", M->Name, "was deployed in", Capital.UID, Capital.GetName(), "[", F.GetName(),
           "]"});
  F.Events.MakeMessageEvent("#LOCA Automated Leader Entry" + M->Name, "", "", 1, Capital.UID, -1, false, U->GetName(),
                            "", "", "");
  return true;
}

void FillRanks(TWorld& W, TFaction& F, TServing& Serving) {
  TRandomBag Pool;
  for (int32_t Domain : {LandDomain, NavalDomain})
    for (int32_t Rank = HighestRank; Rank >= 1; --Rank) {
      std::vector<int32_t>& List = Serving[Domain][RankIndex(Rank)];
      const int64_t Wanted = F.MortalityList.GetValue(Rank);
      if (Wanted <= static_cast<int64_t>(List.size())) continue;
      int32_t Weight = 0;
      TRegion* Capital = F.GetCapital(Weight, true, true);
      if (!Capital) continue;
      if (Rank == HighestRank) {
        // Each promotion fills one post; none is left to promote once a search finds nobody.
        for (int64_t N = Wanted - static_cast<int64_t>(List.size()); N > 0; --N)
          if (!PromoteToHighestRank(F, Domain, Serving)) break;
      }
      FillPool(F, Domain, Rank, W.TurnNumber, List, Pool);
      while (static_cast<int64_t>(List.size()) < Wanted && Pool.Count() > 0) {
        const int32_t DefUID = Pool.Draw(true, true);
        BringLeader(W, F, Domain, *Capital, DefUID, List);
      }
    }
}

}  // namespace

bool THost::CheckSeniority() {
  try {
    HostLog({"Starting CheckSeniority"});
    TWorld& W = Game.World();
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) {
      TFaction* F = W.Factions->Get(I);
      for (int32_t GI = 0; GI < F->Groups.Count(); ++GI) {
        TGroup* G = F->Groups.Get(GI);
        G->ListAllSubUnits();
        for (TSubUnit* E : G->AllSubUnits) {
          if (!E || !E->IsLeader() || E->BattleMerit == 0) continue;
          const int64_t Change =
              std::clamp<int64_t>(-RandomRoundHundredths(static_cast<int64_t>(E->BattleMerit) * SeniorityFactor),
                                  -SeniorityChangeLimit, SeniorityChangeLimit);
          const int32_t Old = E->GetSeniority();
          if (Change != 0) E->SeniorityOffset = AddClamped(E->SeniorityOffset, Change);
          const int32_t New = E->GetSeniority();
          if (New != Old) {
            const std::string Name = E->GetName();
            HostLog({"CheckSeniority", Name, "seniority will change by", Change, "(negative is good)."});
            HostLog({"CheckSeniority", Name, "seniority is now at", New});
            if (New < Old && E->CanBePromoted())
              F->Events.MakeLeaderSeniorityGainPromEvent(Name, G->StartSubSpace);
            else
              F->Events.MakeLeaderSeniorityEvent(Name, New, G->StartSubSpace, New < Old);
          }
          E->BattleMerit = 0;
        }
      }
    }
    HostLog({"Ending CheckSeniority"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckSeniority", "Exception caught:", E.what()}, sevError);
    return false;
  }
}

bool THost::CheckMortality() {
  if (!ldrDeathBySickness) {
    HostLog({"CheckMortality Disabled"});
    return true;
  }
  std::string CleanText;
  try {
    HostLog({"Starting CheckMortality"});
    TWorld& W = Game.World();
    for (int32_t I = 0; W.Factions && I < W.Factions->Count(); ++I) {
      TFaction* F = W.Factions->Get(I);
      TServing Serving;
      std::set<int32_t> Dead;
      for (int32_t GI = 0; GI < F->Groups.Count(); ++GI) RollDeaths(W, *F, *F->Groups.Get(GI), Dead);
      CleanGroups(W, *F, Serving, CleanText);
      FillRanks(W, *F, Serving);
    }
    HostLog({"Ending CheckMortality"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckMortality", " Exception caught:", E.what(), CleanText}, sevError);
    return false;
  }
}
