// The figures the computer player reads before it plans a faction's turn: the faction's AI
// theaters (copies of the map's theaters, widened and loaded with own and opposing power,
// ratios, element counts and region values), the power and local force ratio of every region
// view, and the land ratios of the mid areas where it holds cities.
#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "factions/UFactionTheaters.h"
#include "forces/UGroup.h"
#include "forces/UPowerMemo.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

constexpr int32_t AILog = 3;        // the AI's log channel
constexpr int32_t TheaterTimer = 6;  // profiler slot of the set-up
constexpr int32_t WidenSteps = 3;    // widening of the theaters and radius of the local ratio
constexpr double LandFactor = 100 / 100.0, NavalFactor = 100 / 100.0;
constexpr double MinRatio = 20 / 100.0, MaxRatio = 500 / 100.0;
constexpr double LowAggro = 75 / 100.0, HighAggro = 125 / 100.0;
constexpr double TheaterBound = 300 / 100.0;  // a region's ratio within this factor of its theater's
constexpr int32_t ShoreThreatPercent = 300;
constexpr double LocalFloorDivisor = 30;

// Fixed units count by the magnitude of their fixation: "weighted" power; "free" power counts
// them nothing.
int32_t OwnPower(const TRegionCmns& C, const TIntList& R, int32_t Faction, int32_t Domain, bool Weighted) {
  return Weighted ? C.GetUnitsPowerInRegions(R, Faction, Domain, 100, 75, 50, 25, 10)
                  : C.GetUnitsPowerInRegions(R, Faction, Domain, 0, 0, 0, 0, 0);
}
int32_t EnemyPower(const TRegionCmns& C, const TIntList& R, int32_t Faction, int32_t Domain) {
  return C.GetEnemyUnitsPowerInRegions(R, Faction, Domain, 100, 75, 50, 25, 10);
}

// The power sums of one region as the theaters read them, by domain (land, naval): the
// faction's own units free (fixed ones count nothing) and weighted by their fixation, and the
// units of its enemies weighted. A unit's power is worked out element by element, and the
// widened theaters overlap and repeat their core regions: each region is summed once per
// set-up and every theater adds up these sums, which gives the same totals as the walks over
// the regions' groups.
struct TRegionPowers {
  int32_t OwnFree[2] = {0, 0}, OwnWeighted[2] = {0, 0}, Enemy[2] = {0, 0};
};

int32_t FixWeighted(const TUnit& U, int32_t P) {
  if (!U.IsFixed()) return P;
  switch (std::abs(U.FixType)) {
    case 1: return P * 100 / 100;
    case 2: return P * 75 / 100;
    case 3: return P * 50 / 100;
    case 4: return P * 25 / 100;
    default: return P * 10 / 100;
  }
}

class TPowerTable {
public:
  // EnemyOf(F): whether the stacks of faction F are enemies of Faction.
  TPowerTable(const TRegionCmns& C, int32_t Faction, const std::function<bool(const TFaction*)>& EnemyOf)
      : FC(C), FFaction(Faction), FEnemyOf(EnemyOf), FDone(static_cast<size_t>(std::max(0, C.Count())), 0),
        FPowers(FDone.size()) {}
  const TRegionPowers& Of(int32_t R) {
    static const TRegionPowers None;
    if (R < 0 || static_cast<size_t>(R) >= FDone.size()) return None;
    const size_t At = static_cast<size_t>(R);
    if (!FDone[At]) {
      FDone[At] = 1;
      TRegionPowers& P = FPowers[At];
      const TRegionCmn* RC = FC.Get(R);
      if (!RC) return P;
      for (TGroup* G : RC->Groups) {
        const bool Own = G->FactionUID == FFaction;
        const bool Enemy = G->Faction && FEnemyOf(G->Faction);
        if (!Own && !Enemy) continue;
        // The units of one stack share the walk of its abilities, as in the stack's own power.
        TPowerMemo Memo;
        for (const auto& U : *G) {
          const int32_t Kind = U->GetKind();
          if (Kind != 0 && Kind != 2) continue;
          const size_t D = Kind == 0 ? 0 : 1;
          const int32_t Power = U->GetPower(Memo);
          const int32_t Weighted = FixWeighted(*U, Power);
          if (Own) {
            P.OwnFree[D] += U->IsFixed() ? 0 : Power;
            P.OwnWeighted[D] += Weighted;
          }
          if (Enemy) P.Enemy[D] += Weighted;
        }
      }
    }
    return FPowers[At];
  }
  // The theater's figures over all its regions, in one walk of them.
  void SumAll(const std::vector<int32_t>& Regions, TArea& T) {
    int32_t OwnLand = 0, OppLand = 0, OwnNav = 0, OppNav = 0;
    for (const int32_t R : Regions) {
      const TRegionPowers& P = Of(R);
      OwnLand += P.OwnFree[0];
      OppLand += P.Enemy[0];
      OwnNav += P.OwnFree[1];
      OppNav += P.Enemy[1];
    }
    T.OwnPowLand = OwnLand;
    T.OppPowLand = OppLand;
    T.OwnPowNav = OwnNav;
    T.OppPowNav = OppNav;
  }
  // The theater's figures over its core regions, in one walk of them.
  void SumCore(const std::vector<int32_t>& Regions, TArea& T) {
    int32_t OwnLand = 0, FreeLand = 0, OppLand = 0, OwnNav = 0, OppNav = 0;
    for (const int32_t R : Regions) {
      const TRegionPowers& P = Of(R);
      OwnLand += P.OwnWeighted[0];
      FreeLand += P.OwnFree[0];
      OppLand += P.Enemy[0];
      OwnNav += P.OwnWeighted[1];
      OppNav += P.Enemy[1];
    }
    T.CoreOwnPowLand = OwnLand;
    T.CoreFreePowLand = FreeLand;
    T.CoreOppPowLand = OppLand;
    T.CoreOwnPowNav = OwnNav;
    T.CoreOppPowNav = OppNav;
  }

private:
  const TRegionCmns& FC;
  int32_t FFaction;
  const std::function<bool(const TFaction*)>& FEnemyOf;
  std::vector<char> FDone;
  std::vector<TRegionPowers> FPowers;
};

