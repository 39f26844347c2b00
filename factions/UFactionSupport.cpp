// The faction's military and command support: exploration, crossings cut by hostile ships,
// supply-trace and rail regions, mixed stacks put ashore, values by transport level, theater
// concealment, garrisons asked for by scripts, the national summary's texts, the default
// transactions; the GHQs still to raise, the nearest HQ stacks, best and next leaders,
// combined-unit and HQ slots, first losses of leader lines, the commanders' theater
// modifiers, diplomats and foreign-entry bounds, and the cached stock totals.
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "factions/USupplyTrace.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/URegionStackScan.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

namespace {

// Answers questions about one faction by walking its stacks, units and elements, or by reading
// small delimited records kept in TextLine. The exploration, rail and stock getters fill their
// caches on first use. Trace regions, theater concealment, available GHQs and the AbiMods table
// instead show the state at the last run of their builders, so those must run before the results
// are read. Data common to a region is reached through the faction's world, and the lookups here
// cope with a missing world by returning early or giving a neutral result.
int32_t RegionCount() { return RegionDefs ? RegionDefs->Count() : 0; }

TRegionCmns* CmnsOf(const TFaction& F) {
  TWorld* W = F.GetWorld();
  return W ? W->RegionCmns.get() : nullptr;
}

// Null stands for a missing world as well as a region number out of range, so callers can pass a
// view's UID unchecked but must test the result.
TRegionCmn* CmnOf(const TFaction& F, int32_t RegionUID) {
  TRegionCmns* C = CmnsOf(F);
  if (!C || RegionUID < 0 || RegionUID >= C->Count()) return nullptr;
  return C->Get(RegionUID);
}

// A faction without a definition does not count as minor.
bool IsMinor(const TFaction& F) {
  const TFactionDef* D = F.GetFactionDef();
  return D && !D->IsMajor;
}

// A group that can fight: not passive (posture 2) and with combat units.
bool IsFightingGroup(TGroup* G) { return G && G->Posture != 2 && G->CountCombatUnits() > 0; }

}  // namespace

// ---- exploration -------------------------------------------------------------------------------

bool TFaction::IsRegionExplored(int32_t RegionUID) {
  // With the rule off, or for a number past the last region, the answer is explored, even before
  // the negative test. This bound also keeps the index into the cache below within range.
  if (rulExploration == 0 || RegionUID > RegionCount() - 1) return true;
  if (RegionUID < 0) return false;
  // An empty cache means not built. Regions beyond the end of the text stay unexplored: with five
  // regions and the text "101", regions 0 and 2 are explored and 1, 3 and 4 are not.
  if (ExploredCache.empty()) {
    ExploredCache.assign(static_cast<size_t>(RegionCount()), false);
    const std::string& T = TextLine[37];
    for (size_t I = 0; I < T.size() && I < ExploredCache.size(); ++I) ExploredCache[I] = T[I] == '1';
  }
  return ExploredCache[static_cast<size_t>(RegionUID)];
}

// Changes a character that already exists and never lengthens the text, so a region past its end
// is left as it was. The cache is dropped because IsRegionExplored would otherwise go on answering
// from the old text; other code that writes this text must do the same.
void TFaction::SetRegionExplored(int32_t RegionUID) {
  ExploredCache.clear();
  std::string& T = TextLine[37];
  if (RegionUID >= 0 && static_cast<int64_t>(T.size()) >= static_cast<int64_t>(RegionUID) + 1)
    T[static_cast<size_t>(RegionUID)] = '1';
}

void TFaction::SetRegionUnexplored(int32_t RegionUID) {
  ExploredCache.clear();
  std::string& T = TextLine[37];
  if (RegionUID >= 0 && static_cast<int64_t>(T.size()) >= static_cast<int64_t>(RegionUID) + 1)
    T[static_cast<size_t>(RegionUID)] = '0';
}

