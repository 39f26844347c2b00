// Support reserves: stacks that carry more artillery or supply units than they need put the
// surplus into reserve groups (one unit, with an escort where the local balance is poor, or the
// whole stack when it is small), each holding a reserve agenda for the reception later in the
// pass.
#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
#include "ai/UAILandMissions.h"
#include "ai/UAIPickers.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDefs.h"
#include "factions/UFaction.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

using namespace aihelp;
using landmis::IsTheaterGroup;

namespace {

constexpr int32_t KindReserveArty = 12, KindReserveSupply = 13;
constexpr int32_t ReserveValue = 100, ReservePriority = 50;
constexpr int32_t FamilyGHQ = 11, FamilyHQ = 12;
// The artillery and support codes double as the support types of GetNeededSupport and must keep
// the values it expects.
constexpr int32_t SubRegular = 0, SubMilitia = 2, SubArtillery = 4, SubSupport = 5;
// Local ratios above which a detached support unit goes alone, or may take a regular escort.
constexpr double AloneRatio = 2.5, RegularEscortRatio = 1.5;
constexpr int32_t EscortMaxCmdCost = 3;
// A stack within both limits may become a reserve as a whole, without giving up a unit.
constexpr int32_t WholeMaxCombat = 3, WholeMaxSupport = 2;
constexpr int32_t OrderRail = 20, OrderRiver = 21;
constexpr int32_t KindMergeSlave = 8, KindResupply = 3;
// Reserves with artillery (supply) units, weighted by their number and by travel to the centre.
constexpr int32_t ArtyCriteria = 10, SupplyCriteria = 4098;
constexpr int32_t MaxPasses = 6;
constexpr int32_t DepletedLevel = 20, DepletedNear = 5, DepletedFar = 10;

// False without a map, for a negative number and for one at or past the region count. Agenda
// targets go through this check before the region commons are asked about them.
bool OnMapRegion(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  return Map && RegionUID >= 0 && RegionUID < Map->Count();
}

TCodeSet SubTypeSet(int32_t Sub) {
  TCodeSet S;
  S.set(static_cast<size_t>(Sub));
  return S;
}

// Militia first; a cheap regular where the balance allows it; none where the unit may go alone.
TUnit* PickEscort(TGroup& G, double Ratio) {
  // The two bounds make three bands: above 2.5 no escort, above 1.5 militia or else a regular
  // costing at most 3 command points, and at 1.5 or below militia only.
  if (Ratio > AloneRatio) return nullptr;
  if (TUnit* E = G.PickUnitOfSubTypes(SubTypeSet(SubMilitia), true, 0)) return E;
  TUnit* E = G.PickUnitOfSubTypes(SubTypeSet(SubRegular), true, 1);
  if (E && (E->GetCmdCost() > EscortMaxCmdCost || Ratio <= RegularEscortRatio)) return nullptr;
  return E;
}

}  // namespace

// The kind is read from the units the group holds, so they must be in place before the call.
// Artillery is tested first: a group with both artillery and supply becomes an artillery reserve.
void TAIEngine::MakeReserveAgenda(TGroup& G) {
  TAIADesc D;
  TAIAgenda::InitDescriptor(D);
  D.OwnerUID = G.UID;
  D.Kind = 0;
  if (G.CountUnitsOfSubTypes(SubTypeSet(SubArtillery), false) > 0)
    D.Kind = KindReserveArty;
  else if (G.CountSupplyUnits() > 0)
    D.Kind = KindReserveSupply;
  else
    AILog({"_SSP_", "Group", G.UID, G.GetName(), "in", G.StartSubSpace, G.GetStartRegionName(),
           "must be either an artillery or a supply"});
  D.BaseValue = ReserveValue;
  D.TargetRegion = G.StartSubSpace;
  D.Fitness = 100;
  D.Priority = ReservePriority;
  // The reserve agenda covers the current turn alone.
  D.BeginTurn = D.EndTurn = World().TurnNumber;
  G.Agendas.AddFromDesc(D);
}