// The regions of a list's lines, read once for the sums that walk them.
void ReadRegions(const TIntList& L, std::vector<int32_t>& Into) {
  Into.resize(static_cast<size_t>(L.Count()));
  for (int32_t I = 0; I < L.Count(); ++I) Into[static_cast<size_t>(I)] = L.GetInt(I);
}

std::string Fixed2(double V) {
  char B[32];
  std::snprintf(B, sizeof B, "%.2f", V);
  return B;
}

double Bound(double V) { return std::min(std::max(V, MinRatio), MaxRatio); }

double AggroFactor() {
  if (AIAgressivity == 0) return LowAggro;
  if (AIAgressivity == 2) return HighAggro;
  return 1.0;
}

bool Blocked(const TRegionCmns& C, int32_t Region, int32_t State) {
  return Region >= 0 && Region < C.Count() && C.Get(Region)->BlockState == State;
}

}  // namespace

// Region numbers spread wider than this are not put in tables (no map comes near).
constexpr int64_t MaxTableSpan = int64_t{1} << 22;

bool TTheaterIndex::Current(const TAreas& Theaters) const {
  if (!FValid || FStamps.size() != static_cast<size_t>(Theaters.Count())) return false;
  // The sizes match, so every place is within the list: its items are walked as they stand
  // instead of through the checked look-up by place (most steps ask this for each region).
  size_t I = 0;
  for (const auto& T : Theaters) {
    const TStamp& S = FStamps[I++];
    if (S.Theater != T.get() || S.Regions != T->Count() || S.Core != T->CoreRegions.Count()) return false;
  }
  return true;
}

void TTheaterIndex::Refresh(const TAreas& Theaters) {
  if (!Current(Theaters)) Build(Theaters);
}

void TTheaterIndex::Build(const TAreas& Theaters) { Build(Theaters, {}, {}, {}); }

void TTheaterIndex::Build(const TAreas& Theaters, const std::vector<std::vector<int32_t>>& Regions,
                          const std::vector<char>& Known, const std::vector<std::vector<int32_t>>& Cores) {
  FStamps.clear();
  std::vector<std::vector<int32_t>> All, Core;
  int64_t Low = 0, High = -1;
  auto Read = [&](const TIntList& L, std::vector<int32_t>& Into) {
    Into.resize(static_cast<size_t>(L.Count()));
    for (int32_t I = 0; I < L.Count(); ++I) {
      const int32_t R = L.GetInt(I);
      Into[static_cast<size_t>(I)] = R;
      Low = std::min<int64_t>(Low, R);
      High = std::max<int64_t>(High, R);
    }
  };
  for (int32_t P = 0; P < Theaters.Count(); ++P) {
    TArea* T = Theaters.Get(P);
    FStamps.push_back({T, T->Count(), T->CoreRegions.Count()});
    All.emplace_back();
    Core.emplace_back();
    const size_t At = static_cast<size_t>(P);
    if (At < Known.size() && Known[At] && At < Regions.size()) {
      All.back() = Regions[At];
      for (const int32_t R : All.back()) {
        Low = std::min<int64_t>(Low, R);
        High = std::max<int64_t>(High, R);
      }
    } else {
      Read(*T, All.back());
    }
    if (At < Cores.size()) {
      Core.back() = Cores[At];
      for (const int32_t R : Core.back()) {
        Low = std::min<int64_t>(Low, R);
        High = std::max<int64_t>(High, R);
      }
    } else {
      Read(T->CoreRegions, Core.back());
    }
  }
  FValid = true;
  FWalk = High - Low >= MaxTableSpan;
  FCoreOf.clear();
  FHolds.clear();
  FCore.clear();
  // The lines as read: the steps that walk a theater's regions in order read them from here.
  FLines = std::move(All);
  FCoreLines = std::move(Core);
  if (FWalk) {
    FLow = 0;
    FHigh = -1;
    FWords = 0;
    return;
  }
  FLow = static_cast<int32_t>(Low);
  FHigh = static_cast<int32_t>(High);
  const size_t Span = static_cast<size_t>(High - Low + 1);
  FWords = (Span + 63) / 64;
  FCoreOf.assign(Span, 0);
  FHolds.assign(FWords * FStamps.size(), 0);
  FCore.assign(FWords * FStamps.size(), 0);
  for (size_t P = 0; P < FStamps.size(); ++P) {
    for (const int32_t R : FLines[P]) FHolds[P * FWords + Slot(R) / 64] |= uint64_t{1} << (Slot(R) % 64);
    for (const int32_t R : FCoreLines[P]) {
      FCore[P * FWords + Slot(R) / 64] |= uint64_t{1} << (Slot(R) % 64);
      if (FCoreOf[Slot(R)] == 0) FCoreOf[Slot(R)] = static_cast<int32_t>(P) + 1;
    }
  }
}

