// Splitting stacks: a detachment drawn by counts of line, artillery and supply units with
// leaders handed over by command balance, and the separation of a mixed stack into a fleet
// and an army. Each operation makes at most one new stack, in the source's region.
#include <exception>
#include <functional>

#include "core/ZuProcUtils.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "regions/URegion.h"

// Divides one stack of a faction into two, either by requested numbers of units or by separating
// land units from naval ones. The new stack is made only when the first unit is about to move, so
// a null answer means that nothing has left the source. Split works through line, artillery and
// supply units in that order and hands over leaders last, because their choice depends on the
// command balance the earlier moves left. The two land and naval splits walk the units from the
// end, as the source shrinks during the walk, and settle both names afterwards.
void InitSplitParams(TSplitParams& Params) { Params = TSplitParams(); }

namespace {

// A unit without a definition or model types gives -1, which matches neither land (0) nor naval
// (2), so both separations leave it in the source.
int32_t UnitDefKind(const TUnit& U) {
  const TUnitDef* D = U.GetUnitDef();
  return D && D->ModelTypes.Count() > 0 ? D->GetModelKind() : -1;
}

// With cohesion in use the worse of the two percentages counts: 80 in health and 55 in cohesion
// give 55.
int32_t ReadinessOf(TUnit& U, const TSplitParams& P) {
  const int32_t Health = U.GetHitsPercent(P.HealthOnFullHits == 0);
  return P.UseCohesion ? std::min(Health, U.GetAvgCohesionPerc()) : Health;
}

}  // namespace