// Marks every region as explored, not unexplored, and makes the text one character per region
// long, which brings all of them within reach of the two setters above.
void TFaction::ResetExploration() {
  TextLine[37].assign(static_cast<size_t>(RegionCount()), '1');
  ExploredCache.clear();
}

// ---- crossings ---------------------------------------------------------------------------------

// ---- supply trace and rail ---------------------------------------------------------------------

bool TLandMemo::Read(const TRegionDefs& Map, int32_t Region) {
  // Kept only where the map answers from its lists without a report: a region in the map
  // whose current terrain lies in the list of terrains.
  const int32_t N = Map.Count();
  if (Region < 0 || Region >= N || !TerrainDefs) return Map.IsLand(Region);
  // A change in the number of regions discards the memo, but a change of terrain does not, so a
  // memo should not outlive a change to the map's terrain.
  if (Known.size() != static_cast<size_t>(N)) Known.assign(static_cast<size_t>(N), 0);
  // 0 means not asked yet, 1 not land and 2 land.
  uint8_t& K = Known[static_cast<size_t>(Region)];
  if (K != 0) return K == 2;
  const bool Land = Map.IsLand(Region);
  const TRegionDef* D = Map.TObjectList<TRegionDef>::Get(Region);
  const int32_t Terrain = D ? D->GetTerrainType() : -1;
  if (Terrain >= 0 && Terrain < TerrainDefs->Count()) K = Land ? 2 : 1;
  return Land;
}

// Marks the regions supply may be traced through. Regions without a view stay closed. LandMemo may
// be null, in which case the map is asked directly; without a map each region is treated as land.
void CalcSupplyTraceRegions(TFaction& F, TLandMemo* LandMemo, regionscan::TEnemyMemo* Enemies) {
  const int32_t N = RegionCount();
  F.TraceRegions.assign(static_cast<size_t>(N), false);
  TRegionDefs* Map = GetRegionDefs();
  for (const auto& V : F.Regions) {
    const int32_t R = V->UID;
    if (R < 0 || R >= N) continue;
    const bool Land = !Map ? true : LandMemo ? LandMemo->IsLand(*Map, R) : Map->IsLand(R);
    bool Open;
    if (Land) {
      // Uses the faction's own control, with 25 itself being enough, whereas CalcRailRegions goes
      // by allied control.
      Open = V->Control >= 25 && !regionscan::IsBesieged(*V, false, 51, Enemies);
    } else {
      Open = !regionscan::IsBesieged(*V, false, 51, Enemies);
      // One enemy naval stack that can fight closes the water. Passive stacks and those without
      // combat units do not, and without the region's common data the siege test alone decides.
      if (TRegionCmn* Cmn = CmnOf(F, R))
        for (TGroup* G : Cmn->Groups)
          if (G && G->GetKind() == 2 && F.IsEnemy(G->GetFaction()) && IsFightingGroup(G)) Open = false;
    }
    F.TraceRegions[static_cast<size_t>(R)] = Open;
  }
}

// The leading :: is needed: inside the class the plain name finds this member, which takes no
// arguments.
void TFaction::CalcSupplyTraceRegions() { ::CalcSupplyTraceRegions(*this, nullptr); }

void TFaction::CalcRailRegions() {
  const int32_t N = RegionCount();
  RailRegions.assign(static_cast<size_t>(N), false);
  // IsRailLink builds the list only while this flag is unset, so later changes of control or
  // transport level go unseen until the flag is reset or this runs again.
  RailRegionsBuilt = true;
  for (const auto& V : Regions) {
    const int32_t R = V->UID;
    TRegionCmn* Cmn = CmnOf(*this, R);
    if (R < 0 || R >= N || !Cmn) continue;
    if (Cmn->TransportLvl != 3 && Cmn->TransportLvl != 4) continue;
    RailRegions[static_cast<size_t>(R)] = V->GetAlliedControl() >= 25;
  }
}