bool TTheaterIndex::Overlap(int32_t A, int32_t B) const {
  const int32_t N = static_cast<int32_t>(FStamps.size());
  if (A < 0 || B < 0 || A >= N || B >= N) return false;
  if (FWalk) {
    const TArea& T = *FStamps[static_cast<size_t>(A)].Theater;
    const TArea& O = *FStamps[static_cast<size_t>(B)].Theater;
    for (int32_t I = 0; I < O.Count(); ++I)
      if (T.HasRegion(O.GetInt(I))) return true;
    return false;
  }
  const uint64_t* RA = FHolds.data() + static_cast<size_t>(A) * FWords;
  const uint64_t* RB = FHolds.data() + static_cast<size_t>(B) * FWords;
  for (size_t W = 0; W < FWords; ++W)
    if (RA[W] & RB[W]) return true;
  return false;
}

TArea* TTheaterIndex::CoreTheater(int32_t Region) const {
  if (FWalk) {
    for (const TStamp& S : FStamps)
      if (S.Theater->IsCoreRegion(Region)) return S.Theater;
    return nullptr;
  }
  if (!InTable(Region)) return nullptr;
  const int32_t P = FCoreOf[Slot(Region)];
  return P > 0 ? FStamps[static_cast<size_t>(P - 1)].Theater : nullptr;
}

const std::vector<int32_t>* TTheaterIndex::Lines(int32_t Position, bool Core) const {
  if (!FValid || Position < 0 || static_cast<size_t>(Position) >= FStamps.size()) return nullptr;
  return &(Core ? FCoreLines : FLines)[static_cast<size_t>(Position)];
}

int32_t TTheaterIndex::PositionOf(const TArea& T) const {
  for (size_t I = 0; I < FStamps.size(); ++I)
    if (FStamps[I].Theater == &T) return static_cast<int32_t>(I);
  return -1;
}

bool TTheaterIndex::WalkBit(const std::vector<uint64_t>& Rows, int32_t Position, int32_t Region) const {
  if (Position < 0 || static_cast<size_t>(Position) >= FStamps.size()) return false;
  const TArea& T = *FStamps[static_cast<size_t>(Position)].Theater;
  return &Rows == &FCore ? T.IsCoreRegion(Region) : T.HasRegion(Region);
}

namespace {

// A key that orders regions as their decimal texts compare: the digits, padded with zeros on
// the right to ten places, then the number of digits (a text before the longer ones it starts).
constexpr uint64_t TextKeyPad[11] = {1, 1000000000, 100000000, 10000000, 1000000, 100000,
                                     10000, 1000, 100, 10, 1};
uint64_t TextKey(int32_t Region) {
  const uint64_t V = static_cast<uint64_t>(Region);
  uint64_t Digits = 1;
  for (uint64_t Limit = 10; Digits < 10 && V >= Limit; Limit *= 10) ++Digits;
  return V * TextKeyPad[Digits] * 16 + Digits;
}
int32_t RegionOfKey(uint64_t Key) { return static_cast<int32_t>((Key / 16) / TextKeyPad[Key % 16]); }

// The region a line names in AddInt's form (digits without a leading zero), below Count.
bool PlainRegion(const std::string& S, int32_t Count, int32_t& Region) {
  if (S.empty() || S.size() > 10 || (S[0] == '0' && S.size() > 1)) return false;
  int64_t V = 0;
  for (const char C : S) {
    if (C < '0' || C > '9') return false;
    V = V * 10 + (C - '0');
  }
  if (V >= Count) return false;
  Region = static_cast<int32_t>(V);
  return true;
}

}  // namespace

TLinkTable::TLinkTable(const TMap& Map)
    : Count(std::max(0, Map.Count())), Start(static_cast<size_t>(Count) + 1, 0), LeavesMap(static_cast<size_t>(Count), 0) {
  for (int32_t U = 0; U < Count; ++U) {
    Start[static_cast<size_t>(U)] = static_cast<int32_t>(To.size());
    if (const TRegionDef* D = Map.Get(U))
      for (const auto& L : D->Links) {
        if (L->RegionUID >= 0 && L->RegionUID < Count)
          To.push_back(L->RegionUID);
        else
          LeavesMap[static_cast<size_t>(U)] = 1;
      }
  }
  Start[static_cast<size_t>(Count)] = static_cast<int32_t>(To.size());
}

TTheaterWidener::TTheaterWidener(const TLinkTable& Links)
    : FLinks(Links), FCount(Links.Count), FSeen(static_cast<size_t>(FCount), 0) {}

bool TTheaterWidener::Read(const TIntList& List) {
  if (++FStamp == 0) {
    std::fill(FSeen.begin(), FSeen.end(), 0);
    FStamp = 1;
  }
  FLines.clear();
  for (int32_t I = 0; I < List.Count(); ++I) {
    int32_t R = 0;
    if (!PlainRegion(List.Strings(I), FCount, R) || Seen(R)) return false;
    See(R);
    FLines.push_back(R);
  }
  return true;
}