// P is taken by value because the draws count its wanted numbers down; the caller's parameters
// stay as they were. A stack of fewer than two units is not split.
TGroup* TGroup::Split(TSplitParams P) {
  if (Count() < 2 || !Faction) return nullptr;
  if (!rulCohesion) P.UseCohesion = 0;
  TRegion* Home = pStartRegion();
  if (!Home) return nullptr;
  TGroup* New = nullptr;
  // Creates the new stack on first use, so a split for which no unit qualifies leaves no empty
  // stack behind. False, from a failed creation or transfer, ends the current draw.
  auto Move = [&](TUnit* U) {
    if (!New)
      New = Faction->CreateGroup(Home, -2, "_genName", -1, Entrenchment, InCS == 1, 0, Posture);
    return New && New->AddUnit(U, updMove);
  };

  // One draw: candidates enter a bag, then units are drawn while the source can spare them.
  auto Draw = [&](TRandomBag& Bag, int32_t& Wanted, const std::function<bool()>& CanSpare,
                  const char* Text, const char* Type) {
    // All limits are tested again before each unit, since every move lowers the source's counts.
    // With 5 line units, LineKeep 3 and LineCount 4, two are moved and the draw stops at 3. The
    // test for two units keeps a draw from taking the last one.
    while (Bag.Count() > 0 && Count() >= 2 && Wanted > 0 && CanSpare()) {
      --Wanted;
      const int32_t UID = Bag.Draw(true, true);
      TUnit* U = GetUnitByUID(UID, true);
      if (!U) {
        Log({"TGroup.Split", Text, GetName(), Type}, sevError, true, false, 0);
        return;
      }
      if (!Move(U)) return;
    }
  };

  // Line units.
  TCodeSet Set;
  if (P.LineSet1Only)
    Set.set(1);
  else if (P.LineSet2Only)
    Set.set(2);
  else
    for (int32_t S : {0, 1, 2, 3}) Set.set(static_cast<size_t>(S));
  const bool Had0 = Set.test(0);
  if (!Had0 && P.SubType0Count > 0) Set.set(0);
  {
    TRandomBag Bag;
    // Limits how many sub-type 0 units become candidates: with SubType0Count 2, the second one
    // takes the sub-type out of Set and later ones are passed over. A count of 0 never meets the
    // test for zero after its decrement, so it sets no limit.
    int32_t Sub0Left = P.SubType0Count;
    for (const auto& U : *this) {
      if (P.LineCount <= 0) break;
      if (U->IsLeaderOnly()) continue;
      const int32_t S = U->GetSubTypeCached();
      if (S < 0 || S > 255 || !Set.test(static_cast<size_t>(S))) continue;
      if (CountUnitsOfSubTypes(Set, false) <= P.LineKeep) continue;
      // MaxReadiness is an upper bound: fitter units stay, so a low value picks out the worn ones.
      if (ReadinessOf(*U, P) > P.MaxReadiness) continue;
      Bag.Add(U->UID, 1, false);
      if (S == 0 && --Sub0Left == 0) Set.reset(0);
    }
    // Sub-type 0 may have been taken out above only to limit the candidates; where it belonged to
    // the chosen set it must count again towards LineKeep during the draw.
    if (Had0) Set.set(0);
    Draw(Bag, P.LineCount, [&] { return CountUnitsOfSubTypes(Set, false) > P.LineKeep; },
         "Erroneous logic while picking line units, for group", "Line type");
  }

  // Artillery units.
  if (Count() > 0) {
    TCodeSet Art;
    Art.set(4);
    TRandomBag Bag;
    for (const auto& U : *this) {
      if (P.ArtilleryCount <= 0) break;
      if (U->IsLeaderOnly() || U->GetSubTypeCached() != 4) continue;
      if (CountUnitsOfSubTypes(Art, false) <= P.ArtilleryKeep) continue;
      if (ReadinessOf(*U, P) > P.MaxReadiness) continue;
      Bag.Add(U->UID, 1, false);
    }
    Draw(Bag, P.ArtilleryCount,
         [&] { return CountUnitsOfSubTypes(Art, false) > P.ArtilleryKeep; },
         "Erroneous logic while picking units, for group", "artilley type");
  }

  // Supply units.
  if (Count() > 0) {
    TRandomBag Bag;
    for (const auto& U : *this) {
      if (P.SupplyCount <= 0) break;
      // Supply units are chosen without regard to MaxReadiness; only SupplyKeep and the wanted
      // count limit them.
      if (!U->IsSupplyUnit() || CountSupplyUnits() <= P.SupplyKeep) continue;
      Bag.Add(U->UID, 1, false);
    }
    Draw(Bag, P.SupplyCount, [&] { return CountSupplyUnits() > P.SupplyKeep; },
         "Erroneous logic while picking units, for group", "suply type");
  }

  // Leaders, by the command balance of both stacks.
  if (P.GiveLeader && New) {
    const int32_t R1 = ldrCommandMaximaRank1, R2 = ldrCommandMaximaRank2,
                  R3 = ldrCommandMaximaRank3;
    bool Chain = false;  // from the second step on, GHQ and HQ command units stay
    // Hands over one leader unit of at least MinCommand, but never the source's last unit. If the
    // leader picked exceeds MaxCommand the attempt ends; no second choice is looked for.
    auto Give = [&](int32_t MinCommand, int32_t MaxCommand) {
      if (Count() <= 1) return false;
      TUnit* U = PickLeaderUnitByCommand(MinCommand, false, false, P.AllowLeadersWithTroops != 0,
                                         New->GetKind(), Chain);
      if (!U) return false;
      if (MaxCommand != MaxInt) {
        TSubUnit* L = U->GetLeader();
        if (!L || L->GetCommand() > MaxCommand) return false;
      }
      return New->AddUnit(U, updMove);
    };
    auto Bs = [&] { return GetCmdPointsMargin(); };
    auto Bn = [&] { return New->GetCmdPointsMargin(); };
    // One leader is sought who covers the whole shortage without commanding more than the source
    // has to spare: margins of -3 in the new stack and 8 in the source ask for a command from 3 to
    // 8.
    if (Bs() >= R2 && Bn() < 0) Give(-Bn(), Bs());
    Chain = true;
    if (Bn() >= -R2 && Bn() <= -R1 - 1 && Bs() >= R2) Give(R2, MaxInt);
    if (Bn() >= -R1 && Bn() <= -1 && Bs() >= R1) Give(R1, MaxInt);
    // The margins are read again before each attempt, so the handover stops once the new stack has
    // no shortage or the source falls below R1. At most 18 attempts are made.
    for (int32_t Round = 0; Round < 6; ++Round)
      for (int32_t C : {R1, R3, R2})
        if (Bs() >= R1 && Bn() < 0) Give(C, MaxInt);
    // A new stack that needs no command points never shows a shortage, so the steps above give it
    // no leader; here it may still get one.
    if (Bs() >= R1 && !New->GetLeader() && New->GetCmdPointsNeeded() == 0) {
      bool Moved = false;
      if (Bs() >= R2) Moved = Give(R2, MaxInt);
      if (!Moved && Bs() >= R1) Moved = Give(R1, MaxInt);
      if (!Moved && Bs() >= R3) Give(R3, MaxInt);
    }
  }
  return New;
}

