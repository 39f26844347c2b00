// The faction's counters on the map: which stacks are drawn, which are drawn under another
// one (with the count shown on the top counter), the stacks that share a grid spot, and the
// cycling through them when a counter is clicked again.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "core/UGlobProc.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "database/UFactionDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

namespace {

// Counters of a region closer than this in x and in y are drawn as one.
constexpr int32_t MergeDistance = 10;
// Stacks within this grid distance share a grid spot.
constexpr int32_t GridShare = 1;

bool OnMainMap(const TGroup& G) { return G.StartGameSpace == (GameWorld ? GameWorld->MainMapUID : 0); }

bool InHarbour(TGroup& G) { return G.GetKind() == 2 && G.InCS == 1; }

// The grid spot's stacks of Group's region; false (reported) when the stack is off the main
// map. A missing view is reported and made.
bool GridCandidates(TFaction& F, TGroup* Group, std::vector<TGroup*>*& Out) {
  Out = nullptr;
  if (!Group) return false;
  if (!OnMainMap(*Group)) {
    Log({"TFaction.GetGridListGroups", "Group", Group->GetName(), ", not on main map"}, sevCritical);
    return false;
  }
  TRegion* R = F.Regions.Find(Group->StartSubSpace);
  if (!R) {
    Log({"TFaction.GetGridListGroups", "Group", Group->GetName(), ", region not found"}, sevCritical);
    R = F.Regions.Fetch(Group->StartSubSpace, true);
    if (!R) return false;
  }
  Out = &R->RegionGroups;
  return true;
}

}  // namespace

int32_t MapGridDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  MapSnapToGrid(X1, Y1);
  MapSnapToGrid(X2, Y2);
  const double DX = static_cast<double>(X1) - X2, DY = static_cast<double>(Y1) - Y2;
  return static_cast<int32_t>(std::sqrt(DX * DX + DY * DY));
}

void MapSnapToGrid(int32_t& X, int32_t& Y) {
  X = (X / MapGridSize) * MapGridSize;
  Y = (Y / MapGridSize) * MapGridSize;
}

void TFaction::BuildShownGroups(bool Force) {
  if (!Force && !DisplayList.empty()) return;
  DisplayList.clear();
  for (const auto& R : Regions) {
    if (R->RegionGroups.empty()) continue;
    for (int32_t Kind = 0; Kind <= 2; ++Kind) {
      TGroup* Best = nullptr;
      int32_t BestScore = 0;
      for (TGroup* G : R->RegionGroups) {
        if (G->GetKind() != Kind) continue;
        G->DisplayHidden = 0;
        if (G->InCS == 1) {
          DisplayList.push_back(G);
          continue;
        }
        int32_t Score = Kind == 2 ? G->Count() : G->GetTotalWeight();
        if (G->IsGHQ()) Score += 1000;
        else if (G->IsHQ()) Score += 100;
        if (!Best || Score > BestScore) {
          Best = G;
          BestScore = Score;
        }
      }
      if (Best) DisplayList.push_back(Best);
    }
  }
}