bool TTheaterWidener::Widen(int32_t Steps, const std::vector<char>& Excluded, std::vector<int32_t>& Into) {
  Into.assign(FLines.begin(), FLines.end());
  // The lines are seen already: each step walks the links of the regions the last one added.
  FFrontier.assign(FLines.begin(), FLines.end());
  for (int32_t S = 0; S < Steps && !FFrontier.empty(); ++S) {
    FNext.clear();
    for (const int32_t U : FFrontier) {
      if (FLinks.LeavesMap[static_cast<size_t>(U)]) return false;
      for (int32_t K = FLinks.Start[static_cast<size_t>(U)]; K < FLinks.Start[static_cast<size_t>(U) + 1]; ++K) {
        const int32_t N = FLinks.To[static_cast<size_t>(K)];
        if ((static_cast<size_t>(N) < Excluded.size() && Excluded[static_cast<size_t>(N)]) || Seen(N)) continue;
        See(N);
        FNext.push_back(N);
      }
    }
    Into.insert(Into.end(), FNext.begin(), FNext.end());
    FFrontier.swap(FNext);
  }
  FKeys.resize(Into.size());
  for (size_t I = 0; I < Into.size(); ++I) FKeys[I] = TextKey(Into[I]);
  std::sort(FKeys.begin(), FKeys.end());
  for (size_t I = 0; I < Into.size(); ++I) Into[I] = RegionOfKey(FKeys[I]);
  return true;
}

TTheaterIndex& TFaction::TheaterIndex() const {
  if (!FTheaterIndex) FTheaterIndex = std::make_unique<TTheaterIndex>();
  FTheaterIndex->Refresh(AITheaters);
  return *FTheaterIndex;
}

void TFaction::TheatersChanged() {
  if (FTheaterIndex) FTheaterIndex->Invalidate();
}

TArea* TFaction::GetTheaterOfRegion(int32_t RegionUID) const { return TheaterIndex().CoreTheater(RegionUID); }

bool TFaction::TheaterHasRegion(const TArea& Theater, int32_t RegionUID) const {
  const TTheaterIndex& I = TheaterIndex();
  const int32_t P = I.PositionOf(Theater);
  return P >= 0 ? I.Holds(P, RegionUID) : Theater.HasRegion(RegionUID);
}

bool TFaction::TheaterHasCoreRegion(const TArea& Theater, int32_t RegionUID) const {
  const TTheaterIndex& I = TheaterIndex();
  const int32_t P = I.PositionOf(Theater);
  return P >= 0 ? I.HoldsInCore(P, RegionUID) : Theater.IsCoreRegion(RegionUID);
}

void TFaction::CalcMidAreaList() {
  MidAreas.Clear();
  TWorld* W = GetWorld();
  if (!Areas || !W || !W->RegionCmns) return;
  TIntList Cities;
  for (const auto& A : *Areas) {
    if (A->Hierarchy != 0) continue;
    W->RegionCmns->GetOwnedCitiesInArea(&Cities, A->UID, UID, true);
    if (Cities.Count() > 0) MidAreas.AddInt(A->UID);
  }
}

void TFaction::CalcMidAreaRatios() {
  CalcMidAreaList();
  TWorld* W = GetWorld();
  if (!Areas || !W || !W->RegionCmns) return;
  const TRegionCmns& C = *W->RegionCmns;
  for (int32_t I = 0; I < MidAreas.Count(); ++I) {
    TArea* A = Areas->Get(MidAreas.GetInt(I));
    if (!A) continue;
    A->OwnPowLand = std::max(1, OwnPower(C, *A, UID, 0, true));
    A->OppPowLand = std::max(1, EnemyPower(C, *A, UID, 0));
    A->LandRatio = Bound(static_cast<double>(A->OwnPowLand) / A->OppPowLand);
  }
}

int32_t TFaction::CountGroupsInRegions(const TIntList& Regions, int32_t Kind) const {
  int32_t N = 0;
  for (const auto& G : Groups)
    if (!G->IsFixedOrStatic(false, 0) && G->GetKind() == Kind && G->IsRegionInList(Regions)) ++N;
  return N;
}

void TFaction::UpdateGroupNames() {
  for (const auto& G : Groups) G->UpdateName();
}

