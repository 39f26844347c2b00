#include "factions/UPathLinkWatch.h"

#include <algorithm>
#include <cstdint>

#include "core/USettings.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "database/UTerrainDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

namespace {

int64_t LinkTotal(const TMap& Map) {
  int64_t N = 0;
  for (const auto& R : Map) N += R->Links.Count();
  return N;
}

// The lists by region, from (region, candidate) pairs.
void ByRegion(int32_t Regions, std::vector<std::pair<int32_t, int32_t>>& Pairs, std::vector<int32_t>& Start,
              std::vector<int32_t>& List) {
  std::sort(Pairs.begin(), Pairs.end());
  Pairs.erase(std::unique(Pairs.begin(), Pairs.end()), Pairs.end());
  Start.assign(static_cast<size_t>(Regions) + 1, 0);
  for (const auto& P : Pairs) ++Start[static_cast<size_t>(P.first) + 1];
  for (size_t I = 1; I < Start.size(); ++I) Start[I] += Start[I - 1];
  List.clear();
  for (const auto& P : Pairs) List.push_back(P.second);
}

}  // namespace

void TPathLinkWatch::BuildIndex(const TMap& Map, int64_t Links) {
  FMap = &Map;
  FMapCount = Map.Count();
  FMapLinks = Links;
  ++FIndex;
  FCandidates.clear();
  FCommons.clear();
  FWatched.clear();
  FStateStart.clear();
  FState.clear();
  FChanges.clear();
  FMemos.clear();
  FNearNaval.clear();
  FNearList.clear();
  FAskFrom = FAskTo = 0;
  FIndexSafe = true;
  const int32_t Last = TerrainDefs ? TerrainDefs->Count() - 1 : -1;
  std::vector<std::pair<int32_t, int32_t>> All, Common;
  int32_t Position = 0;
  for (const auto& R : Map) {
    // Region UIDs from 0 in list order: the index addresses regions by UID.
    if (R->UID != Position++) {
      FIndexSafe = false;
      return;
    }
    for (const auto& L : R->Links) {
      if (!IsCuttableCrossing(L->Crossing)) continue;
      const int32_t A = R->UID, B = L->RegionUID;
      // A link the map or the terrains cannot answer for is reported at every question: such
      // a map is asked in full, as it was.
      if (B < 0 || B >= FMapCount || L->Crossing > Last) {
        FIndexSafe = false;
        return;
      }
      const int32_t Index = static_cast<int32_t>(FCandidates.size());
      TCandidate C{A, B, static_cast<int32_t>(FCommons.size()), 0};
      for (const auto& LA : R->Links)
        for (const auto& LB : Map.Get(B)->Links)
          if (LA->RegionUID == LB->RegionUID) {
            if (LA->RegionUID < 0 || LA->RegionUID >= FMapCount) {
              FIndexSafe = false;
              return;
            }
            FCommons.push_back(LA->RegionUID);
            Common.emplace_back(LA->RegionUID, Index);
            All.emplace_back(LA->RegionUID, Index);
          }
      C.EndCommon = static_cast<int32_t>(FCommons.size());
      FCandidates.push_back(C);
      All.emplace_back(A, Index);
      All.emplace_back(B, Index);
    }
  }
  FNearNaval.assign(FCandidates.size(), 0);
  ByRegion(FMapCount, All, FAllStart, FAll);
  ByRegion(FMapCount, Common, FCommonStart, FCommon);
  for (int32_t R = 0; R < FMapCount; ++R)
    if (FAllStart[static_cast<size_t>(R) + 1] > FAllStart[static_cast<size_t>(R)]) FWatched.push_back(R);
}

void TPathLinkWatch::ReadRegion(TWorld& W, int32_t Region, std::vector<int64_t>& Out) {
  Out.push_back(FMap->Get(Region)->GetTerrainType());
  const size_t CountAt = Out.size();
  Out.push_back(0);
  // Only a stack that is naval, or whose kind is not known yet, is counted by the cut.
  for (TGroup* G : W.RegionCmns->Get(Region)->Groups) {
    if (G->KindCache != 2 && G->KindCache != -1) continue;
    Out.insert(Out.end(), {static_cast<int64_t>(reinterpret_cast<uintptr_t>(G)), int64_t{G->UID},
                           static_cast<int64_t>(reinterpret_cast<uintptr_t>(G->Faction)),
                           int64_t{G->Count()}, int64_t{G->KindCache}});
    ++Out[CountAt];
  }
}