// Both ends must be rail regions and the definition of A must hold a link to B with a positive
// value. B's own links are not read, so the order of the arguments matters wherever a link is
// recorded on one side.
bool TFaction::IsRailLink(int32_t A, int32_t B) {
  if (!RailRegionsBuilt) CalcRailRegions();
  const auto Rail = [this](int32_t R) {
    return R >= 0 && R < static_cast<int32_t>(RailRegions.size()) && RailRegions[static_cast<size_t>(R)];
  };
  if (!Rail(A) || !Rail(B)) return false;
  const TRegionDef* D = RegionDefs ? RegionDefs->Get(A) : nullptr;
  return D && D->TransLinks.GetValue(B) > 0;
}

void TFaction::DisembarkMixedStacks(int32_t Param) {
  TRegionDefs* Map = GetRegionDefs();
  TRegionCmns* Cmns = CmnsOf(*this);
  if (!Map || !Cmns) return;
  // Stacks are gathered first and split afterwards, so the walk over Groups has ended before
  // SplitLandFromNav runs and a stack added by the split cannot upset it.
  std::vector<TGroup*> Mixed;
  for (const auto& G : Groups) {
    const int32_t R = G->StartSubSpace;
    if (R < 0 || R >= Cmns->Count() || !Map->IsLand(R)) continue;
    if (!G->HasUnitOfKind(0, true) || !G->HasUnitOfKind(2, true) || G->IsOnlyLeaders()) continue;
    if (!Cmns->GetDockableHarbor(UID, R)) continue;
    Mixed.push_back(G.get());
  }
  for (TGroup* G : Mixed) G->SplitLandFromNav(Param);
}

int32_t TFaction::GetTransportLevelValue(int32_t Level) const {
  // The two tables are paired by level, and the modifier numbers are not in order: level 5 reads
  // modifier 171 and falls back to 35. A modifier of 0 counts as unset, so it cannot bring a
  // level's value down to 0.
  static const int32_t Modifier[] = {168, 169, 170, 172, 173, 171};
  static const int32_t Default[] = {15, 25, 30, 50, 60, 35};
  if (Level < 0 || Level > 5) return 0;
  const int32_t V = FM_GetFacModValue(Modifier[Level]);
  return V != 0 ? V : Default[Level];
}

// ---- theater concealment -----------------------------------------------------------------------

void TFaction::CalcTheaterConcealment() {
  TheaterConcealment.clear();
  if (IsMinor(*this) || !Theaters) return;
  TRegionCmns* Cmns = CmnsOf(*this);
  for (int32_t T = 0; T < Theaters->Count(); ++T) {
    std::array<int32_t, 7> Values{};
    TSubUnit* L = Cmns ? Cmns->GetLeaderByAbiInArea(Theaters->Get(T)->UID, UID, 12) : nullptr;
    const TAbiSubU* A = L ? L->GetBestAbility(abaLeader, 12) : nullptr;
    if (A && A->Definition)
      for (int32_t S = 0; S < 7; ++S)
        Values[static_cast<size_t>(S)] = A->Definition->MatchesTargetSubType(S) ? A->Definition->GetParam(0) : 0;
    // A row of zeros is added even when no leader or ability is found, so that rows keep the same
    // positions as Theaters. For a minor faction the list stays empty.
    TheaterConcealment.push_back(Values);
  }
}

// ---- garrisons ---------------------------------------------------------------------------------

