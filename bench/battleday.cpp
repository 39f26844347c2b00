// The battle day on the generated world of 2,000 regions and 20 factions (the sample module's
// definitions, every faction at war with every other):
// - the front: 100 land regions, each with two hostile stacks (an attacking one and a
//   defending one of another faction), the day fought in every region by the battle engine
//   with its own action; printed: battles per second, CPU per action, and the day beside a
//   plain loop of as many actions;
// - single regions of 50 to 5,000 engaged elements (two hostile stacks, the terrains'
//   frontage lifted so that every element is committed), the day fought with a stand-in
//   action (the shot spent, a fixed damage booked aside),
//   beside a plain loop of as many actions, each a uniform pick among the committed elements
//   and a fixed damage (aim: within 3 times the plain loop, and CPU per element-action flat
//   as the elements grow); then the same regions fought with the engine's own exchanges
//   (aim: within 25 times the plain loop, and flat as well) beside a plain program of the
//   same exchanges: compact records per committed element (fire by range, quality,
//   protection, assault, damage, cohesion, hits, initiative, rate of fire, reach, ammunition)
//   and per stack (the field's chart values for its posture, entrenchment, rules of
//   engagement per round, supply), loaded from the placed stacks before the timed part; its
//   day has the engine's rounds and ranges, and each action the engine's work: the actor drawn
//   by initiative squared, its unit's kept target unit or a new one drawn by hits and
//   signature, the receiving element drawn by hits, the fire value (terrain, quality,
//   cohesion, supply, ammunition, losses, passive target) against protection, or the
//   assault's quality check and both sides' assault chances, the rolls from the game's
//   generator, hits, cohesion loss, the rout check, destruction and the books of losses. The
//   leaders' effects are taken as neutral (the line stacks have none). Its totals (hits,
//   routs, losses) are printed beside the engine's; the ratio against the trivial loop above
//   is printed as well, labelled as such.
// The battle log's lines are written in blocks of 1,000 ("LogBatch"), as a host set to batch
// them writes them; one more day per size is fought with the default of 1 (every line its own
// write) for reference, and a digest of the day's log text (times of day left out) is printed
// beside the books' digest.
// Each round places fresh stacks (not timed) and seeds the generator alike, so that every
// round fights the same day; the day and the plain loop alternate which runs first.
// "bench_battleday --rounds N" sets the rounds (7 by default), "--only N" one region size
// (0: all, -1: the front alone), "--action stand-in" or "--action exchanges" one of the two
// sweeps of the single regions (both by default).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "battle/UBattleEngine.h"
#include "bench/BenchHarness.h"
#include "bench/gen/bigworld.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "factions/UBattleSummary.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"