// Prepares the reserves that ReceiveSupports later matches by agenda kind, so it has to run first.
// Stacks in regions with a local ratio of 1.0 or less keep all their support.
void TAIEngine::SplitSupports(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand <= 0) return;
  TGroup* Current = nullptr;
  try {
    AILog({" "});
    AILog({"Start of AI Split Supports (_SSP_)"});
    const TAIKindSet Reserves = AIKinds({KindReserveArty, KindReserveSupply});
    // Walking down keeps groups created at the end of the list out of the loop; the test below
    // covers a list that has become shorter.
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
      if (I >= F.Groups.Count()) continue;
      TGroup* G = F.Groups.Get(I);
      Current = G;
      // A reserve agenda has priority 50, so a stack already in reserve or holding anything as
      // strong is passed over.
      if (!G || !IsLandRegion(G->StartSubSpace) || G->GetKind() != 0 || !IsTheaterGroup(F, *G, T) ||
          G->IsFixedOrStatic(true, 0) || G->Agendas.MaxPriority() >= ReservePriority)
        continue;
      // A headquarters unit standing alone is not turned into a reserve.
      if (G->Count() == 1 && (G->HasFamily(FamilyGHQ) || G->HasFamily(FamilyHQ))) continue;
      TRegion* R = G->pStartRegion();
      if (!R || R->AILocalRatio <= 1.0) continue;
      const double Ratio = R->AILocalRatio;

      // One reserve per try: a try splits off one support unit, or makes the stack a reserve.
      auto Tries = [&](bool Supply) {
        const char* WholeText = Supply ? "Created Supply Reserve (whole group): " : "Created Arty Reserve (whole group): ";
        const char* UnitText = Supply ? "Created Supply Reserve: " : "Created Arty Reserve: ";
        // With two tries per kind a stack can give up as many as two artillery and two supply
        // reserves. The surplus is counted afresh on each try, since the previous one may have
        // changed the stack.
        for (int32_t Try = 0; Try < 2; ++Try) {
          // Once the whole stack is a reserve of either kind, the remaining tries do nothing,
          // those for supply included.
          if (G->Agendas.HasKindIn(Reserves)) continue;
          const int32_t Have =
              Supply ? G->CountSupplyUnits() : G->CountUnitsOfSubTypes(SubTypeSet(SubArtillery), false);
          // Needs a real surplus: six combat units call for 1 + 4 / 4 = 2 artillery, so a third
          // may leave but the second stays.
          if (Have <= GetNeededSupport(*G, Supply ? SubSupport : SubArtillery)) continue;
          if (G->IsPlainStack() && G->GetCmdPointsAvailable() <= ldrCommandMaximaRank1 + 1 &&
              G->CountCombatUnits(true) <= WholeMaxCombat && Have <= WholeMaxSupport) {
            MakeReserveAgenda(*G);
            AILog({"_SSP_", WholeText, G->UID, G->GetName(), "in", R->UID, R->GetName()});
            continue;
          }
          // Taking the single unit would leave an empty group behind.
          if (G->Count() == 1) continue;
          TUnit* U = G->PickUnitOfSubTypes(SubTypeSet(Supply ? SubSupport : SubArtillery), true, 0);
          // Leaves the lambda, not the method: this kind is finished, and the caller goes on.
          if (!U) return;
          if (U->HasGHQTag()) continue;
          // The support sub-type can hold units that are not supply units. A second pick in
          // another mode is tried and has to pass the same checks again.
          if (Supply && !U->IsSupplyUnit()) {
            U = G->PickUnitOfSubTypes(SubTypeSet(SubSupport), true, 2);
            if (!U || !U->IsSupplyUnit() || U->HasGHQTag()) continue;
          }
          // The new group starts in the source's region and takes over its entrenchment and
          // posture.
          TGroup* N = F.CreateGroup(R, -2, U->GetName(), 0, G->Entrenchment, G->InCS == 1, 0, G->Posture);
          if (!N) continue;
          N->AddUnit(U, updMove);
          // The escort never takes the source's last unit: an emptied stack would stay behind.
          if (TUnit* E = G->Count() > 1 ? PickEscort(*G, Ratio) : nullptr) N->AddUnit(E, updMove);
          // Called after the unit and any escort have moved in, because the agenda's kind depends
          // on the units found.
          MakeReserveAgenda(*N);
          AILog({"_SSP_", UnitText, N->UID, N->GetName(), "in", R->UID, R->GetName()});
        }
      };
      // Artillery goes first, so it has first claim on the two outcomes that exclude more
      // splitting: the whole stack in reserve and the last unit reached.
      Tries(false);
      Tries(true);
    }
  } catch (const std::exception& E) {
    Log({"TAIEngine.SplitSupports", "Exception caught:", E.what(), Current ? Current->UID : -1,
         Current ? Current->GetName() : std::string()},
        sevError, true, false, 0);
    return;
  }
  AILog({"Ended Split Supports"});
}