namespace {

struct TGarrisonRec {
  int32_t Area = 0, Filter = -1, UnitDef = 0, Chance = 0;
};

// Reads records separated by & with fields separated by |. "5|-1|12|30|Gar1|Gar2|Gar3|Gar4&"
// yields area 5, filter -1, unit 12 and chance 30; the last four words are not read. Blank pieces,
// such as one after the closing &, are skipped.
std::vector<TGarrisonRec> ReadGarrisons(const std::string& Text) {
  std::vector<TGarrisonRec> R;
  const int32_t N = CountFields(Text, '&');
  for (int32_t I = 1; I <= N; ++I) {
    const std::string E = GetWord(Text, I, '&', false);
    if (Trim(E).empty()) continue;
    TGarrisonRec G;
    G.Area = StrToIntSafe(GetWord(E, 1, '|', false), true, 0);
    G.Filter = StrToIntSafe(GetWord(E, 2, '|', false), true, -1);
    G.UnitDef = StrToIntSafe(GetWord(E, 3, '|', false), true, -1);
    G.Chance = StrToIntSafe(GetWord(E, 4, '|', false), true, 0);
    R.push_back(G);
  }
  return R;
}

std::string GarrisonText(const TGarrisonRec& G) {
  return std::to_string(G.Area) + "|" + std::to_string(G.Filter) + "|" + std::to_string(G.UnitDef) +
         "|" + std::to_string(G.Chance) + "|Gar1|Gar2|Gar3|Gar4&";
}

}  // namespace

// Chance comes before UnitDef in the parameters but after it in the stored record, so take care
// when matching one to the other.
void TFaction::AddGarrisonInfo(int32_t Area, int32_t Filter, int32_t Chance, int32_t UnitDef) {
  // Records are kept as their text; only the record being replaced is taken out of it.
  std::string& T = TextLine[27];
  std::string Out;
  bool Removed = false;
  const int32_t N = CountFields(T, '&');
  for (int32_t I = 1; I <= N; ++I) {
    const std::string E = GetWord(T, I, '&', false);
    if (Trim(E).empty()) continue;
    // The area alone identifies the record to replace, whatever its filter, and just the first
    // match is dropped. The new record goes to the end, which matters because GetGarrisonInfo
    // takes the first one that fits.
    if (!Removed && StrToIntSafe(GetWord(E, 1, '|', false), true, 0) == Area) {
      Removed = true;
      continue;
    }
    Out += E + "&";
  }
  TGarrisonRec G;
  G.Area = Area;
  G.Filter = Filter;
  G.UnitDef = UnitDef;
  G.Chance = Chance;
  T = Out + GarrisonText(G);
  if (FullDebug && (Area == 0 || UnitDef == 0)) {
    int32_t Count = 0;
    for (const TGarrisonRec& R : ReadGarrisons(T))
      if ((Area == 0 && R.Area == 0) || (Area != 0 && R.UnitDef == 0)) ++Count;
    if (Count >= 2)
      Log({"AddGarrisonsInfos", "Aliases seem to be not parsed correctly", "Found", Count,
           Area == 0 ? "occurences of Area UID 0 used!" : "occurences of Unit UID 0 used!",
           "check the Script Command for these values:", "UnitDef:", UnitDef, "Area:", Area,
           "ChancePerRPL:", Chance},
          sevError, true, false, 0);
  }
}

void TFaction::ClearGarrisonInfos() { TextLine[27].clear(); }

// The first fitting record wins; with none, UnitDef is -1 and Chance 0. A record with filter -1
// fits any value unless NeedFilter is set, and then the filter must equal FilterValue.
void TFaction::GetGarrisonInfo(int32_t RegionUID, int32_t FilterValue, bool NeedFilter,
                               int32_t& Chance, int32_t& UnitDef) const {
  UnitDef = -1;
  Chance = 0;
  for (const TGarrisonRec& G : ReadGarrisons(TextLine[27])) {
    const TArea* A = Areas && G.Area >= 0 && G.Area < Areas->Count() ? Areas->Get(G.Area) : nullptr;
    if (!A || !A->HasRegion(RegionUID)) continue;
    if (!((G.Filter == -1 && !NeedFilter) || G.Filter == FilterValue)) continue;
    UnitDef = G.UnitDef;
    Chance = G.Chance;
    return;
  }
}

// ---- texts for the windows ---------------------------------------------------------------------

void TFaction::GetNationalObjectives(TStringList& List) const {
  // The national summary's nine objective lines are localized texts of their own.
  for (int32_t I = 1; I <= 9; ++I) List.Add(GetLocalString("strNationalObjective" + std::to_string(I)));
}