TGroup* TGroup::SplitLandFromNav(int32_t Channel) {
  TGroup* New = nullptr;
  try {
    bool HasNaval = false;
    for (const auto& U : *this)
      if (UnitDefKind(*U) == 2) HasNaval = true;
    if (!HasNaval || !Faction) return nullptr;
    TRegion* Home = pStartRegion();
    if (!Home) return nullptr;
    const TRegionDefs* Map = GetRegionDefs();
    // A StartSubSpace outside the region table counts as not water.
    const bool Water = Map && StartSubSpace >= 0 && StartSubSpace < Map->Count() &&
                       !Map->IsLand(StartSubSpace);
    for (int32_t I = Count() - 1; I >= 0; --I) {
      if (I >= Count()) continue;
      TUnit* U = Get(I);
      if (UnitDefKind(*U) != 0) continue;
      // A leader who cannot lead on land stays with the fleet. One who can lead both goes ashore
      // only while the army has no leader yet.
      if (TSubUnit* L = U->GetLeader()) {
        if (!L->IsLandLeader()) continue;
        if (L->IsNavalLeader() && New && New->GetLeader()) continue;
      }
      if (!New) {
        const bool City = Home->GetCity() != nullptr;
        // An army still on water gets no entrenchment. In a city it takes posture 1 instead of the
        // source's, and the order and rules of engagement below are not copied.
        New = Faction->CreateGroup(Home, -2, "_genName", 0, Water ? 0 : Entrenchment,
                                   City && !Water, 0, City ? 1 : Posture);
        if (!New) return nullptr;
        if (!City) {
          if (HasSpecOrder(6)) New->SetSpecOrder(6, true, false);
          New->SetROE(GetROE());
        }
        if (Water) {
          New->Entrenchment = 0;
          New->InCS = 0;
        }
        Log({"Disembark:", New->GetName(), "created in region", Home->GetName()}, sevReport,
            true, false, Channel);
      }
      New->AddUnit(U, updMove);
    }
    if (New) {
      UpdateName();
      New->UpdateName();
    }
  } catch (const std::exception& X) {
    Log({"TGroup.SplitLandFromNav", "Exception caught:", X.what()}, sevCritical, true, false, 0);
  }
  // After an exception this still hands back the stack made so far, with the units already moved
  // into it.
  return New;
}

TGroup* TGroup::SplitNavFromLand(int32_t Channel) {
  TGroup* New = nullptr;
  try {
    bool HasNaval = false, HasLand = false;
    for (const auto& U : *this) {
      const int32_t K = UnitDefKind(*U);
      if (K == 2) HasNaval = true;
      if (K == 0) HasLand = true;
    }
    // Both kinds must be present: the land units are what remains in the source once every naval
    // unit has gone.
    if (!HasNaval || !HasLand || !Faction) return nullptr;
    TRegion* Home = pStartRegion();
    if (!Home) return nullptr;
    for (int32_t I = Count() - 1; I >= 0; --I) {
      if (I >= Count()) continue;
      TUnit* U = Get(I);
      if (UnitDefKind(*U) != 2) continue;
      if (!New) {
        New = Faction->CreateGroup(Home, -2, "_genName", 2, 0, false, 0, Posture);
        if (!New) return nullptr;
        Log({"SplitNavFromLand:", New->GetName(), "created in region", Home->GetName()},
            sevReport, true, false, Channel);
      }
      New->AddUnit(U, updMove);
    }
    if (New) {
      UpdateName();
      New->UpdateName();
    }
  } catch (const std::exception& X) {
    Log({"TGroup.SplitNavFromLand", "Exception caught:", X.what()}, sevCritical, true, false, 0);
  }
  return New;
}