void TPathLinkWatch::Refresh(TWorld& W) {
  FWorld = nullptr;
  const TMap* Map = RegionDefs;
  if (!Map || !W.RegionCmns) return;
  // The map's links are counted again with every new world or turn only: the walk touches
  // every region of the map, where a day reads only the watched ones, and the module's map
  // keeps its links while a turn is hosted.
  bool Rebuild = Map != FMap || Map->Count() != FMapCount;
  int64_t Links = FMapLinks;
  if (Rebuild || &W != FStateWorld || W.TurnNumber != FTurn) {
    Links = LinkTotal(*Map);
    Rebuild = Rebuild || Links != FMapLinks;
  }
  if (Rebuild) BuildIndex(*Map, Links);
  if (!FIndexSafe || W.RegionCmns->Count() < FMapCount) return;
  if (&W != FStateWorld || W.TurnNumber != FTurn) {
    // The faction's records name the turn they were made in: a new turn rebuilds in full.
    FChanges.clear();
    FStateStart.clear();
    FState.clear();
    FStateWorld = &W;
    FTurn = W.TurnNumber;
  }
  ++FGeneration;
  const int32_t Terrains = TerrainDefs ? TerrainDefs->Count() : 0;
  const bool Known = !FStateStart.empty();
  // Most days leave most watched regions as they were: the state last read stays in place,
  // and a new one is built only from the first region that changed on.
  bool Diverged = !Known;
  std::vector<int32_t> Start;
  std::vector<int64_t> State;
  if (Diverged) {
    Start.reserve(FWatched.size() + 1);
    State.reserve(FState.size());
  }
  std::vector<int64_t>& Cur = FRead;
  FNaval.clear();
  FNavalFactions.clear();
  for (size_t I = 0; I < FWatched.size(); ++I) {
    const int32_t R = FWatched[I];
    Cur.clear();
    ReadRegion(W, R, Cur);
    // A terrain outside the list is reported at every question about it: asked in full.
    if (Cur[0] < 0 || Cur[0] >= Terrains) return;
    if (Known) {
      const auto OldBegin = FState.begin() + FStateStart[I];
      const auto OldEnd = FState.begin() + FStateStart[I + 1];
      if (!std::equal(Cur.begin(), Cur.end(), OldBegin, OldEnd)) {
        FChanges.emplace_back(FGeneration, R);
        if (!Diverged) {
          Diverged = true;
          Start.reserve(FWatched.size() + 1);
          Start.assign(FStateStart.begin(), FStateStart.begin() + static_cast<std::ptrdiff_t>(I));
          State.reserve(FState.size() + Cur.size());
          State.assign(FState.begin(), OldBegin);
        }
      }
    }
    if (Diverged) {
      Start.push_back(static_cast<int32_t>(State.size()));
      State.insert(State.end(), Cur.begin(), Cur.end());
    }
    bool Naval = false;
    for (size_t K = 2; K < Cur.size(); K += 5) {
      const auto* F = reinterpret_cast<const TFaction*>(static_cast<uintptr_t>(Cur[K + 2]));
      if (Cur[K + 3] > 0) Naval = true;
      if (std::find(FNavalFactions.begin(), FNavalFactions.end(), F) == FNavalFactions.end())
        FNavalFactions.push_back(F);
    }
    if (Naval && FCommonStart[static_cast<size_t>(R) + 1] > FCommonStart[static_cast<size_t>(R)])
      FNaval.push_back(R);
  }
  if (Diverged) {
    Start.push_back(static_cast<int32_t>(State.size()));
    FStateStart.swap(Start);
    FState.swap(State);
  }
  for (int32_t C : FNearList) FNearNaval[static_cast<size_t>(C)] = 0;
  FNearList.clear();
  for (int32_t R : FNaval)
    for (int32_t K = FCommonStart[static_cast<size_t>(R)]; K < FCommonStart[static_cast<size_t>(R) + 1]; ++K) {
      const int32_t C = FCommon[static_cast<size_t>(K)];
      if (!FNearNaval[static_cast<size_t>(C)]) {
        FNearNaval[static_cast<size_t>(C)] = 1;
        FNearList.push_back(C);
      }
    }
  FWorld = &W;
}