void TFaction::BuildDefaultTransactions() {
  // A default transaction: kind, nine zero values (the fourth and tenth are flags) and the
  // four placeholder words.
  const auto Record = [](int32_t Kind) {
    std::string S = std::to_string(Kind) + "|";
    // Fields 2 to 11 are ten zeros, so a record has fifteen fields: the kind, these zeros and the
    // four words.
    for (int32_t I = 2; I <= 11; ++I) S += "0|";
    return S + "PH1|PH2|PH3|PH4";
  };
  // One row per list in DefaultTransactions. The loop runs to the size of that array, so enlarging
  // it needs a new row here.
  static const int32_t Kinds[3][2] = {{0, 1}, {3, 4}, {3, 4}};
  for (size_t L = 0; L < DefaultTransactions.size(); ++L) {
    DefaultTransactions[L].Clear();
    for (int32_t K : Kinds[L]) DefaultTransactions[L].Add(Record(K));
  }
}

// ---- command support ---------------------------------------------------------------------------

void TFaction::UpdateAvailableGHQs() {
  // Leaves before the list is cleared, so at a coefficient of 100 the earlier contents remain and
  // no tags are touched.
  if (ldrOutOfChainCmdCoeff == 100) return;
  AvailableGHQs.Clear();
  std::vector<std::string> InUse;
  for (const auto& G : Groups) {
    if (!G->IsGHQ()) continue;
    // Within a GHQ stack the first tagged unit keeps its tag and the others lose theirs, so one
    // stack takes up one GHQ name. This changes the units themselves, not just the list.
    bool First = true;
    for (const auto& U : *G) {
      if (!U->HasGHQTag()) continue;
      if (First) {
        InUse.push_back(U->GHQTag);
        First = false;
      } else {
        U->GHQTag.clear();
      }
    }
  }
  const TFactionDef* D = GetFactionDef();
  if (!D) return;
  for (int32_t I = 0; I < D->GetGHQCount(); ++I) {
    std::string Tag, GHQName, Extra;
    int32_t Region = -1;
    D->GetGHQ(I, Tag, GHQName, Extra, Region);
    // The units' tags are compared with the GHQ's name, not with its nation tag. What is stored is
    // the position in the faction definition, which GetNearestAvailableGHQ passes back to GetGHQ.
    if (std::find(InUse.begin(), InUse.end(), GHQName) == InUse.end()) AvailableGHQs.AddInt(I);
  }
}

// Returns a position in the definition's GHQ list, or -1 when none is left for the nation. It
// relies on the list from the last UpdateAvailableGHQs, and on equal cost the earlier entry stays.
int32_t TFaction::GetNearestAvailableGHQ(int32_t RegionUID, const std::string& NationTag) const {
  const TFactionDef* D = GetFactionDef();
  TRegionDefs* Map = GetRegionDefs();
  if (!D || !Map) return -1;
  int32_t Best = -1, BestCost = 0;
  for (int32_t I = 0; I < AvailableGHQs.Count(); ++I) {
    const int32_t Index = AvailableGHQs.GetInt(I);
    std::string Tag, GHQName, Extra;
    int32_t Region = -1;
    D->GetGHQ(Index, Tag, GHQName, Extra, Region);
    if (Tag != NationTag) continue;
    const int32_t Cost = Map->GetTravelEstimate(RegionUID, Region);
    if (Best == -1 || Cost < BestCost) {
      Best = Index;
      BestCost = Cost;
    }
  }
  return Best;
}