namespace {

constexpr int32_t FrontRegions = 100;
constexpr int32_t UnitsPerFrontStack = 4;
constexpr int32_t Damage = 3;
constexpr uint32_t DaySeed = 20261214u;

// The engine with its own action, counting the actions.
class TCountingEngine : public TBattleEngine {
public:
  using TBattleEngine::TBattleEngine;
  int64_t Actions = 0;
  size_t Committed = 0;  // the longest round sub-list of the day

protected:
  void MakeAction(int32_t Index, int32_t Range) override {
    Committed = std::max(Committed, RoundSubList().size());
    ++Actions;
    TBattleEngine::MakeAction(Index, Range);
  }
};

// The engine with the stand-in action: the shot (or the assault) spent and a fixed damage
// booked aside, so that the field stays as it was; the engine weighs the actor again itself.
class TStandInEngine : public TBattleEngine {
public:
  using TBattleEngine::TBattleEngine;
  int64_t Actions = 0, Damage = 0;
  size_t Committed = 0;  // the longest round sub-list of the day

protected:
  void MakeAction(int32_t Index, int32_t Range) override {
    TSubUnit* E = RoundSubList()[static_cast<size_t>(Index)];
    Committed = std::max(Committed, RoundSubList().size());
    ++Actions;
    Damage += ::Damage;
    if (Range > 0) ++E->ActionCount;
    else E->RoundMark = 1;
  }
};

// A plain loop of Actions actions over N committed elements: a uniform pick and a fixed damage.
int64_t PlainLoop(int32_t N, int64_t Actions, std::vector<int32_t>& Hits) {
  RandSeed = DaySeed;
  Hits.assign(static_cast<size_t>(std::max(1, N)), 1000);
  for (int64_t A = 0; A < Actions; ++A) Hits[static_cast<size_t>(Random(N))] -= Damage;
  int64_t Sum = 0;
  for (int32_t H : Hits) Sum += H;
  return Sum;
}

// A stack of the faction in the region with units of the line definitions taken in turn
// until it holds at least Elements elements (Units units when Elements is 0).
TGroup* PlaceStack(TFaction& F, int32_t Region, int32_t Posture, int32_t Units, int32_t Elements,
                   const std::vector<int32_t>& Defs, int32_t& Made) {
  TGroup* G = F.CreateGroup(F.Regions.Fetch(Region, true), uidNew, "Stack", -1, 0, false, 0, Posture);
  Made = 0;
  for (int32_t U = 0; Elements > 0 ? Made < Elements : U < Units; ++U) {
    TUnit* Unit = G->CreateUnit(Defs[static_cast<size_t>(U) % Defs.size()], uidNew, "Unit", updNone);
    if (!Unit || !Unit->FillFromUnitDef(-1, 100, 100, 0)) {
      std::fprintf(stderr, "a unit could not be filled\n");
      std::exit(1);
    }
    Made += Unit->Count();
  }
  G->Posture = Posture;
  G->Update(updMove);
  return G;
}

struct TPlaced {
  TFaction* F;
  int32_t UID;
};

void RemoveStacks(std::vector<TPlaced>& Placed) {
  for (const TPlaced& P : Placed)
    if (TGroup* G = P.F->GetGroupByUID(P.UID, true)) P.F->KillGroup(G, false);
  Placed.clear();
}

struct TSide {
  bench::TTiming Day, Plain;
  int64_t DayActions = 0, PlainActions = 0;
};

// One round: the field placed (not timed), then the day and the plain loop in the order asked.
// Fight answers the day's actions; Loop runs the plain loop of as many as it is given (the
// day's of this round, or of the round before when the plain loop runs first).
// PlainReady readies the plain side's data before it is timed.
template <class Place, class Fight, class Ready, class Loop>
TSide Round(bool DayFirst, int64_t Known, Place&& PlaceField, Fight&& FightDay, Ready&& PlainReady,
            Loop&& PlainSide) {
  TSide S;
  if (DayFirst) {
    PlaceField();
    S.Day = bench::Time([&] { S.DayActions = FightDay(); });
    S.PlainActions = S.DayActions;
    PlainReady();
    S.Plain = bench::Time([&] { PlainSide(S.PlainActions); });
  } else {
    S.PlainActions = Known;
    PlainReady();
    S.Plain = bench::Time([&] { PlainSide(S.PlainActions); });
    PlaceField();
    S.Day = bench::Time([&] { S.DayActions = FightDay(); });
  }
  return S;
}

// The ratio of a round per action (a day of the front may fight a few actions more or fewer
// than the plain loop ran when that ran first).
void Add(bench::TComparison& C, const TSide& S, std::vector<double>& CpuRatios) {
  C.A.push_back(S.Day);
  C.B.push_back(S.Plain);
  const double PerDay = static_cast<double>(std::max<int64_t>(1, S.DayActions));
  const double PerPlain = static_cast<double>(std::max<int64_t>(1, S.PlainActions));
  C.Ratios.push_back(S.Plain.Wall > 0 ? (S.Day.Wall / PerDay) / (S.Plain.Wall / PerPlain) : 0);
  CpuRatios.push_back(S.Plain.Cpu > 0 ? (S.Day.Cpu / PerDay) / (S.Plain.Cpu / PerPlain) : 0);
}

// A digest of the day's books: every faction's detailed battle log, entry by entry, with the
// flags, counters and hits the exchanges wrote (printed to compare one build with another).
uint64_t BooksDigest(TGameSim& G) {
  uint64_t H = 1469598103934665603ull;
  auto Mix = [&H](int64_t V) { H = (H ^ static_cast<uint64_t>(V)) * 1099511628211ull; };
  for (int32_t F = 0; F < G.Factions->Count(); ++F)
    for (const auto& Side : G.Factions->Get(F)->BattleSummary.DetailedLog.UnitInfos)
      for (const TBattleLogUnitInfo& E : Side) {
        Mix(E.UnitUID);
        Mix(E.Round);
        Mix(E.Hits);
        Mix(E.Cohesion);
        for (int32_t V : E.Sums) Mix(V);
        for (int32_t V : E.Counts) Mix(V);
        for (int32_t V : E.Totals) Mix(V);
      }
  return H;
}

void PrintCpuRatios(const std::vector<double>& R) {
  std::printf("  cpu ratio per action: median %.2f min %.2f max %.2f\n", bench::Median(R),
              *std::min_element(R.begin(), R.end()), *std::max_element(R.begin(), R.end()));
}


// ---- the plain program of the same exchanges ----

// Two-decimal rounding as the exchange rounds its values.
double Round2(double X) { return std::trunc(X / 0.01 + 0.5) * 0.01; }

struct TPlainElement {
  int32_t Unit = 0, Side = 0;
  int32_t Hits = 0, MaxHits = 1, Coh = 0, MaxCoh = 1;
  int32_t TQ = 1, Prot = 0, AsltOwn = 0, AsltRecv = 0, AsltDmg = 0, AsltCoh = 0;
  int32_t FireChart = 100, ProtChart = 0, TQChart = 0;  // the field's chart for its stack's posture
  int32_t MenPerHit = 0, Signature = 100, VP = 0, SupPen = 0, Ammo = 0, AmmoUse = 0;
  int32_t Copies = 0, ROF = 1, Reach = 0;
  double Power = 0;
  bool Support = false, Charger = false, Supplied = true;
  // by range 0 .. 7: fire value (its stack's posture), damage and cohesion damage
  std::array<int32_t, 8> Fire{}, Dmg{}, CohDone{};
  // the day's state
  int32_t Shots = 0, Experience = 0;
  bool Assaulted = false, Routed = false, Gone = false, Marked = false;
};

struct TPlainUnit {
  int32_t Side = 0, First = 0, Count = 0, Target = -1, Alive = 0;
};

struct TPlainSide {
  bool Off = false, SupplyBonus = false;
  int32_t EntrProt = 0, EntrPenalty = 0;
  std::array<int32_t, 8> Own{}, Opp{};  // rules of engagement per round
  int32_t FirstUnit = 0, Units = 0;
};

struct TPlainTotals {
  int64_t Hits = 0, Routs = 0, Losses = 0;
};

// The actor draw: a Fenwick tree over the entries' copies.
class TPlainDraw {
public:
  void Assign(const std::vector<int32_t>& W) {
    N = W.size();
    T.assign(N + 1, 0);
    Copy = W;
    for (size_t I = 0; I < N; ++I) {
      T[I + 1] += W[I];
      const size_t J = (I + 1) + ((I + 1) & (~(I + 1) + 1));
      if (J <= N) T[J] += T[I + 1];
    }
    Total = 0;
    for (int32_t X : W) Total += X;
  }
  void Set(size_t I, int32_t W) {
    const int64_t D = static_cast<int64_t>(W) - Copy[I];
    if (D == 0) return;
    Copy[I] = W;
    Total += D;
    for (size_t J = I + 1; J <= N; J += J & (~J + 1)) T[J] += D;
  }
  int32_t Draw() {
    if (Total <= 0) return -1;
    int64_t R = Random(static_cast<int32_t>(std::min<int64_t>(Total, INT32_MAX)));
    size_t P = 0;
    size_t Step = 1;
    while (Step * 2 <= N) Step *= 2;
    for (; Step > 0; Step /= 2)
      if (P + Step <= N && T[P + Step] <= R) {
        P += Step;
        R -= T[P];
      }
    return static_cast<int32_t>(P);
  }
  int64_t Total = 0;

private:
  size_t N = 0;
  std::vector<int64_t> T;
  std::vector<int32_t> Copy;
};

class TPlainExchanges {
public:
  // Loads the committed elements of the two stacks from the placed field (not timed).
  void Load(TGameSim& G, TGroup& A, TGroup& B, const TTerrainDef* Terrain, int32_t Weather) {
    Fresh.clear();
    FreshUnits.clear();
    MaxRange = Terrain ? Terrain->GetMaxRange(Weather) : 99;
    RangeMod = Terrain ? Terrain->GetRangeMod(Weather) : 0;
    TGroup* Stacks[2] = {&A, &B};
    for (int32_t S = 0; S < 2; ++S) {
      TGroup& Grp = *Stacks[S];
      TPlainSide& Side = Sides[static_cast<size_t>(S)];
      Side.Off = Grp.Posture == 0;
      Side.SupplyBonus = StackHasSupplyUnit(Grp);
      Side.EntrProt = Grp.Posture != 0 && Grp.Entrenchment > 0 ? std::min(Grp.Entrenchment, bmbMinEntrenchLevel - 1) + 1 : 0;
      Side.EntrPenalty = Grp.Posture != 0 && Grp.Entrenchment > 0 ? -static_cast<int32_t>(std::lround(std::sqrt(Grp.Entrenchment))) : 0;
      for (int32_t R = 0; R < 8; ++R) {
        Side.Own[static_cast<size_t>(R)] = G.RegionCmns->ROE_GetCombatCoeffOwn(&Grp, R);
        Side.Opp[static_cast<size_t>(R)] = G.RegionCmns->ROE_GetCombatCoeffOpp(&Grp, R);
      }
      Side.FirstUnit = static_cast<int32_t>(FreshUnits.size());
      for (int32_t I = 0; I < Grp.Count(); ++I) {
        TUnit* U = Grp.Get(I);
        TPlainUnit PU;
        PU.Side = S;
        PU.First = static_cast<int32_t>(Fresh.size());
        for (int32_t K = 0; K < U->Count(); ++K) {
          TSubUnit* E = U->Get(K);
          const TModel* M = E ? E->GetModel() : nullptr;
          if (!M || E->IsLeaderOnly()) continue;
          TPlainElement P;
          P.Unit = static_cast<int32_t>(FreshUnits.size());
          P.Side = S;
          P.Hits = E->Hits;
          P.MaxHits = std::max(1, E->MaxHits());
          P.Coh = E->GetCohesion();
          P.MaxCoh = std::max(1, E->MaxCohesion());
          P.TQ = E->GetTQ();
          P.Prot = E->GetProtection();
          P.AsltOwn = E->GetAssault(true);
          P.AsltRecv = E->GetAssault(false);
          P.AsltDmg = E->AsltDmgDone(0);
          P.AsltCoh = E->AsltCohDone(0);
          const int32_t ST = M->SubType;
          if (Terrain) {
            P.FireChart = Side.Off ? Terrain->GetATKFire(Weather, ST, 1) : Terrain->GetDEFFire(Weather, ST, 1);
            P.ProtChart = Side.Off ? Terrain->GetATKProt(Weather, ST, 1) : Terrain->GetDEFProt(Weather, ST, 1);
            P.TQChart = Side.Off ? Terrain->GetATKTQ(Weather, ST, 1) : Terrain->GetDEFTQ(Weather, ST, 1);
          }
          P.MenPerHit = M->MenPerHit;
          P.Signature = std::max(1, M->CbtSignature);
          P.VP = M->VPValue;
          P.SupPen = E->GetSupCbtPen();
          P.Ammo = E->Ammo;
          P.AmmoUse = E->GetAmmoUsage();
          P.Power = M->GetPower();
          P.Support = E->IsSupport();
          P.Charger = M->Attributes.find("*charge*") != std::string::npos;
          P.Supplied = U->IsSupplied();
          const int32_t Init = std::clamp(E->GetInitiative(1), 3, 15);
          P.Copies = Init * Init;
          P.ROF = std::max(1, E->GetROF(1));
          P.Reach = std::min(MaxRange, E->GetRange(-4) + RangeMod);
          for (int32_t R = 0; R < 8; ++R) {
            P.Fire[static_cast<size_t>(R)] = Side.Off ? E->GetOffFire(R) : E->GetDefFire(R);
            P.Dmg[static_cast<size_t>(R)] = E->GetDmgDone(R);
            P.CohDone[static_cast<size_t>(R)] = E->GetCohDone(R);
          }
          Fresh.push_back(P);
          ++PU.Count;
        }
        PU.Alive = PU.Count;
        if (PU.Count > 0) FreshUnits.push_back(PU);
      }
      Side.Units = static_cast<int32_t>(FreshUnits.size()) - Side.FirstUnit;
    }
  }
  // The fresh field again (not timed).
  void Reset() {
    E = Fresh;
    U = FreshUnits;
    Totals = TPlainTotals();
  }
  // One battle day; answers its actions.
  int64_t Day() {
    RandSeed = DaySeed;
    int64_t Actions = 0;
    int32_t Longest = 0;
    for (const TPlainElement& X : E) Longest = std::max(Longest, X.Reach);
    std::vector<int32_t> W(E.size(), 0);
    for (int32_t Round = 0; Round < cbtNbRoundsPerDay; ++Round) {
      for (TPlainElement& X : E) {
        X.Shots = 0;
        X.Assaulted = false;
      }
      const int32_t RoundNo = std::min(Round, 7);
      for (int32_t Range = Round == 0 ? std::max(0, Longest) : std::min(1, std::max(0, Longest)); Range >= 0; --Range) {
        for (size_t I = 0; I < E.size(); ++I) W[I] = Copies(E[I], Range);
        Draw.Assign(W);
        for (int32_t I = Draw.Draw(); I >= 0; I = Draw.Draw()) {
          Action(static_cast<size_t>(I), Range, RoundNo);
          ++Actions;
        }
      }
    }
    return Actions;
  }
  TPlainTotals Totals;

private:
  int32_t Copies(const TPlainElement& X, int32_t Range) const {
    if (X.Gone || X.Routed) return 0;
    if (Range > 0 ? X.Shots >= X.ROF || X.Reach < Range : X.Assaulted || X.Support) return 0;
    return X.Copies;
  }
  static int32_t HitsFactor(const TPlainElement& X) {
    const int32_t P = static_cast<int32_t>(static_cast<int64_t>(X.Hits) * 100 / X.MaxHits);
    return P <= 25 ? 50 : P <= 50 ? 75 : 100;
  }
  static int32_t LevelPerc(const TPlainElement& X, int32_t Extra) {
    int64_t Check = static_cast<int64_t>(Extra) + X.Coh;
    const int64_t H100 = static_cast<int64_t>(X.Hits) * 100;
    if (H100 < 15LL * X.MaxHits) Check -= 20;
    else if (H100 < 30LL * X.MaxHits) Check -= 10;
    const int64_t Max = static_cast<int64_t>(Extra) + X.MaxCoh;
    if (Max <= 0) return Check > 0 ? 100 : 0;
    return static_cast<int32_t>(std::clamp<int64_t>(Check * 100 / Max, 0, 100));
  }
  static int32_t Efficiency(const TPlainElement& X, int32_t Range, int32_t Extra) {
    if (X.Coh == 0) return 0;
    const int32_t L = LevelPerc(X, Extra);
    if (Range > 0) return L < 40 ? 100 - (40 - L) / 2 : 100;
    return L < 60 ? 100 - (60 - L) / 2 : 100;
  }
  static int32_t TQNow(const TPlainElement& X) {
    const int64_t C = X.Coh;
    const int32_t Less = static_cast<double>(X.MaxCoh) * 25 / 100 >= C ? 2 : static_cast<double>(X.MaxCoh) * 50 / 100 >= C ? 1 : 0;
    return std::max(1, X.TQ - Less);
  }
  // The unit of the other side an actor's unit turns on: by its elements' hits and signature.
  int32_t PickUnit(int32_t Side) {
    const TPlainSide& S = Sides[static_cast<size_t>(1 - Side)];
    int64_t Sum = 0;
    UnitWeights.assign(static_cast<size_t>(S.Units), 0);
    for (int32_t K = 0; K < S.Units; ++K) {
      const TPlainUnit& X = U[static_cast<size_t>(S.FirstUnit + K)];
      if (X.Alive == 0) continue;
      int64_t W = 0;
      for (int32_t J = 0; J < X.Count && W <= 256; ++J) {
        const TPlainElement& Y = E[static_cast<size_t>(X.First + J)];
        if (!Y.Gone) W += static_cast<int64_t>(std::nearbyint(static_cast<double>(std::max(0, Y.Hits)) * Y.Signature / 100.0));
      }
      UnitWeights[static_cast<size_t>(K)] = static_cast<int32_t>(std::clamp<int64_t>(W, 1, 256));
      Sum += UnitWeights[static_cast<size_t>(K)];
    }
    if (Sum == 0) return -1;
    int64_t R = Random(static_cast<int32_t>(Sum));
    for (int32_t K = 0; K < S.Units; ++K) {
      R -= UnitWeights[static_cast<size_t>(K)];
      if (R < 0) return S.FirstUnit + K;
    }
    return -1;
  }
  // The receiving element of the unit: by hits, line elements first.
  int32_t PickElement(const TPlainUnit& X) {
    int64_t Sum = 0;
    for (int32_t Pass = 0; Pass < 2 && Sum == 0; ++Pass)
      for (int32_t J = 0; J < X.Count; ++J) {
        const TPlainElement& Y = E[static_cast<size_t>(X.First + J)];
        if (!Y.Gone && (Pass == 1 || !Y.Support)) Sum += std::max(0, Y.Hits);
      }
    if (Sum == 0) return -1;
    int64_t R = Random(static_cast<int32_t>(Sum));
    for (int32_t Pass = 0; Pass < 2; ++Pass)
      for (int32_t J = 0; J < X.Count; ++J) {
        const TPlainElement& Y = E[static_cast<size_t>(X.First + J)];
        if (Y.Gone || (Pass == 0 && Y.Support)) continue;
        R -= std::max(0, Y.Hits);
        if (R < 0) return X.First + J;
      }
    return -1;
  }
  void Hit(TPlainElement& H, TPlainElement& T, bool ByFire, int32_t Range, double Chance, int32_t Mult, int32_t ChartTQ) {
    int32_t Hits = ByFire ? H.Dmg[static_cast<size_t>(std::min(Range, 7))] : H.AsltDmg;
    int32_t Coh = ByFire ? H.CohDone[static_cast<size_t>(std::min(Range, 7))] : H.AsltCoh;
    if (Chance > 100) {
      Hits = static_cast<int32_t>(std::nearbyint(Hits * Chance / 100.0));
      Coh = static_cast<int32_t>(std::nearbyint(Coh * Chance / 100.0));
    }
    Hits = static_cast<int32_t>(std::nearbyint(Hits * Mult / 100.0));
    Hits = std::clamp(Hits, 0, std::max(0, T.Hits));
    Coh = std::clamp(Coh, 0, T.Coh);
    T.Hits -= Hits;
    Coh = static_cast<int32_t>(std::nearbyint(Coh * Mult / 100.0));
    T.Coh = std::max(0, T.Coh - Coh);
    Totals.Hits += Hits;
    MenLost += static_cast<int64_t>(T.MenPerHit) * Hits;
    Morale[static_cast<size_t>(T.Side)] += T.VP;
    while (Morale[static_cast<size_t>(T.Side)] >= 100) Morale[static_cast<size_t>(T.Side)] -= 100;
    if (!T.Routed && T.Hits <= T.MaxHits / 2) {
      const int32_t L = LevelPerc(T, 10 * ChartTQ);
      if (L < 100 && L < Dice(100)) {
        T.Routed = true;
        ++Totals.Routs;
      }
    }
  }
  void Destroyed(TPlainElement& X, size_t Index, int32_t XP, TPlainElement& Winner) {
    X.Gone = true;
    ++Totals.Losses;
    Draw.Set(Index, 0);
    Winner.Experience += XP;
    VPs[static_cast<size_t>(1 - X.Side)] += X.VP;
    TPlainUnit& XU = U[static_cast<size_t>(X.Unit)];
    if (--XU.Alive == 0)
      for (TPlainUnit& Y : U)
        if (Y.Target == X.Unit) Y.Target = -1;
  }
  void Action(size_t I, int32_t Range, int32_t Round) {
    TPlainElement& A = E[I];
    if (Range > 0) ++A.Shots;
    else A.Assaulted = true;
    TPlainUnit& AU = U[static_cast<size_t>(A.Unit)];
    if (AU.Target < 0) AU.Target = PickUnit(A.Side);
    const int32_t TU = AU.Target;
    const int32_t DI = TU < 0 ? -1 : PickElement(U[static_cast<size_t>(TU)]);
    if (DI < 0) {
      Draw.Set(I, Copies(A, Range));
      return;
    }
    TPlainElement& D = E[static_cast<size_t>(DI)];
    const TPlainSide& AS = Sides[static_cast<size_t>(A.Side)];
    const TPlainSide& DS = Sides[static_cast<size_t>(D.Side)];
    const bool Fire = Range > 0;
    A.Coh = std::max(0, A.Coh - 2);
    const int32_t R = std::min(Range, 7);
    double H = 0, CC = 0;
    if (Fire) {
      bool Ammo = true;
      if (A.AmmoUse <= A.Ammo) A.Ammo -= A.AmmoUse;
      else Ammo = false;
      double F = A.Fire[static_cast<size_t>(R)];
      F = Round2(F * A.FireChart / 100.0);
      F = Round2(F * 100 / 100.0);  // the leaders' fire bonus: neutral, the line stacks have none
      F = Round2(F * ((static_cast<int64_t>(TQNow(A)) - 5) * 5 + 100) / 100.0);
      F = Round2(F * Efficiency(A, Range, 10 * A.TQChart) / 100.0);
      if (!A.Supplied) F = Round2(F * (100 - A.SupPen) / 100.0);
      if (!Ammo) F = Round2(F * 50 / 100.0);
      if (AS.SupplyBonus) F = Round2(F * 110 / 100.0);
      F = Round2(F * HitsFactor(A) / 100.0);
      if (D.Routed) F = Round2(F * 115 / 100.0);
      const double P = D.Prot + D.ProtChart + DS.EntrProt;
      long double X = static_cast<long double>(cbtHitCoef) * F / 100;
      X = AS.Own[static_cast<size_t>(Round)] * X / 100;
      const double XD = static_cast<double>(DS.Opp[static_cast<size_t>(Round)] * X / 100);
      const int32_t K = CompoundPercent(cbtProtCoef, static_cast<int32_t>(std::nearbyint(P)));
      H = std::max<double>(cbtMinToHit, std::nearbyint(K * XD / 100.0));
    } else {
      bool Charge = false;
      if (A.Charger) Charge = Dice(20) <= TQNow(A);
      double T = Round2(TQNow(A) + A.TQChart);
      if (!A.Supplied) T = Round2(T * (100 - A.SupPen) / 100.0);
      double V = A.AsltOwn + DS.EntrPenalty;
      V = Round2(V * Efficiency(A, 0, 10 * A.TQChart) / 100.0);
      V = Round2(V * HitsFactor(A) / 100.0);
      double Q = Round2(TQNow(D) + D.TQChart);
      if (!D.Supplied) Q = Round2(Q * (100 - D.SupPen) / 100.0);
      double WV = D.AsltRecv;
      WV = Round2(WV * Efficiency(D, 0, 10 * D.TQChart) / 100.0);
      WV = Round2(WV * HitsFactor(D) / 100.0);
      if (Dice(10) <= T) {
        const int32_t Own = AS.Own[static_cast<size_t>(Round)], Opp = DS.Opp[static_cast<size_t>(Round)];
        H = ((cbtAsltCoef * (T * V)) / 100 * Own) / 100 * Opp / 100;
        H = T < Q ? std::max<double>(cbtMinToHit, Round2(H * 66 / 100)) : std::max<double>(cbtMinToHit, H);
        const int32_t DOwn = DS.Own[static_cast<size_t>(Round)], AOpp = AS.Opp[static_cast<size_t>(Round)];
        CC = ((cbtAsltCoef * (Q * WV)) / 100 * DOwn) / 100 * AOpp / 100;
        CC = Q < T ? std::max<double>(cbtMinToHit, Round2(CC * 66 / 100)) : std::max<double>(cbtMinToHit, CC);
      }
      A.Marked = Charge;
    }
    if (H > 0 && Dice(100) <= H) Hit(A, D, Fire, Range, H, !Fire && A.Marked ? 150 : 100, D.TQChart + std::min(DS.EntrProt, 4));
    if (CC > 0) {
      D.Coh = std::max(0, D.Coh - 1);
      if (Dice(100) <= CC) Hit(D, A, false, Range, CC, 100, A.TQChart);
    }
    const int32_t AXP = RandomRound(A.Power);
    const int32_t DXP = RandomRound(D.Power);
    if (A.Hits <= 0 && !A.Gone) Destroyed(A, I, AXP, D);
    if (D.Hits <= 0 && !D.Gone) Destroyed(D, static_cast<size_t>(DI), DXP, A);
    if (!A.Gone) Draw.Set(I, Copies(A, Range));
    if (!D.Gone) Draw.Set(static_cast<size_t>(DI), Copies(D, Range));
  }

