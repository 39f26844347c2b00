// Least forms of operations that the stack operations call and whose own rules are built
// with other parts of the world model (paths, visibility, transport, region views, region
// supply, unit queries, element condition). Each is the smallest honest answer the callers here need; the
// owners' full rules replace these definitions.
#include <algorithm>

#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UModel.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

// Least form: the region after the stack's current one on its planned path; the
// destination when the path does not start where the stack stands. Re-planning a path that
// no longer fits comes with the paths and movement costs.
int32_t TGroup::GetNextSubSpaceUID() {
  if (Path.Count() >= 2 && Path.GetInt(0) == StartSubSpace) return Path.GetInt(1);
  return EndSubSpace;
}

// The unit sub-type 0..6 held by the most units (the first of the strictly highest counts),
// -1 when none; with WithLeaders -1 as well when that count and the units holding a leader
// together fall short of all units.
int32_t TGroup::GetDominantSubType(bool WithLeaders) const {
  int32_t Best = -1, BestCount = 0;
  for (int32_t S = 0; S <= 6; ++S) {
    TCodeSet One;
    One.set(static_cast<size_t>(S));
    const int32_t N = CountUnitsOfSubTypes(One, false);
    if (N > BestCount) {
      Best = S;
      BestCount = N;
    }
  }
  if (Best == -1 || !WithLeaders) return Best;
  int32_t Led = 0;
  for (const auto& U : *this)
    if (U->HasLeader()) ++Led;
  return BestCount + Led < Count() ? -1 : Best;
}

// Least form of the attack-target state: 0 without a previous region (or the owner's view
// of it) or for a stack that is not a land stack; 1 where the side holds the region; 8 for
// a landing (from a region that is not land, or by river from a navigable one); 7 across a
// crossing of type 17, 18, 24 or 25; else 1. "Came from the water" stands in for the
// movement rules' test that the stack could not enter its previous region.
int32_t TGroup::GetAttackTargetState() {
  TFaction* Owner = GetFaction();
  if (PrevSubSpace == -1 || GetKind() != 0 || !Owner || !Owner->Regions.Fetch(PrevSubSpace, false))
    return 0;
  TRegion* V = pStartRegion();
  if (V && V->GetAlliedControl() >= ctlNoBeachHead && !V->IsBesieged(false)) return 1;
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || PrevSubSpace < 0 || PrevSubSpace >= Map->Count()) return 1;
  if (!Map->IsLand(PrevSubSpace)) return 8;
  if (HasSpecOrder(21) && Map->IsNavigable(PrevSubSpace, GetWeather())) return 8;
  const int32_t Crossing = Map->GetCrossingType(PrevSubSpace, StartSubSpace);
  if (Crossing == 17 || Crossing == 18 || Crossing == 24 || Crossing == 25) return 7;
  return 1;
}

// The control of the factions friendly to the view's faction (itself included) in the
// region, from their own views of it.
int32_t TRegion::GetAlliedControl() const {
  const TFaction* Owner = GetFaction();
  if (!Owner) return Control;
  const TWorld* W = Owner->GetWorld();
  const TFactions* All = W ? W->Factions.get() : nullptr;
  if (!All) return Control;
  int32_t Sum = 0;
  bool Self = false;
  for (const auto& F : *All) {
    if (F.get() != Owner && !Owner->IsAlly(F.get())) continue;
    if (F.get() == Owner) Self = true;
    const TRegion* V = F->Regions.Fetch(UID, false);
    if (V) Sum += V->Control;
  }
  if (!Self) Sum += Control;  // a faction outside the game's list still counts its own
  return Sum;
}

namespace {
bool OMBRegion(const TRegion& R, bool Warfare) {
  if (rulCommerceMode == 2) {
    const TRegionDef* D = R.GetRegionDef();
    return D && D->IsTradeRegion;
  }
  const TFaction* F = R.GetFaction();
  if (!F) return false;
  auto Listed = [&](const TFaction& X) {
    return (Warfare ? X.WatchedSeaRegions : X.NavalPlanList).ContainsKey(R.UID);
  };
  return Listed(*F) || (F->StrongestEnemy && Listed(*F->StrongestEnemy));
}
}  // namespace

bool TRegion::IsOMBWarfareRegion() const { return OMBRegion(*this, true); }
bool TRegion::IsOMBIncomeRegion() const { return OMBRegion(*this, false); }

void TUnit::ClearGHQTag() {
  GHQTag.clear();
  ShownUnitTypeCache = -1;
  if (!Group) return;
  const std::vector<TGroup*> Attached = Group->AttachedHQs;
  for (auto It = Attached.rbegin(); It != Attached.rend(); ++It) (*It)->DetachFromGHQ();
}

namespace {
// The count an element shows of something it has PerHit of per hit: drawn from a generator
// seeded by the turn and the element, so it stays the same through a turn.
int32_t ShownCount(const TSubUnit& E, int32_t PerHit) {
  if (PerHit <= 0) return 0;
  if (PerHit == 1) return E.Hits;
  const int32_t Turn = GameWorld ? GameWorld->TurnNumber : 0;
  SeededRandomSeed = static_cast<int32_t>(static_cast<uint32_t>(Turn + E.UID) * 10u);
  const int32_t Full = PerHit * E.Hits;
  return std::max(Full - SeededRandom(Full) / 20, PerHit / 20 + 1);
}
}  // namespace

int32_t TSubUnit::GetMen() {
  const TModel* M = GetModel();
  return M ? ShownCount(*this, M->MenPerHit) : 0;
}
int32_t TSubUnit::GetGuns() {
  const TModel* M = GetModel();
  return M ? ShownCount(*this, M->GunsPerHit) : 0;
}
int32_t TSubUnit::GetHorses() {
  const TModel* M = GetModel();
  return M ? ShownCount(*this, M->HorsesPerHit) : 0;
}