TGroup* TFaction::GetNearestHQGroup(int32_t RegionUID, const std::string& Tag, bool WithinRadius) const {
  TRegionDefs* Map = GetRegionDefs();
  TGroup* Best = nullptr;
  int32_t BestCost = 0;
  for (const auto& P : Groups) {
    TGroup* G = P.get();
    if (!G->IsGHQ() || G->GetFreeHQSlots() <= 0) continue;
    // Tag may name several nations, since the stack's nation text is searched for inside it.
    if (!rulCrossNationGHQ && Tag.find(G->GetNationText()) == std::string::npos) continue;
    if (WithinRadius) {
      // The regions in reach are worked out afresh for each candidate before the test, so the
      // answer does not rest on an earlier calculation.
      G->CalcGHQRegions();
      if (!G->GHQRegions.Contains(RegionUID, false)) continue;
    }
    const int32_t Cost = Map ? Map->GetTravelEstimate(RegionUID, G->StartSubSpace) : 0;
    if (!Best || Cost < BestCost) {
      Best = G;
      BestCost = Cost;
    }
  }
  return Best;
}

// The two walks stay separate: in a single one, a GHQ early in Groups would list its HQs before
// later stacks had looked for their parent.
void TFaction::RelinkHQs() {
  for (const auto& G : Groups)
    if (G->IsHQ()) G->FindParentGHQ(false);
  for (const auto& G : Groups)
    if (G->IsGHQ()) G->ListAttachedHQs();
}

TSubUnit* TFaction::GetBestLeader(TSubUnit* Reference, int32_t Domain, bool SkipGHQTagged,
                                  bool Mode) const {
  TSubUnit* Best = nullptr;
  for (const auto& G : Groups)
    for (const auto& U : *G) {
      if (U->IsFixed() || (SkipGHQTagged && U->HasGHQTag())) continue;
      TSubUnit* L = U->GetLeader();
      if (!L) continue;
      if (!Best) {
        // Reference is a bar to clear: until a leader prevails over it there is no best, and the
        // result is null if none does. After that, candidates are compared with the current best.
        // Without a Reference the first leader found starts the comparison.
        if (!Reference || L->LeaderIsPrevalent(Reference, Domain, Mode)) Best = L;
      } else if (L->LeaderIsPrevalent(Best, Domain, Mode)) {
        Best = L;
      }
    }
  return Best;
}

TSubUnit* TFaction::GetLeaderToPromote(const std::string& NationTag, int32_t Rank, int32_t Kind,
                                       const TIntList* Exclude) const {
  TSubUnit* Best = nullptr;
  int32_t BestSeniority = 0;
  for (const auto& G : Groups)
    for (const auto& U : *G)
      for (const auto& E : *U) {
        if (!E->IsLeader() || E->GetLeaderRank() != Rank || !E->CanLeadKind(Kind)) continue;
        const TModel* M = E->GetModel();
        if (!M || M->NationTag != NationTag) continue;
        if (Exclude && Exclude->Contains(E->UID, false)) continue;
        const int32_t S = E->GetSeniority();
        // The lowest seniority number wins and a tie keeps the element met first. Unlike
        // GetBestLeader, this looks at each element of a unit, and it does not pass over fixed
        // units.
        if (!Best || S < BestSeniority) {
          Best = E.get();
          BestSeniority = S;
        }
      }
  return Best;
}

TSubUnit* TFaction::GetAreaCommander(int32_t AreaUID) const {
  TRegionCmns* Cmns = CmnsOf(*this);
  if (!Cmns) return nullptr;
  // Kind 0 is asked for first; the wider search with -1 runs when that finds nobody.
  if (TSubUnit* L = Cmns->GetLeaderByPrevalence(AreaUID, UID, 0, false)) return L;
  return Cmns->GetLeaderByPrevalence(AreaUID, UID, -1, false);
}

bool TFaction::RandomizeLeaders() {
  if (rulRandomGenerals == 0) return true;
  for (const auto& G : Groups)
    for (const auto& U : *G)
      for (const auto& E : *U)
        if (E->IsLeader()) E->RandomizeLeader();
  return true;
}

// ---- combined units and HQ slots ---------------------------------------------------------------