  std::vector<TPlainElement> Fresh, E;
  std::vector<TPlainUnit> FreshUnits, U;
  std::array<TPlainSide, 2> Sides;
  std::vector<int32_t> UnitWeights;
  TPlainDraw Draw;
  int32_t MaxRange = 99, RangeMod = 0;
  int64_t MenLost = 0;
  std::array<int64_t, 2> Morale{}, VPs{};
};

// The engine's totals of the day from the two factions' summaries.
TPlainTotals EngineTotals(TFaction& A, TFaction& B) {
  TPlainTotals T;
  for (TFaction* F : {&A, &B}) {
    const TBattleSummary& S = F->BattleSummary;
    T.Hits += static_cast<int64_t>(S.FireHitsDone) + S.AssaultHitsDone;
    T.Routs += S.RoutedOwn;
    for (const auto& L : S.FireLosses) T.Losses += L.second;
    for (const auto& L : S.AssaultLosses) T.Losses += L.second;
  }
  return T;
}

// A digest of the battle log's text from byte From of the file on (its lines without their
// time of day), read as a regular file of at most 1 GB.
uint64_t LogDigest(const std::filesystem::path& File, uintmax_t From) {
  std::error_code Ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(File, Ec))) return 0;
  const uintmax_t Size = std::filesystem::file_size(File, Ec);
  if (Ec || Size < From || Size - From > (1ull << 30)) return 0;
  std::ifstream In(File, std::ios::binary);
  In.seekg(static_cast<std::streamoff>(From));
  uint64_t H = 1469598103934665603ull;
  std::string Line;
  while (std::getline(In, Line))
    for (size_t I = std::min<size_t>(8, Line.size()); I < Line.size(); ++I)
      H = (H ^ static_cast<unsigned char>(Line[I])) * 1099511628211ull;
  return H;
}

