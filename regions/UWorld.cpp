/*
 * Builds and tears down the world and answers its default queries. The constructor creates the
 * owned lists and installs the standard fog-of-war test, but leaves GameWorld for others to set.
 * The event-state methods share AttackRuleStates through one name search, so a state must be added
 * before it can be read or changed.
 */
#include "regions/UWorld.h"

#include "core/ZuProcUtils.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegionCommon.h"

TWorld* GameWorld = nullptr;

TWorld::TWorld()
    : Factions(std::make_unique<TFactions>()),
      RegionCmns(std::make_unique<TRegionCmns>()),
      Crises(std::make_unique<TCrisisList>(this)),
      GroupSeenBy(&GroupSeenByFactionUID) {}

TWorld::~TWorld() {
  // Runs before the owned members are freed, so their destructors already find GameWorld nil;
  // destroying another world leaves the pointer alone.
  if (GameWorld == this) GameWorld = nullptr;
}

TFactions* TWorld::LookupFactions() const {
  return ReadingRequests && RequestFactions ? RequestFactions : Factions.get();
}

// With last turn 20, turn 21 still answers 0 and turn 22 answers 4.
int32_t TWorld::IsGameOver() const {
  constexpr int32_t Over = 4;
  // In 64 bits: a last turn at the top of the range has no turn after the next.
  if (static_cast<int64_t>(TurnNumber) > static_cast<int64_t>(GetLastTurn()) + 1) return Over;
  if (Factions)
    for (const auto& F : *Factions)
      if (F->IntLine[ilVictoryState] != 0) return Over;
  return 0;
}

void TWorld::GetCoo(int32_t /*FactionUID*/, int32_t RegionUID, int32_t& X, int32_t& Y,
                    int32_t /*Kind*/) {
  // X and Y keep the caller's values when the region is unknown.
  if (!RegionDefs || RegionUID < 0 || RegionUID >= RegionDefs->Count()) return;
  const TRegionDef* D = RegionDefs->Get(RegionUID);
  X = D->XC;
  Y = D->YC;
}

void TWorld::GetLeaderRankSymbol(bool IsLandLeader, int32_t Rank, std::string& ImageName) const {
  // A naval leader of rank 7 gets "symbol_admiral_1.png".
  const int32_t Shown = Rank >= 2 && Rank <= 5 ? Rank : 1;
  ImageName = std::string(IsLandLeader ? "symbol_general_" : "symbol_admiral_") +
              std::to_string(Shown) + ".png";
}

// ---- battle services ----

static TWorld::TEventStateRef* FindAttackRuleState(std::vector<TWorld::TEventStateRef>& L,
                                                  const std::string& Name) {
  const std::string Key = Trim(Name);
  // The first match wins; the pointer returned lasts only until AttackRuleStates grows.
  for (auto& S : L)
    if (Trim(S.Name) == Key) return &S;
  return nullptr;
}

bool TWorld::GetEventState(const std::string& Name, int32_t& Current, int32_t& Maximum) {
  TEventStateRef* S = FindAttackRuleState(AttackRuleStates, Name);
  if (!S) return false;
  Current = S->Current;
  Maximum = S->Maximum;
  return true;
}

void TWorld::SetEventStateMaximum(const std::string& Name, int32_t Maximum) {
  if (TEventStateRef* S = FindAttackRuleState(AttackRuleStates, Name)) S->Maximum = Maximum;
}

void TWorld::AddEventState(const std::string& Name, int32_t Current, int32_t Maximum) {
  // Duplicates are not tested: a later entry of the same trimmed name stays hidden behind the
  // first.
  AttackRuleStates.push_back({Name, Current, Maximum});
}