int32_t TFaction::GetMaxCombiUnits(int32_t Size) const {
  // Sizes 1 to 3 pick the field of the text: "4|2|1" allows 2 units of size 2. A field that is not
  // a number allows none.
  if (!rulCombi || Size < 1 || Size > 3) return 0;
  const std::string F = Trim(GetWord(TextLine[26], Size, '|', false));
  int32_t V = 0;
  return TryStrToInt(F, V, MinInt) ? V : 0;
}

namespace {
// A unit of the faction's own nation: its definition carries the faction's tag.
bool IsOwnNationUnit(const TFaction& F, const TUnit& U) {
  const TFactionDef* D = F.GetFactionDef();
  const TUnitDef* Def = U.GetUnitDef();
  return D && Def && Def->NationTag == D->FactionTag;
}
}  // namespace

// The result can be negative: an allowance of 2 with 3 such units in the field gives -1.
int32_t TFaction::GetFreeCombiUnits(int32_t Size) const {
  if (!rulCombi) return 0;
  int32_t N = 0;
  for (const auto& G : Groups)
    for (const auto& U : *G)
      if (IsOwnNationUnit(*this, *U) && U->FormationLevel == Size) ++N;
  return GetMaxCombiUnits(Size) - N;
}

int32_t TFaction::CountCombinedUnits() const {
  if (!rulCombi) return 0;
  int32_t N = 0;
  for (const auto& G : Groups)
    for (const auto& U : *G)
      if (IsOwnNationUnit(*this, *U) && U->FormationLevel > 0 && U->FormationPaid == 0) ++N;
  return N;
}

int32_t TFaction::GetHQLimit(bool HQ) const {
  const std::string& T = TextLine[47];
  // Unless the text has exactly two fields, 9999 stands for practically no limit. With "6|2" the
  // limit is 6 for HQs and 2 for GHQs, while an unreadable field gives 0.
  if (CountFields(T, '|') != 2) return 9999;
  return StrToIntSafe(GetWord(T, HQ ? 1 : 2, '|', false), true, 0);
}

int32_t TFaction::GetFreeHQSlots(bool HQ) const {
  int32_t Used = 0;
  for (const auto& G : Groups) {
    const bool IsHQStack = G->IsHQ() && !G->IsGHQ();
    // Units are counted, not stacks: with a limit of 6, HQ stacks of 2 and 1 units leave 3 slots.
    // GHQ stacks are kept out of the HQ count, so none is charged to both limits.
    if (HQ ? IsHQStack : G->IsGHQ()) Used += G->Count();
  }
  return GetHQLimit(HQ) - Used;
}

void TFaction::NoteModelLoss(TUnit* Unit) {
  TSubUnit* L = Unit ? Unit->GetLeader() : nullptr;
  TModel* M = L ? L->GetModel() : nullptr;
  if (!M || !Models) return;
  const TModel* Last = Models->GetLastTechUpgrade(M);
  // Models of one upgrade line share the key of their last upgrade, so the loss of any of them
  // counts for the line. Once a turn is stored, later losses leave it unchanged.
  const int32_t Key = Last ? Last->UID : M->UID;
  if (ModelLosses.GetValue(Key) != 0) return;
  const TWorld* W = GetWorld();
  ModelLosses.Add(Key, W ? W->TurnNumber : IntLine[ilTurn]);
}

// ---- the commanders' theater modifiers ---------------------------------------------------------