void TPathLinkWatch::SetPFLinks(TFaction& F) {
  auto Memo = std::find_if(FMemos.begin(), FMemos.end(), [&F](const TMemo& M) { return M.Faction == &F; });
  if (!FWorld || F.GetWorld() != FWorld || RegionDefs != FMap || !FWorld->RegionCmns ||
      FWorld->TurnNumber != FTurn) {
    if (Memo != FMemos.end()) FMemos.erase(Memo);
    F.SetPFLinks();
    return;
  }
  if (!PFLinksWanted(F)) {
    if (F.PFLinkState != 0) F.ClearPFLinks();
    return;
  }
  if (Memo == FMemos.end()) {
    FMemos.emplace_back();
    Memo = FMemos.end() - 1;
    Memo->Faction = &F;
  }
  TMemo& M = *Memo;
  // The relations that the watched stacks' factions hold to this one.
  std::vector<std::pair<const TFaction*, bool>> Enemies;
  Enemies.reserve(FNavalFactions.size());
  for (const TFaction* X : FNavalFactions) Enemies.emplace_back(X, X && X->IsEnemyUID(F.UID));
  const bool Full = M.Generation == 0 || M.UID != F.UID || M.Turn != FTurn || M.Index != FIndex ||
                    M.ValueBySU != bloValueBySU_LinkCut || M.MaxPerc != bloMaxPerc_LinkCut ||
                    M.Enemies != Enemies;
  // The crossings to ask about again: near a naval stack for a full build, else those of the
  // regions that changed since the last.
  std::vector<int32_t> Ask;
  auto Take = [&Ask](const std::vector<int32_t>& Start, const std::vector<int32_t>& List, int32_t R) {
    Ask.insert(Ask.end(), List.begin() + Start[static_cast<size_t>(R)],
               List.begin() + Start[static_cast<size_t>(R) + 1]);
  };
  if (Full) {
    M.Blocked.clear();
    for (int32_t R : FNaval) Take(FCommonStart, FCommon, R);
    std::sort(Ask.begin(), Ask.end());
    Ask.erase(std::unique(Ask.begin(), Ask.end()), Ask.end());
  } else {
    if (FAskFrom != M.Generation || FAskTo != FGeneration) {
      FAskFrom = M.Generation;
      FAskTo = FGeneration;
      FChangedCandidates.clear();
      auto It = std::upper_bound(FChanges.begin(), FChanges.end(), std::make_pair(M.Generation, INT32_MAX));
      for (; It != FChanges.end(); ++It) {
        const size_t R = static_cast<size_t>(It->second);
        FChangedCandidates.insert(FChangedCandidates.end(), FAll.begin() + FAllStart[R], FAll.begin() + FAllStart[R + 1]);
      }
      std::sort(FChangedCandidates.begin(), FChangedCandidates.end());
      FChangedCandidates.erase(std::unique(FChangedCandidates.begin(), FChangedCandidates.end()),
                               FChangedCandidates.end());
      FChangedNear.clear();
      for (int32_t C : FChangedCandidates)
        if (FNearNaval[static_cast<size_t>(C)]) FChangedNear.push_back(C);
    }
    // A changed crossing far from any naval stack is open today: asked about only when it was
    // cut before.
    std::vector<int32_t> WasCut;
    std::set_intersection(M.Blocked.begin(), M.Blocked.end(), FChangedCandidates.begin(), FChangedCandidates.end(),
                          std::back_inserter(WasCut));
    std::set_union(FChangedNear.begin(), FChangedNear.end(), WasCut.begin(), WasCut.end(), std::back_inserter(Ask));
  }
  std::vector<int32_t> Blocked;
  Blocked.reserve(M.Blocked.size() + 4);
  // Kept: the cut crossings not asked about; then those asked about and cut.
  std::set_difference(M.Blocked.begin(), M.Blocked.end(), Ask.begin(), Ask.end(), std::back_inserter(Blocked));
  const size_t Kept = Blocked.size();
  for (int32_t C : Ask) {
    const TCandidate& K = FCandidates[static_cast<size_t>(C)];
    ++FEvaluated;
    if (F.IsCrossingBlocked(K.A, K.B)) Blocked.push_back(C);
  }
  std::inplace_merge(Blocked.begin(), Blocked.begin() + static_cast<std::ptrdiff_t>(Kept), Blocked.end());
  M.UID = F.UID;
  M.Turn = FTurn;
  M.Index = FIndex;
  M.ValueBySU = bloValueBySU_LinkCut;
  M.MaxPerc = bloMaxPerc_LinkCut;
  M.Generation = FGeneration;
  M.Enemies = std::move(Enemies);
  M.Blocked = std::move(Blocked);
  std::vector<std::pair<int32_t, int32_t>> Cut;
  Cut.reserve(M.Blocked.size());
  for (int32_t C : M.Blocked) Cut.emplace_back(FCandidates[static_cast<size_t>(C)].A, FCandidates[static_cast<size_t>(C)].B);
  if (F.PFLinkState == 1 && Cut == F.PFCutLinks) return;
  BuildPFLinks(F, std::move(Cut));
}
