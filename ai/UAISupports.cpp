// Support reserves: stacks that carry more artillery or supply units than they need put the
// surplus into reserve groups (one unit, with an escort where the local balance is poor, or the
// whole stack when it is small), each holding a reserve agenda for the reception later in the
// pass.
#include <algorithm>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "ai/UAICoreRegions.h"
#include "ai/UAIEngine.h"
#include "ai/UAIHelpers.h"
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

namespace {

constexpr int32_t KindReserveArty = 12, KindReserveSupply = 13;
constexpr int32_t ReserveValue = 100, ReservePriority = 50;
constexpr int32_t FamilyGHQ = 11, FamilyHQ = 12;
constexpr int32_t SubRegular = 0, SubMilitia = 2, SubArtillery = 4, SubSupport = 5;
// Local ratios above which a detached support unit goes alone, or may take a regular escort.
constexpr double AloneRatio = 2.5, RegularEscortRatio = 1.5;
constexpr int32_t EscortMaxCmdCost = 3;
constexpr int32_t WholeMaxCombat = 3, WholeMaxSupport = 2;
constexpr int32_t OrderRail = 20, OrderRiver = 21;
constexpr int32_t KindMergeSlave = 8, KindResupply = 3;
// Reserves with artillery (supply) units, weighted by their number and by travel to the centre.
constexpr int32_t ArtyCriteria = 10, SupplyCriteria = 4098;
constexpr int32_t MaxPasses = 6;
constexpr int32_t DepletedLevel = 20, DepletedNear = 5, DepletedFar = 10;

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
  if (Ratio > AloneRatio) return nullptr;
  if (TUnit* E = G.PickUnitOfSubTypes(SubTypeSet(SubMilitia), true, 0)) return E;
  TUnit* E = G.PickUnitOfSubTypes(SubTypeSet(SubRegular), true, 1);
  if (E && (E->GetCmdCost() > EscortMaxCmdCost || Ratio <= RegularEscortRatio)) return nullptr;
  return E;
}

}  // namespace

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
  D.BeginTurn = D.EndTurn = World().TurnNumber;
  G.Agendas.AddFromDesc(D);
}

void TAIEngine::SplitSupports(TFaction& F, TArea& T) {
  if (T.CoreOwnPowLand <= 0) return;
  TGroup* Current = nullptr;
  try {
    const aicore::TCoreMarks Core(T);
    AILog({" "});
    AILog({"Start of AI Split Supports (_SSP_)"});
    const TAIKindSet Reserves = AIKinds({KindReserveArty, KindReserveSupply});
    for (int32_t I = F.Groups.Count() - 1; I >= 0; --I) {
      if (I >= F.Groups.Count()) continue;
      TGroup* G = F.Groups.Get(I);
      Current = G;
      if (!G || !IsLandRegion(G->StartSubSpace) || G->GetKind() != 0 || !Core.Has(G->StartSubSpace) ||
          G->IsFixedOrStatic(true, 0) || G->Agendas.MaxPriority() >= ReservePriority)
        continue;
      if (G->Count() == 1 && (G->HasFamily(FamilyGHQ) || G->HasFamily(FamilyHQ))) continue;
      TRegion* R = G->pStartRegion();
      if (!R || R->AILocalRatio <= 1.0) continue;
      const double Ratio = R->AILocalRatio;

      // One reserve per try: a try splits off one support unit, or makes the stack a reserve.
      auto Tries = [&](bool Supply) {
        const char* WholeText = Supply ? "Created Supply Reserve (whole group): " : "Created Arty Reserve (whole group): ";
        const char* UnitText = Supply ? "Created Supply Reserve: " : "Created Arty Reserve: ";
        for (int32_t Try = 0; Try < 2; ++Try) {
          if (G->Agendas.HasKindIn(Reserves)) continue;
          const int32_t Have =
              Supply ? G->CountSupplyUnits() : G->CountUnitsOfSubTypes(SubTypeSet(SubArtillery), false);
          if (Have <= GetNeededSupport(*G, Supply ? SubSupport : SubArtillery)) continue;
          if (G->IsPlainStack() && G->GetCmdPointsAvailable() <= ldrCommandMaximaRank1 + 1 &&
              G->CountCombatUnits(true) <= WholeMaxCombat && Have <= WholeMaxSupport) {
            MakeReserveAgenda(*G);
            AILog({"_SSP_", WholeText, G->UID, G->GetName(), "in", R->UID, R->GetName()});
            continue;
          }
          if (G->Count() == 1) continue;
          TUnit* U = G->PickUnitOfSubTypes(SubTypeSet(Supply ? SubSupport : SubArtillery), true, 0);
          if (!U) return;
          if (U->HasGHQTag()) continue;
          if (Supply && !U->IsSupplyUnit()) {
            U = G->PickUnitOfSubTypes(SubTypeSet(SubSupport), true, 2);
            if (!U || !U->IsSupplyUnit() || U->HasGHQTag()) continue;
          }
          TGroup* N = F.CreateGroup(R, -2, U->GetName(), 0, G->Entrenchment, G->InCS == 1, 0, G->Posture);
          if (!N) continue;
          N->AddUnit(U, updMove);
          // The escort never takes the source's last unit: an emptied stack would stay behind.
          if (TUnit* E = G->Count() > 1 ? PickEscort(*G, Ratio) : nullptr) N->AddUnit(E, updMove);
          MakeReserveAgenda(*N);
          AILog({"_SSP_", UnitText, N->UID, N->GetName(), "in", R->UID, R->GetName()});
        }
      };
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