void TFaction::BuildCICAbiMods() {
  AbiMods.Clear();
  TRegionCmns* Cmns = CmnsOf(*this);
  if (!Theaters || !Cmns) return;
  for (int32_t T = 0; T < Theaters->Count(); ++T) {
    const int32_t AreaUID = Theaters->Get(T)->UID;
    TCICAbiMods* Rec = nullptr;
    for (int32_t Kind : {0, 2}) {
      TSubUnit* L = Cmns->GetLeaderByPrevalence(AreaUID, UID, Kind, false);
      if (!L) continue;
      std::vector<TAbiSubU*> List;
      L->GetAbilities(abaLeader, 23, &List, true);
      for (const TAbiSubU* A : List) {
        if (!A->Definition) continue;
        // The record is created when the first ability turns up, so a theater without one has no
        // record and GetCICAbiMod answers 0 for it. Both commanders add to the same record.
        if (!Rec) {
          auto R = std::make_unique<TCICAbiMods>();
          R->Key = AreaUID;
          Rec = R.get();
          AbiMods.Add(std::move(R));
        }
        // Parameters come in pairs of slot and amount: 3, 10, 5, -2 adds 10 to slot 3 and takes 2
        // from slot 5. Pairs with a slot out of range are ignored.
        for (int32_t P = 0; P < 12; P += 2) {
          const int32_t Slot = A->Definition->GetParam(P);
          if (Slot >= 0 && Slot < CICAbiModsCount)
            Rec->Values[static_cast<size_t>(Slot)] += A->Definition->GetParam(P + 1);
        }
      }
    }
  }
}

// Key is the theater's UID, not its position in Theaters.
int32_t TFaction::GetCICAbiMod(int32_t Key, int32_t Index) const {
  if (Index < 0 || Index >= CICAbiModsCount) return 0;
  for (const auto& R : AbiMods)
    if (R->Key == Key) return R->Values[static_cast<size_t>(Index)];
  return 0;
}

// ---- national values ---------------------------------------------------------------------------

int32_t TFaction::GetDiplomatsGain() {
  const int32_t Ruler = GetRulerValue();
  // With modifiers of 200 and 10 and a ruler value of 20, A is (200 + 200) / 100 = 4. If the
  // no-change value is 10 and the change rate 5, B is 4 * 150 / 100 = 6.
  const int32_t A = RoundHalfEven((FM_GetFacModValue(154) + FM_GetFacModValue(155) * static_cast<double>(Ruler)) / 100.0);
  const int32_t B = RoundHalfEven(
      A * (static_cast<double>(Ruler - rulerNoChangeValue) * rulerChangeDiplomatGain + 100) / 100.0);
  // The inner max keeps the upper bound from falling below 0 when the stock exceeds the cap, as
  // std::clamp needs its bounds in order.
  return std::clamp(B, 0, std::max(0, GetDiplomatsCap() - GetAssetStock(astDiplomat)));
}

// Forms a range with GetForeignEntryCap, so a new rule setting needs a case in both; other values
// get the wide range of -1000 to 1000.
int32_t TFaction::GetForeignEntryMin() const {
  switch (rulForeignEntry) {
    case 0: return -150;
    case 1: return -100;
    case 2: return -50;
    default: return -1000;
  }
}

int32_t TFaction::GetForeignEntryCap() const {
  switch (rulForeignEntry) {
    case 0: return 75;
    case 1: return 100;
    case 2: return 125;
    default: return 1000;
  }
}

// ---- cached totals -----------------------------------------------------------------------------

int32_t TFaction::GetSupplyStockTotal() {
  // -1 marks a total that is not worked out, so a real total of 0 is not calculated again. Code
  // that changes stocks must put the mark back for the change to show.
  if (SupplyStockTotal == -1) CalcStockTotals();
  return SupplyStockTotal;
}

int32_t TFaction::GetAmmoStockTotal() {
  if (AmmoStockTotal == -1) CalcStockTotals();
  return AmmoStockTotal;
}

int32_t TFaction::GetPowerStockTotal() {
  if (PowerStockTotal == -1) CalcStockTotals();
  return PowerStockTotal;
}

int32_t TFaction::GetSpecOrder20Total() {
  if (SpecOrder20Total == -1) UpdateSpecOrderTotals();
  return SpecOrder20Total;
}

int32_t TFaction::GetSpecOrder21Total() {
  if (SpecOrder21Total == -1) UpdateSpecOrderTotals();
  return SpecOrder21Total;
}