void TFaction::BuildDisplayCounters(TGroup* Focus) {
  DisplayList.clear();
  // The display order of the stacks; the faction's own list keeps its order (it is saved).
  // The region comes first in that order: the stacks are put in region buckets (keeping list
  // order) and each bucket sorted, which gives the whole sort's result at a fraction of its
  // comparisons (this runs every frame).
  int32_t MaxRegion = -1;
  for (const auto& G : Groups) MaxRegion = std::max(MaxRegion, G->StartSubSpace);
  std::vector<int32_t> Start(static_cast<size_t>(MaxRegion) + 3, 0);
  auto Bucket = [](const TGroup* G) { return static_cast<size_t>(std::max(G->StartSubSpace, -1) + 1); };
  for (const auto& G : Groups) ++Start[Bucket(G.get()) + 1];
  for (size_t I = 1; I < Start.size(); ++I) Start[I] += Start[I - 1];
  std::vector<TGroup*> Sorted(static_cast<size_t>(Groups.Count()));
  {
    std::vector<int32_t> Fill(Start.begin(), Start.end() - 1);
    for (const auto& G : Groups) Sorted[static_cast<size_t>(Fill[Bucket(G.get())]++)] = G.get();
  }
  for (size_t B = 0; B + 1 < Start.size(); ++B)
    if (Start[B + 1] - Start[B] > 1)
      std::stable_sort(Sorted.begin() + Start[B], Sorted.begin() + Start[B + 1],
                       [](const TGroup* X, const TGroup* Y) { return CompareGroupsForDisplay(X, Y) < 0; });
  for (auto It = Sorted.rbegin(); It != Sorted.rend(); ++It) {
    TGroup* G = *It;
    G->DisplayStackCount = 1;
    G->DisplayHidden = 1;
    if (G == Focus) continue;
    if (G->IsMoving()) {
      DisplayList.push_back(G);
      G->DisplayStackCount = CountGridGroups(G);
      G->DisplayHidden = 0;
    } else if (Focus && G->StartSubSpace == Focus->StartSubSpace) {
      DisplayList.push_back(G);
      G->DisplayHidden = 0;
      G->DisplayStackCount = CountGridGroups(G);
    } else if ((G->GetKind() == 0 && G->InCS == 1) || InHarbour(*G)) {
      DisplayList.push_back(G);
    } else if (DisplayList.empty()) {
      DisplayList.push_back(G);
      G->DisplayHidden = 0;
    } else {
      TGroup* L = DisplayList.back();
      if (G->StartSubSpace != L->StartSubSpace || std::abs(G->StartPosX - L->StartPosX) > MergeDistance ||
          std::abs(G->StartPosY - L->StartPosY) > MergeDistance || L->InCS == 1) {
        DisplayList.push_back(G);
        G->DisplayHidden = 0;
      } else if (!L->IsMoving()) {
        ++L->DisplayStackCount;
      }
    }
  }
  if (!Focus) return;
  int32_t Count = 1;
  for (auto It = DisplayList.begin(); It != DisplayList.end(); ++It) {
    TGroup* G = *It;
    if (G->StartSubSpace != Focus->StartSubSpace || std::abs(G->StartPosX - Focus->StartPosX) >= MergeDistance ||
        std::abs(G->StartPosY - Focus->StartPosY) >= MergeDistance)
      continue;
    if (!Focus->IsMoving()) {
      Count = G->DisplayStackCount;
      DisplayList.erase(It);
    } else {
      Count = CountGridGroups(Focus);
    }
    break;
  }
  Focus->DisplayStackCount = Count;
  if (Focus->Faction == this) DisplayList.push_back(Focus);
  Focus->DisplayHidden = 0;
}

int32_t TFaction::CountGridGroups(TGroup* Group) {
  std::vector<TGroup*>* Here = nullptr;
  if (!GridCandidates(*this, Group, Here)) return 0;
  int32_t N = 0;
  for (TGroup* G : *Here)
    if (MapGridDistance(G->StartPosX, G->StartPosY, Group->StartPosX, Group->StartPosY) <= GridShare) ++N;
  return N;
}

int32_t TFaction::GetGridListGroups(TGroup* Group, std::vector<TGroup*>& List) {
  List.clear();
  try {
    std::vector<TGroup*>* Here = nullptr;
    if (!GridCandidates(*this, Group, Here)) return 0;
    for (TGroup* G : *Here)
      if (MapGridDistance(G->StartPosX, G->StartPosY, Group->StartPosX, Group->StartPosY) <= GridShare)
        List.push_back(G);
  } catch (const std::exception&) {
    Log({"TFaction.GetGridListGroups", "Initialization error"}, sevCritical);
    List.clear();
  }
  return static_cast<int32_t>(List.size());
}

TGroup* TFaction::GetNextGroup(TGroup* Group) {
  std::vector<TGroup*>* Here = nullptr;
  if (!GridCandidates(*this, Group, Here)) return Group;
  if (Here->size() == 1) return Group;
  const std::string Own = Group->GetName();
  TGroup* Next = nullptr;
  TGroup* First = nullptr;
  for (TGroup* G : *Here) {
    if (G == Group ||
        MapGridDistance(G->StartPosX, G->StartPosY, Group->StartPosX, Group->StartPosY) > GridShare)
      continue;
    const std::string N = G->GetName();
    if (N > Own && (!Next || N < Next->GetName())) Next = G;
    if (!First || N < First->GetName()) First = G;
  }
  if (Next) return Next;
  return First ? First : Group;
}

void TFaction::RegroupArmies() {
  if (!::RegroupArmies) return;
  for (const auto& G : Groups) G->UpdatePositions();
}

const TFactionDef* TFaction::GetRegionDisplayFactionDef(int32_t RegionUID) const {
  const TFactionDef* Own = GetFactionDef();
  int32_t Index = -1;
  if (!RegionLooks.TryGetValue(RegionUID, Index)) return Own;
  if (FactionDefs && Index >= 0 && Index < FactionDefs->Count()) return FactionDefs->Get(Index);
  return Own;
}

void TFaction::ClearSkipMarks() {
  for (const auto& G : Groups) G->SkipMark = 0;
}

void TFaction::SetDistantUnloadAll(bool Value) {
  for (const auto& G : Groups)
    if (G->GetKind() == 0) G->SetDistantUnload(Value);
}