// Handles one kind of reserve per call, in stages: count the reserves, send depleted supply groups
// to refill, weigh the receivers, match reserves to them in passes, and clear the reserve agendas
// left over. Returns false only after a caught exception.
bool TAIEngine::ReceiveSupports(TFaction& F, TArea& T, bool Supply) {
  if (T.CoreOwnPowLand <= 0) return true;
  const int32_t ReserveKind = Supply ? KindReserveSupply : KindReserveArty;
  const char* EndText = Supply ? "Ended Receive Supplies" : "Ended Receive Arties";
  // Tells the artillery error line which stage and group were being handled.
  std::string Progress = "Init";
  try {
    TWorld& W = World();
    const TRegionDefs* Map = GetRegionDefs();
    const int32_t Turn = W.TurnNumber;
    AILog({" "});
    AILog({Supply ? "Evaluating Receive Supplies (_RCS_)" : "Evaluating Receive Arties (_RCA_)"});
    int32_t Reserves = 0;
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
      TGroup* G = F.Groups.Get(I);
      if (!G || !IsTheaterGroup(F, *G, T) || !G->Agendas.BestOfKind(ReserveKind)) continue;
      ++Reserves;
      if (Supply)
        AILog({"_RCS_ Supply", G->GetDebugInfo()});
      else
        AILog({"_RCA_ Arty", G->GetDebugInfo(), "in reserve"});
    }
    AILog({Supply ? "_RCS_ Supplies found: " : "_RCA_ Artilleries found: ", Reserves, "in core Area"});
    if (Reserves == 0) {
      AILog({EndText});
      return true;
    }
    auto MoveOrders = [](TGroup& G) {
      // The rail and river orders are each set only if the group can use them.
      for (const int32_t O : {OrderRail, OrderRiver})
        if (G.CanUseSpecOrder(O)) G.SetSpecOrder(O, true, false);
    };
    auto DropReserveAgendas = [&](TGroup& G, const char* Text) {
      // Repeats until none is found, because a group may hold several agendas of this kind.
      // Without this a reserve could still be matched by kind after it has been given other work.
      while (TAIAgenda* A = G.Agendas.BestOfKind(ReserveKind)) {
        G.Agendas.Remove(A);
        if (Text) AILog({Supply ? "_RCS_ Supply" : "_RCA_ Arty", G.GetDebugInfo(), Text});
      }
    };

    if (Supply) {
      // Depleted supply reserves refill first, where the balance is safe at 5 and 10 steps.
      for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
        TGroup* G = F.Groups.Get(I);
        if (!G || !IsTheaterGroup(F, *G, T) || !G->Agendas.BestOfKind(ReserveKind)) continue;
        const TRegion* R = G->pStartRegion();
        if (!R || G->GetSupplyLevel(0) > DepletedLevel || R->AILocalRatio < 1.0) continue;
        // The region found within 5 serves only as a test of the nearer ground; the one found
        // within 10 becomes the target. Both need a local ratio of at least 1.0.
        const TRegion* Near = PickRegionInRange(F, R->UID, DepletedNear, G, aipick::rpcSupply | aipick::rpcTravel, nullptr);
        if (!Near || Near->AILocalRatio < 1.0) continue;
        TRegion* Far = PickRegionInRange(F, R->UID, DepletedFar, G, aipick::rpcSupply | aipick::rpcTravel, nullptr);
        if (!Far || Far->AILocalRatio < 1.0) continue;
        DropReserveAgendas(*G, nullptr);
        // Two extra turns leave time for the march, where a reserve agenda would end this turn.
        if (TAIAgenda* A = AddRegionAgenda(*G, Far->UID, KindResupply, 100, 100, 100)) A->EndTurn = Turn + 2;
        MoveOrders(*G);
        AILog({"_RCS_ Receive Supplies", G->GetName(), "is depleted and will instead resupply, in region", Far->GetName()});
      }
    }

    // Receivers, weighted by power and by what they need the reserve for.
    std::vector<std::pair<int32_t, int64_t>> Receivers;
    const TAIKindSet Holding = AIKinds({1, 2, 6, 16, 17, 25});
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
      TGroup* G = F.Groups.Get(I);
      if (!G || !IsLandRegion(G->StartSubSpace) || G->GetKind() != 0 || !IsTheaterGroup(F, *G, T) ||
          G->IsFixedOrStatic(true, 0))
        continue;
      if (!Supply) Progress = "Select " + std::to_string(G->UID) + " " + G->GetName();
      // A percentage applied to the receiver's power, starting from 100.
      int64_t Factor = 100;
      if (Supply) {
        const double Food = G->GetSupplyAutonomy(0), Ammo = G->GetSupplyAutonomy(1);
        // Food 0.5 and ammunition 1.0 give 100 + 500 + 100 = 700, so a stack of power 200 weighs
        // 1400. Shortage of food counts more than shortage of ammunition.
        Factor += Food <= 0.75 ? 500 : Food <= 1.5 ? 150 : 0;
        Factor += Ammo <= 0.75 ? 350 : Ammo <= 1.5 ? 100 : 0;
        // A larger stack without any supply unit of its own weighs 100 points more.
        if (G->Count() - G->CountLeaderOnlyUnits() >= ldrCommandMaximaRank1 && G->CountSupplyUnits() == 0) Factor += 100;
      } else {
        if (G->CountCombatUnits(false) == 0 && !G->IsGHQ()) continue;
        const TAIAgenda* A = G->Agendas.BestInKinds(Holding);
        // Artillery goes only to stacks with an agenda of one of these kinds; the others are not
        // receivers.
        if (!A) continue;
        if (A->Kind == 1) {
          // An enemy fort in the target region triples the weight, since this is where artillery
          // is wanted most.
          Factor = W.RegionCmns && OnMapRegion(A->TargetRegion) && W.RegionCmns->GetEnemyFortLevel(F.UID, A->TargetRegion) > 0 ? 300 : 100;
        } else if (A->Kind == 6) {
          Factor = 75;
        } else {
          const bool Valued = W.RegionCmns && OnMapRegion(A->TargetRegion) &&
                              W.RegionCmns->GetRegionValue(&F, A->TargetRegion, false) > 0;
          // The factor doubles for a valued target region, or for a stack that stands still with
          // entrenchment 3 or more.
          Factor = Valued || (!G->IsMoving() && G->Entrenchment >= 3) ? 200 : 100;
        }
      }
      Receivers.emplace_back(G->UID, static_cast<int64_t>(G->GetPower()) * Factor / 100);
    }
    int64_t Max = 0;
    for (const auto& [UID, Wt] : Receivers) Max = std::max(Max, Wt);
    // Scaled so that the heaviest receiver has 100: weights 1400 and 350 become 100 and 25.
    // Integer division takes very small ones to 0, and the divisor of at least 1 covers the case
    // where all are zero.
    for (auto& [UID, Wt] : Receivers) Wt = Wt * 100 / std::max<int64_t>(1, Max);

    // The better the land ratio, the farther reserves are fetched: 0.8 gives a range of 1, 2.5
    // gives 3.
    const int32_t Range = TruncInt(T.LandRatio) + 1;
    TRandomBag Bag;
    // The bag is refilled on each pass and a drawn receiver is taken out, so a stack can get one
    // reserve per pass and up to six in all.
    for (int32_t Pass = 0; Pass < MaxPasses && Reserves > 0; ++Pass) {
      Bag.Clear();
      for (const auto& [UID, Wt] : Receivers) Bag.Add(UID, static_cast<double>(Wt), false);
      while (Bag.Count() > 0 && Reserves >= 1) {
        TGroup* G = F.GetGroupByUID(Bag.Draw(true, true), true);
        if (!G) continue;
        if (!Supply) Progress = "Pick " + std::to_string(G->UID) + " " + G->GetName();
        const TAIKindSet Wanted = AIKinds({ReserveKind});
        const int32_t Criteria = Supply ? SupplyCriteria : ArtyCriteria;
        // Looks first around the region where the receiver will end its move, then around the one
        // where it stands.
        TGroup* S = PickGroup(F, G, G->EndSubSpace, Range, 0, 100, Wanted, Criteria, nullptr);
        if (!S || S == G) S = PickGroup(F, G, G->StartSubSpace, Range, 0, 100, Wanted, Criteria, nullptr);
        // A reserve never joins itself.
        if (!S || S == G) continue;
        const TRegion* SR = S->pStartRegion();
        // From two steps away, a reserve does not set out where its own local ratio is below 1.0.
        // The receiver then goes without for this pass.
        if (Map && SR && Map->GetTravelEstimate(S->StartSubSpace, G->StartSubSpace) >= 2 && SR->AILocalRatio < 1.0)
          continue;
        --Reserves;
        // Must come before the next search: without its reserve agenda the group no longer matches
        // the wanted kind and is not sent twice.
        DropReserveAgendas(*S, nullptr);
        // For supply the merge is worth the receiver's power; for artillery it is the same for all
        // receivers, taken from the theater's most valued region, or 0 without one.
        const int32_t Value = Supply ? G->GetPower() : (T.MaxValRegion ? T.MaxValRegion->AISelfVal : 0);
        if (TAIAgenda* A = AddMergeAgenda(*S, *G, KindMergeSlave, Value, Supply ? 100 : ReservePriority, 100))
          A->EndTurn = Turn + 2;
        MoveOrders(*S);
        AILog({Supply ? "_RCS_ Resupplying:" : "_RCA_ Artillery", S->GetDebugInfo(), "moving toward", G->GetDebugInfo()});
      }
    }

    // The reserves not sent lose their reserve agenda: the application sees only what was decided.
    if (!Supply) Progress = "Finalize";
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
      TGroup* G = F.Groups.Get(I);
      if (!G || !IsLandRegion(G->StartSubSpace) || G->GetKind() != 0 || !IsTheaterGroup(F, *G, T)) continue;
      if (Supply && G->IsFixedOrStatic(true, 0)) continue;
      DropReserveAgendas(*G, Supply ? "had one RCS agenda removed." : "had one RCA agenda removed.");
    }
  } catch (const std::exception& E) {
    if (Supply)
      Log({"TAIEngine.ReceiveSupports", "Exception caught:", E.what()}, sevError, true, false, 0);
    else
      Log({"TAIEngine.ReceiveSupports", "Exception caught:", E.what(), Progress}, sevError, true, false, 0);
    return false;
  }
  AILog({EndText});
  return true;
}