uintmax_t LogSize(const std::filesystem::path& File) {
  std::error_code Ec;
  const uintmax_t Size = std::filesystem::file_size(File, Ec);
  return Ec ? 0 : Size;
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 7);
  const int Only = bench::OnlyFromArgs(argc, argv);
  const char* ActionArg = bench::ArgValue(argc, argv, "--action");
  const std::string Action = ActionArg ? ActionArg : "";
  bench::TScratch Scratch("battleday");
  std::string Error;
  TGameSim* World = MakeBigWorld(Scratch.Folder(), Error);
  if (!World) {
    std::fprintf(stderr, "%s\n", Error.c_str());
    return 1;
  }
  TGameSim& G = *World;
  SetLogFileName(BattleLogChannel, Scratch.Folder() + "\\battle.txt");
  const std::filesystem::path LogFile = Scratch.Path() / "battle.txt";
  // The battle log's lines written in blocks, as a host set to batch them writes them.
  LogBatch = 1000;
  // Every faction at war with every other.
  const int32_t NF = G.Factions->Count();
  for (int32_t A = 0; A < NF; ++A)
    for (int32_t B = A + 1; B < NF; ++B)
      G.Relations.SetValueByKeys(-50, G.Factions->Get(A)->UID, G.Factions->Get(B)->UID);
  for (int32_t A = 0; A < NF; ++A) G.Factions->Get(A)->UpdateRelationLists();
  if (!G.Factions->Get(0)->IsEnemy(G.Factions->Get(1))) {
    std::fprintf(stderr, "the factions are not at war\n");
    return 1;
  }
  const std::vector<int32_t> Land = BigWorldLand();
  const std::vector<int32_t> Defs = BigWorldLineDefs();
  if (Land.size() < static_cast<size_t>(FrontRegions) || Defs.empty()) {
    std::fprintf(stderr, "too little land or no line unit\n");
    return 1;
  }
  std::vector<int32_t> Hits;
  int64_t Sink = 0;
  std::vector<TPlaced> Placed;

  std::vector<int32_t> Front;
  for (int32_t I = 0; I < FrontRegions; ++I) Front.push_back(Land[static_cast<size_t>(I) * Land.size() / FrontRegions]);

  // ---- the front ----
  if (Only <= 0) {
    int32_t Elements = 0;
    auto PlaceFront = [&] {
      RemoveStacks(Placed);
      Elements = 0;
      for (int32_t I = 0; I < FrontRegions; ++I) {
        TFaction& A = *G.Factions->Get(I % NF);
        TFaction& B = *G.Factions->Get((I + 1) % NF);
        int32_t Made = 0;
        TGroup* GA = PlaceStack(A, Front[static_cast<size_t>(I)], 0, UnitsPerFrontStack, 0, Defs, Made);
        Elements += Made;
        TGroup* GB = PlaceStack(B, Front[static_cast<size_t>(I)], 1, UnitsPerFrontStack, 0, Defs, Made);
        Elements += Made;
        Placed.push_back({&A, GA->UID});
        Placed.push_back({&B, GB->UID});
      }
      G.CalcRegionCommons(16);
      RandSeed = DaySeed;
    };
    TCountingEngine Engine(G);
    int32_t Battles = 0;
    int64_t Known = 0, Actions = 0;
    bench::TComparison C;
    std::vector<double> CpuRatios;
    auto Fight = [&] {
      Engine.Actions = 0;
      Battles = 0;
      std::vector<TFaction*> In;
      for (int32_t Region : Front) {
        if (!G.RegionCmns->HasHostileGroups(Region, false)) continue;
        if (Engine.CheckBattles(Region, 1, In) && !In.empty()) ++Battles;
      }
      return Engine.Actions;
    };
    PlaceFront();
    Known = Fight();
    std::printf("front: digest of the day's books %016llx\n", static_cast<unsigned long long>(BooksDigest(G)));
    for (int R = 0; R < Rounds; ++R) {
      const TSide S = Round(R % 2 == 0, Known, PlaceFront, Fight, [] {},
                            [&](int64_t N) { Sink += PlainLoop(Elements, N, Hits); });
      Known = S.DayActions;
      Actions += S.DayActions;
      Add(C, S, CpuRatios);
    }
    Actions /= Rounds;
    RemoveStacks(Placed);
    const double Cpu = C.MedianCpu(true);
    std::printf("front: %d regions with two hostile stacks, %d elements, %d battles, %lld actions a day (mean)\n",
                FrontRegions, Elements, Battles, static_cast<long long>(Actions));
    std::printf("  %.0f battles per second of CPU, %.0f ns of CPU per action (the plain loop %.1f ns)\n",
                Battles / (Cpu / 1e3), Cpu * 1e6 / static_cast<double>(std::max<int64_t>(1, Actions)),
                C.MedianCpu(false) * 1e6 / static_cast<double>(std::max<int64_t>(1, Actions)));
    bench::Print("front day / plain loop", "day", "plain", C, true);
    PrintCpuRatios(CpuRatios);
  }

  // ---- single regions, every element committed ----
  if (Only >= 0) {
    // Every stack engages on the day (no commitment roll), as in the battle tests; the region
    // and the two factions of the first front region whose stacks come to blows.
    DelayedCommit = 0;
    int32_t Region = -1;
    TFaction* PA = nullptr;
    TFaction* PB = nullptr;
    for (int32_t I = 0; I < FrontRegions && Region < 0; ++I) {
      RemoveStacks(Placed);
      TFaction& A = *G.Factions->Get(I % NF);
      TFaction& B = *G.Factions->Get((I + 1) % NF);
      int32_t Made = 0;
      Placed.push_back({&A, PlaceStack(A, Front[static_cast<size_t>(I)], 0, UnitsPerFrontStack, 0, Defs, Made)->UID});
      Placed.push_back({&B, PlaceStack(B, Front[static_cast<size_t>(I)], 1, UnitsPerFrontStack, 0, Defs, Made)->UID});
      G.CalcRegionCommons(16);
      RandSeed = DaySeed;
      TStandInEngine Trial(G);
      std::vector<TFaction*> In;
      Trial.CheckBattles(Front[static_cast<size_t>(I)], 1, In);
      if (Trial.Actions > 0) {
        Region = Front[static_cast<size_t>(I)];
        PA = &A;
        PB = &B;
      }
    }
    RemoveStacks(Placed);
    if (Region < 0) {
      std::fprintf(stderr, "no front region comes to blows\n");
      return 1;
    }
    TFaction& A = *PA;
    TFaction& B = *PB;
    for (int32_t T = 0; T < TerrainDefs->TerrainCount; ++T)
      if (TTerrainDef* D = TerrainDefs->Get(T))
        for (int32_t W = 0; W < WeatherCount; ++W) {
          D->Combat_Units_Quota[W] = 1000000;
          D->Support_Units_Quota[W] = 1000000;
        }
    // Each size with the stand-in action, then with the engine's own exchanges.
    auto Sweep = [&](auto Tag, const char* Kind, const char* Aim) {
      using TEngine = typename decltype(Tag)::type;
      constexpr bool Exchanges = std::is_same_v<TEngine, TCountingEngine>;
      if (!Action.empty() && Action != Kind) return;
      std::vector<double> PerAction, PlainPerAction;
      for (int32_t N : {50, 500, 5000}) {
        if (Only > 0 && Only != N) continue;
        int32_t Engaged = 0, Committed = 0;
        auto PlaceRegion = [&] {
          RemoveStacks(Placed);
          int32_t Made = 0;
          Placed.push_back({&A, PlaceStack(A, Region, 0, 0, N / 2, Defs, Made)->UID});
          Engaged = Made;
          Placed.push_back({&B, PlaceStack(B, Region, 1, 0, N - N / 2, Defs, Made)->UID});
          Engaged += Made;
          G.CalcRegionCommons(16);
          RandSeed = DaySeed;
        };
        TEngine Engine(G);
        bench::TComparison C;
        std::vector<double> CpuRatios;
        auto Fight = [&] {
          Engine.Actions = 0;
          std::vector<TFaction*> In;
          Engine.CheckBattles(Region, 1, In);
          return Engine.Actions;
        };
        PlaceRegion();
        FlushChannel(BattleLogChannel);
        const uintmax_t LogFrom = LogSize(LogFile);
        const int64_t Actions = Fight();
        FlushChannel(BattleLogChannel);
        Committed = static_cast<int32_t>(Engine.Committed);
        std::printf("%s %d: digest of the day's books %016llx, of its battle log %016llx\n", Kind, N,
                    static_cast<unsigned long long>(BooksDigest(G)),
                    static_cast<unsigned long long>(LogDigest(LogFile, LogFrom)));
        // The plain program of the same exchanges, loaded from a freshly placed field.
        TPlainExchanges Plain;
        int64_t PlainPerDay = Actions;
        if constexpr (Exchanges) {
          const TPlainTotals Day = EngineTotals(A, B);
          PlaceRegion();
          TGroup* GA = A.GetGroupByUID(Placed[0].UID, true);
          TGroup* GB = B.GetGroupByUID(Placed[1].UID, true);
          const TRegionDefs* Defs = GetRegionDefs();
          const TTerrainDef* Terrain = Defs ? Defs->GetTerrainDef(Region) : nullptr;
          if (!GA || !GB) {
            std::fprintf(stderr, "the placed stacks are gone\n");
            std::exit(1);
          }
          Plain.Load(G, *GA, *GB, Terrain, Engine.Weather());
          Plain.Reset();
          const int64_t PlainActions = Plain.Day();
          PlainPerDay = PlainActions;
          std::printf("%s %d: the day's totals, engine: %lld actions, %lld hits, %lld routs, %lld elements lost; "
                      "plain exchanges: %lld actions, %lld hits, %lld routs, %lld elements lost\n",
                      Kind, N, static_cast<long long>(Actions), static_cast<long long>(Day.Hits),
                      static_cast<long long>(Day.Routs), static_cast<long long>(Day.Losses),
                      static_cast<long long>(PlainActions), static_cast<long long>(Plain.Totals.Hits),
                      static_cast<long long>(Plain.Totals.Routs), static_cast<long long>(Plain.Totals.Losses));
        }
        bench::TComparison Trivial;
        std::vector<double> TrivialCpu;
        for (int R = 0; R < Rounds; ++R) {
          if constexpr (Exchanges) {
            TSide S = Round(R % 2 == 0, Actions, PlaceRegion, Fight, [&] { Plain.Reset(); },
                            [&](int64_t& K) { K = Plain.Day(); });
            Add(C, S, CpuRatios);
            // The old reference beside it: the trivial loop of as many actions as the day's.
            S.PlainActions = S.DayActions;
            S.Plain = bench::Time([&] { Sink += PlainLoop(Committed, S.DayActions, Hits); });
            Add(Trivial, S, TrivialCpu);
          } else {
            const TSide S = Round(R % 2 == 0, Actions, PlaceRegion, Fight, [] {},
                                  [&](int64_t K) { Sink += PlainLoop(Committed, K, Hits); });
            Add(C, S, CpuRatios);
          }
        }
        const double Ns = C.MedianCpu(true) * 1e6 / static_cast<double>(std::max<int64_t>(1, Actions));
        PerAction.push_back(Ns);
        PlainPerAction.push_back(C.MedianCpu(false) * 1e6 / static_cast<double>(std::max<int64_t>(1, PlainPerDay)));
        std::printf("%s: region of %d engaged elements, %d committed: %lld actions a day, %.1f ns of CPU per "
                    "element-action (the plain loop %.1f ns), %.3f ms of CPU a day\n",
                    Kind, Engaged, Committed, static_cast<long long>(Actions), Ns,
                    PlainPerAction.back(),
                    C.MedianCpu(true));
        bench::Print(std::string(Kind) + " day of " + std::to_string(N) + " / plain (aim " + Aim + ")", "day",
                     "plain", C, true);
        PrintCpuRatios(CpuRatios);
        if constexpr (Exchanges) {
          bench::Print(std::string(Kind) + " day of " + std::to_string(N) + " / trivial loop (the old reference)",
                       "day", "trivial", Trivial, true);
          PrintCpuRatios(TrivialCpu);
          // One day more with the default batch of one line: every line its own write.
          PlaceRegion();
          LogBatch = 1;
          const bench::TTiming One = bench::Time([&] { Fight(); });
          LogBatch = 1000;
          std::printf("%s %d: the day with LogBatch 1 (each battle-log line written alone): %.1f ns of CPU per "
                      "action, %.3f ms of CPU, %.3f ms a day\n",
                      Kind, N, One.Cpu * 1e6 / static_cast<double>(std::max<int64_t>(1, Actions)), One.Cpu, One.Wall);
        }
        RemoveStacks(Placed);
      }
      if (PerAction.size() == 3)
        std::printf("%s: CPU per element-action at 5,000 over 50: %.2f, over 500: %.2f (flat: 1)\n", Kind,
                    PerAction[2] / PerAction[0], PerAction[2] / PerAction[1]);
      // The growth every program of the same work pays (the memory hierarchy), for comparison.
      if (PlainPerAction.size() == 3)
        std::printf("%s: the plain side's CPU per element-action at 5,000 over 50: %.2f, over 500: %.2f\n", Kind,
                    PlainPerAction[2] / PlainPerAction[0], PlainPerAction[2] / PlainPerAction[1]);
    };
    Sweep(std::type_identity<TStandInEngine>(), "stand-in", "3");
    Sweep(std::type_identity<TCountingEngine>(), "exchanges", "25");
  }
  if (Sink == 42) std::printf("\n");
  Application.RunProgramEndSteps();
  return 0;
}