bool TFaction::AIInitTheaters() {
  int32_t Step = 0;
  std::string Text = "?";
  TRegion* RatioView = nullptr;  // the view whose local ratio is being worked out
  // The region whose view's power is being worked out, its text made only for a report.
  int32_t PowerRegion = 0;
  bool InPowerViews = false;
  try {
    StartTimer(TheaterTimer);
    Log({"Entering Faction.AIInitTheaters (_FIT_)"}, sevReport, false, false, AILog);
    TWorld* W = GetWorld();
    const TRegionDefs* Map = GetRegionDefs();
    AITheaters.Clear();
    if (!W || !W->RegionCmns || !Map) return true;
    const TRegionCmns& C = *W->RegionCmns;
    // Which regions of the map have a view from here on (nothing below takes one away), so
    // that the values of the theaters' regions need not look their views up again.
    std::vector<char> Viewed(static_cast<size_t>(std::max(0, Map->Count())), 0);
    for (int32_t I = 0; I < Map->Count(); ++I) Viewed[static_cast<size_t>(I)] = Regions.Fetch(I, true) != nullptr;
    for (const auto& V : Regions) {
      V->AISelfVal = V->AIOwnVal = V->AIThreat = V->AIOwnPower = V->AIOppPower = V->AINeed = 0;
      V->AIOwnHarbor = V->AIOppHarbor = V->AISelfNav = 0;
      V->SetAIPick(0);
      V->AILocalRatio = 1.0;
      V->AILocalThreat = V->AIThreatSpill = V->AIGarrison = V->AINavalSum = V->AILandingValue = 0;
      V->AINavalControl = -1;
    }

    // The map theaters that hold a stack of the faction.
    std::vector<const TArea*> Held;
    for (const auto& G : Groups) {
      const TArea* T = G->GetGrandArea();
      if (T && std::find(Held.begin(), Held.end(), T) == Held.end()) Held.push_back(T);
    }
    auto IsHeld = [&](const TArea* T) { return std::find(Held.begin(), Held.end(), T) != Held.end(); };
    const int32_t Kind = GetFactionKind();
    for (int32_t I = 0; Theaters && I < Theaters->Count(); ++I) {
      const TArea* T = Theaters->Get(I);
      if (!T || C.AllRegionsBlocked(*T)) continue;
      if (!IsHeld(T)) {
        if (Kind >= 2) continue;
        const bool Near = std::any_of(T->NeighbourAreas.begin(), T->NeighbourAreas.end(), IsHeld);
        if (!Near) continue;
      }
      auto Copy = std::make_unique<TArea>();
      // Room for the lines first: the copies would grow line by line.
      Copy->Reserve(static_cast<size_t>(T->Count()));
      Copy->CoreRegions.Reserve(static_cast<size_t>(T->Count()));
      Copy->CopyFrom(*T);
      Copy->CoreRegions.CopyFrom(*T);
      Text = Copy->Name;
      AITheaters.Add(std::move(Copy));
    }

    Step = 15;
    // Each theater is widened on region numbers and its lines written once; a theater whose
    // lines are not plain regions of the map is expanded through its lines. The numbers are
    // kept for the sums below (empty for a theater expanded through its lines).
    const int32_t MapCount = Map->Count();
    const TLinkTable Links(*Map);
    TTheaterWidener Widener(Links);
    std::vector<char> Excluded(static_cast<size_t>(std::max(0, MapCount)), 0);
    std::vector<std::vector<int32_t>> Widened(static_cast<size_t>(AITheaters.Count()));
    std::vector<char> WidenedKnown(Widened.size(), 0);
    // The core regions are the lines the widening reads (both copies of the map theater's): a
    // theater whose lines it read keeps them as its cores' numbers.
    std::vector<std::vector<int32_t>> Cores(Widened.size());
    std::vector<char> CoreKnown(Widened.size(), 0);
    for (int32_t P = 0; P < AITheaters.Count(); ++P) {
      TArea* T = AITheaters.Get(P);
      Text = T->Name;
      std::vector<int32_t>& Into = Widened[static_cast<size_t>(P)];
      bool Done = false;
      if (Widener.Read(*T)) {
        Cores[static_cast<size_t>(P)] = Widener.Lines();
        CoreKnown[static_cast<size_t>(P)] = 1;
        for (const int32_t R : Widener.Lines())
          if (!Blocked(C, R, 0)) Excluded[static_cast<size_t>(R)] = 1;
        Done = Widener.Widen(WidenSteps, Excluded, Into);
        for (const int32_t R : Widener.Lines()) Excluded[static_cast<size_t>(R)] = 0;
      }
      if (Done) {
        std::erase_if(Into, [&](int32_t R) { return Blocked(C, R, 2); });
        T->Clear();
        T->Reserve(Into.size());
        // The decimal texts AddInt writes, converted on the stack.
        for (const int32_t R : Into) {
          char Digits[16];
          T->Add(std::string(Digits, std::to_chars(Digits, Digits + sizeof Digits, R).ptr));
        }
        WidenedKnown[static_cast<size_t>(P)] = 1;
      } else {
        Into.clear();
        TIntList BlockedRegions;
        for (int32_t I = 0; I < T->Count(); ++I)
          if (!Blocked(C, T->GetInt(I), 0)) BlockedRegions.AddInt(T->GetInt(I));
        T->Expand(WidenSteps, false, &BlockedRegions);
        for (int32_t I = T->Count() - 1; I >= 0; --I)
          if (Blocked(C, T->GetInt(I), 2)) T->Delete(I);
      }
      T->RebuildText();
    }

    Step = 20;
    // The theaters' regions are final: the index is made of them once (a widened theater's from
    // its numbers, not read again from its lines) and the overlap of every pair is read from it
    // instead of searching one list region by region for the other.
    // The core regions the widening did not read are read from their lines once, for the index
    // and the sums below.
    for (int32_t P = 0; P < AITheaters.Count(); ++P)
      if (!CoreKnown[static_cast<size_t>(P)]) ReadRegions(AITheaters.Get(P)->CoreRegions, Cores[static_cast<size_t>(P)]);
    if (!FTheaterIndex) FTheaterIndex = std::make_unique<TTheaterIndex>();
    FTheaterIndex->Build(AITheaters, Widened, WidenedKnown, Cores);
    const TTheaterIndex& Index = TheaterIndex();
    for (int32_t A = 0; A < AITheaters.Count(); ++A) {
      TArea& T = *AITheaters.Get(A);
      T.OverlappingAreas.clear();
      for (int32_t B = 0; B < AITheaters.Count(); ++B) {
        TArea* O = AITheaters.Get(B);
        if (O == &T || O->Hierarchy != T.Hierarchy) continue;
        if (Index.Overlap(A, B)) T.OverlappingAreas.push_back(O);
      }
    }

    // Land or water of each region of the map, asked of its terrain once for the passes below
    // (a terrain look-up per region, on objects spread over memory); a region whose terrain the
    // list lacks is asked each time, as each asking reports it.
    std::vector<signed char> LandOf(static_cast<size_t>(MapCount), -1);
    for (int32_t N = 0; TerrainDefs && N < MapCount; ++N)
      if (const TRegionDef* D = Map->Get(N)) {
        const int32_t Terrain = D->GetTerrainType();
        if (Terrain < 0 || Terrain >= TerrainDefs->Count()) continue;
        const TTerrainDef* TD = TerrainDefs->Get(Terrain);
        LandOf[static_cast<size_t>(N)] = TD && TD->Kind == 0;
      }
    auto IsLand = [&](int32_t R) {
      const signed char L = R >= 0 && R < MapCount ? LandOf[static_cast<size_t>(R)] : -1;
      return L < 0 ? Map->IsLand(R) : L != 0;
    };
    auto KnownWater = [&](int32_t R) {
      return C.Map == Map && R >= 0 && R < MapCount && LandOf[static_cast<size_t>(R)] == 0;
    };
    Step = 25;
    const double Aggro = AggroFactor();
    // Whether a faction's stacks are this faction's enemies, asked once per faction instead of
    // once per stack (a search of this faction in the other's list, then of their relation); a
    // faction whose list lacks this one is asked each time, as each asking reports it.
    std::vector<std::pair<const TFaction*, bool>> Enemies;
    const std::function<bool(const TFaction*)> EnemyOf = [&](const TFaction* F) {
      for (const auto& [Known, Enemy] : Enemies)
        if (Known == F) return Enemy;
      const TFactions* L = F->RelationFactions();
      const bool Quiet = F->UID == UID || !L || L->GetFactionByUID(UID, false);
      const bool Enemy = F->IsEnemyUID(UID);
      if (Quiet) Enemies.emplace_back(F, Enemy);
      return Enemy;
    };
    TPowerTable Powers(C, UID, EnemyOf);
    // The regions some faction names as a capital or objective, marked once for the values of
    // every theater's core regions.
    std::vector<char> ObjectiveMarks;
    C.MarkObjectiveRegions(ObjectiveMarks);
    std::vector<int32_t> Parsed;
    for (int32_t Place = 0; Place < AITheaters.Count(); ++Place) {
      TArea& T = *AITheaters.Get(Place);
      Text = T.Name;
      const bool Known = WidenedKnown[static_cast<size_t>(Place)];
      if (!Known) ReadRegions(T, Parsed);
      const std::vector<int32_t>& All = Known ? Widened[static_cast<size_t>(Place)] : Parsed;
      Powers.SumAll(All, T);
      const std::vector<int32_t>& Core = Cores[static_cast<size_t>(Place)];
      Powers.SumCore(Core, T);
      std::bitset<256> Family0, LineTypes, HeavyTypes;
      Family0.set(0);
      for (int32_t S : {0, 1, 2, 3}) LineTypes.set(static_cast<size_t>(S));
      for (int32_t S : {4, 5}) HeavyTypes.set(static_cast<size_t>(S));
      // The counts and the transport points walk the regions read above instead of reading
      // the lines again, a conversion of a text per region and query.
      // The three counts in one walk of the stacks where it answers for them.
      if (!CoreElementCounts(C, UID, Core, LineTypes, HeavyTypes, T.CoreFamily0Count, T.CoreSubTypeCountA,
                             T.CoreSubTypeCountB)) {
        T.CoreFamily0Count = C.GetNumOfSubUnitsFamiliesInArea(UID, Core, Family0, true);
        T.CoreSubTypeCountA = C.GetNumOfSubUnitsSubTypesInArea(UID, Core, LineTypes, true, false);
        T.CoreSubTypeCountB = C.GetNumOfSubUnitsSubTypesInArea(UID, Core, HeavyTypes, true, false);
      }
      T.CoreOwnValue = T.CoreAllValue = 0;
      for (const int32_t R : Core) {
        // Water (by the same map as the commons') is worth nothing.
        const bool InMap = R >= 0 && static_cast<size_t>(R) < Viewed.size();
        const bool HasItsView = InMap ? Viewed[static_cast<size_t>(R)] != 0 : Regions.Find(R) != nullptr;
        if (KnownWater(R) || !HasItsView) continue;
        if (InMap && C.Map == Map && LandOf[static_cast<size_t>(R)] == 1) {
          int32_t Own = 0, All = 0;
          LandRegionValues(C, this, R, &ObjectiveMarks, Own, All);
          T.CoreOwnValue += Own;
          T.CoreAllValue += All;
          continue;
        }
        T.CoreOwnValue += C.GetRegionValue(this, R, false, &ObjectiveMarks);
        T.CoreAllValue += C.GetRegionValue(this, R, true, &ObjectiveMarks);
      }
      T.TransportPoints = C.GetTransportPointsInArea(UID, All);
      T.CoreUnitPower = static_cast<int32_t>(std::nearbyint(
          static_cast<double>(T.CoreFreePowLand) / std::max(1, T.CoreSubTypeCountA + T.CoreSubTypeCountB)));
      Step = 30;
      T.LandRatio = static_cast<double>(T.OwnPowLand) / std::max(1, T.OppPowLand) * LandFactor;
      T.LandCoreRatio = static_cast<double>(T.CoreOwnPowLand) / std::max(1, T.CoreOppPowLand) * LandFactor;
      T.NavRatio = static_cast<double>(T.OwnPowNav) / std::max(1, T.OppPowNav) * NavalFactor;
      T.NavCoreRatio = static_cast<double>(T.CoreOwnPowNav) / std::max(1, T.CoreOppPowNav) * NavalFactor;
      const int32_t Coeff = AIGuide.AggroCoeffs.GetValue(T.UID);
      double Factor = Aggro;
      if (Coeff > 0) Factor *= Coeff / 100.0;
      for (double* R : {&T.LandRatio, &T.LandCoreRatio, &T.NavRatio, &T.NavCoreRatio}) *R = Bound(*R * Factor);
      Log({"Theater:", T.UID, T.Name, "AggroCoeff from script:", Coeff == 0 ? 100 : Coeff, "OwnPow Land:",
           T.OwnPowLand, "OppPow Land:", T.OppPowLand, "OwnPow Nav :", T.OwnPowNav, "OppPow Nav :", T.OppPowNav},
          sevReport, false, false, AILog);
      Log({"Ratio Land/LandCore:", Fixed2(T.LandRatio), Fixed2(T.LandCoreRatio), "Ratio Nav/NavCore:",
           Fixed2(T.NavRatio), Fixed2(T.NavCoreRatio), "Reg Count:", T.CoreRegions.Count(), ">", T.Count()},
          sevReport, false, false, AILog);
    }

    // Power in and around each region view. A land region's enemy ships add to the opposing
    // power of the water next to it; the shore threat of a water region is added to what is
    // there already, so that the result does not depend on the order of the views.
    // The relation of each faction's stacks to this one is read once for all the views.
    TRelationMemo Relations(*this);
    TIntList Water;
    // What each open land region adds to the local ratios of the views around it (below), and
    // which regions have views, taken in the same walk while the view and the region's commons
    // are at hand: a land view's power is final once worked out (only water views gain from
    // their neighbours), and every view of a region gets the same power.
    struct TNearPower {
      int32_t Own = 0, Opp = 0;
    };
    std::vector<TNearPower> PowerOf(static_cast<size_t>(MapCount));
    std::vector<char> HasView(static_cast<size_t>(MapCount), 0);
    bool OneViewEach = true;
    for (const auto& V : Regions) {
      const int32_t R = V->UID;
      PowerRegion = R;
      InPowerViews = true;
      const bool InMap = R >= 0 && R < MapCount;
      if (InMap) {
        OneViewEach = OneViewEach && !HasView[static_cast<size_t>(R)];
        HasView[static_cast<size_t>(R)] = 1;
      }
      if (IsLand(R)) {
        V->AIOwnPower = C.GetAlliedPower(R, 0, Relations);
        V->AIOppPower = C.GetEnemyPower(this, R, 0, true, true, Relations);
        if (InMap && Blocked(C, R, 0)) PowerOf[static_cast<size_t>(R)] = {V->AIOwnPower, V->AIOppPower};
        const int32_t N = C.GetEnemyPower(this, R, 2, false, true, Relations);
        if (N > 0) {
          Map->GetAdjWaterRegionsList(R, &Water, false);
          for (int32_t I = 0; I < Water.Count(); ++I)
            if (TRegion* WV = Regions.Fetch(Water.GetInt(I), true)) WV->AIOppPower += N;
        }
      } else {
        int32_t Threat = 0;
        if (V->GetShoreBombardPower(Threat))
          V->AIOppPower += static_cast<int32_t>(std::nearbyint(ShoreThreatPercent * static_cast<double>(Threat) / 100.0));
        V->AIOppPower += C.GetEnemyPower(this, R, 2, false, true, Relations);
      }
    }

    // The local ratio of each land view over the land within reach, bounded by the ratio of the
    // region's theater (read from the index, the theaters unchanged since it was made); the
    // reach is walked link by link, each region marked once per view.
    // Every region has its view by now (all were fetched above): what each open land region
    // adds to the ratios of the views around it is in a plain table (nothing for any other
    // region), so that the walks, thousands of regions each on a large map, read neither the
    // views nor the map (its links are the table the widening read). A region without a view
    // in the walk above has its view fetched here.
    for (int32_t N = 0; N < MapCount; ++N) {
      if (HasView[static_cast<size_t>(N)] || !IsLand(N) || !Blocked(C, N, 0)) continue;
      const TRegion* NV = Regions.Fetch(N, true);
      PowerOf[static_cast<size_t>(N)] = {NV->AIOwnPower, NV->AIOppPower};
      HasView[static_cast<size_t>(N)] = 1;
    }
    // The links within the map, as the widening read them.
    const std::vector<int32_t>& LinkStart = Links.Start;
    const std::vector<int32_t>& LinkTo = Links.To;
    std::vector<int32_t> Mark(static_cast<size_t>(MapCount), -1), Frontier, Next;
    // With one view per region (a list read from a damaged file may hold two), the sums come
    // from the regions that hold power instead, few on a large map: each adds its power to
    // every region whose reach holds it, found walking the links backwards as far.
    std::vector<int64_t> ReachOwn, ReachOpp;
    if (OneViewEach) {
      std::vector<int32_t> BackStart(static_cast<size_t>(MapCount) + 1, 0), BackFrom(LinkTo.size());
      for (const int32_t N : LinkTo) ++BackStart[static_cast<size_t>(N) + 1];
      for (size_t U = 0; U < static_cast<size_t>(MapCount); ++U) BackStart[U + 1] += BackStart[U];
      std::vector<int32_t> Fill(BackStart.begin(), BackStart.end() - 1);
      for (int32_t U = 0; U < MapCount; ++U)
        for (int32_t K = LinkStart[static_cast<size_t>(U)]; K < LinkStart[static_cast<size_t>(U) + 1]; ++K)
          BackFrom[static_cast<size_t>(Fill[static_cast<size_t>(LinkTo[static_cast<size_t>(K)])]++)] = U;
      ReachOwn.assign(static_cast<size_t>(MapCount), 0);
      ReachOpp.assign(static_cast<size_t>(MapCount), 0);
      for (int32_t S = 0; S < MapCount; ++S) {
        const TNearPower P = PowerOf[static_cast<size_t>(S)];
        if (P.Own == 0 && P.Opp == 0) continue;
        Frontier.assign(1, S);
        Mark[static_cast<size_t>(S)] = S;
        ReachOwn[static_cast<size_t>(S)] += P.Own;
        ReachOpp[static_cast<size_t>(S)] += P.Opp;
        for (int32_t Step = 0; Step < WidenSteps; ++Step) {
          Next.clear();
          for (const int32_t U : Frontier)
            for (int32_t K = BackStart[static_cast<size_t>(U)]; K < BackStart[static_cast<size_t>(U) + 1]; ++K) {
              const int32_t N = BackFrom[static_cast<size_t>(K)];
              if (Mark[static_cast<size_t>(N)] == S) continue;
              Mark[static_cast<size_t>(N)] = S;
              Next.push_back(N);
              ReachOwn[static_cast<size_t>(N)] += P.Own;
              ReachOpp[static_cast<size_t>(N)] += P.Opp;
            }
          Frontier.swap(Next);
        }
      }
    }
    for (const auto& V : Regions) {
      const int32_t R = V->UID;
      if (R < 0 || R >= MapCount || !IsLand(R)) continue;
      int64_t O = PowerOf[static_cast<size_t>(R)].Own, E = PowerOf[static_cast<size_t>(R)].Opp;
      if (OneViewEach) {
        O = ReachOwn[static_cast<size_t>(R)];
        E = ReachOpp[static_cast<size_t>(R)];
      } else {
        Frontier.assign(1, R);
        Mark[static_cast<size_t>(R)] = R;
        for (int32_t Step = 0; Step < WidenSteps; ++Step) {
          Next.clear();
          for (const int32_t U : Frontier)
            for (int32_t K = LinkStart[static_cast<size_t>(U)]; K < LinkStart[static_cast<size_t>(U) + 1]; ++K) {
              const int32_t N = LinkTo[static_cast<size_t>(K)];
              if (Mark[static_cast<size_t>(N)] == R) continue;
              Mark[static_cast<size_t>(N)] = R;
              Next.push_back(N);
              O += PowerOf[static_cast<size_t>(N)].Own;
              E += PowerOf[static_cast<size_t>(N)].Opp;
            }
          Frontier.swap(Next);
        }
      }
      double Ratio = static_cast<double>(O) / std::max<int64_t>(1, E);
      Ratio = std::max(Ratio, 1 - (2.0 * E / LocalFloorDivisor) / 10);
      RatioView = V.get();
      const TArea* T = Index.CoreTheater(R);
      if (T && T->IsLand()) {
        if (Ratio / TheaterBound > T->LandRatio) Ratio = TheaterBound * T->LandRatio;
        if (Ratio * TheaterBound < T->LandRatio) Ratio = T->LandRatio / TheaterBound;
      }
      V->AILocalRatio = Bound(Ratio) * AggroFactor();
    }
    const int64_t Elapsed = StopTimer(TheaterTimer, std::string(), false);
    Log({"_FIT_ Ended AIInitTheaters", static_cast<int32_t>(std::nearbyint(Elapsed / 1000.0)), "ms"}, sevReport,
        false, false, AILog);
  } catch (const std::exception& Ex) {
    if (RatioView)
      Text = std::to_string(RatioView->UID) + " " + RatioView->GetName();
    else if (InPowerViews)
      Text = std::to_string(PowerRegion);
    Log({"TFaction.AIInitTheaters", "Exception caught:", GetName(), Text, Ex.what(), "LogStep:", Step}, sevError,
        true, false, 0);
  }
  return true;
}
