// Training and model upgrades, once a turn right after the orders are merged: stationary
// stacks gain the experience of their training abilities, elements move up their models'
// technology and training chains by chance, veterans by experience, obsolete elements are
// refitted from the replacement pools where a structure serves, and units are re-labelled to
// the automatic upgrade definition that fits their elements better.
#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "core/UGlobProcCalendar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "host/UHost.h"
#include "regions/URegion.h"
#include "regions/UWorld.h"

namespace {

constexpr int32_t TrainingAbility = 3;
// A veteran's training upgrade: per cent chance per experience level, per cent experience kept
// (also the base of a refit's experience factor).
constexpr int32_t VeteranChancePerLevel = 10, VeteranKeeps = 75;
// The faction modifier of the experience a refit keeps, by model family.
constexpr int32_t fmRefitExperience = 193;

struct TTrainingRecord {
  const TAbiDef* Def = nullptr;
  int32_t Count = 0;
  int32_t P(int32_t I) const { return Def->Params[static_cast<size_t>(I)]; }
};

// The training abilities the stack's leaders and units hold, one record per ability with the
// number of elements holding it, in the order first met.
std::vector<TTrainingRecord> TrainingRecords(const TGroup& G) {
  std::vector<TTrainingRecord> R;
  for (const auto& U : G)
    for (const auto& E : *U)
      for (const auto& A : E->Abilities) {
        const TAbiDef* D = A->Definition;
        if (!D || D->Kind != TrainingAbility) continue;
        auto It = std::find_if(R.begin(), R.end(), [&](const TTrainingRecord& X) { return X.Def == D; });
        if (It == R.end())
          R.push_back({D, 1});
        else
          ++It->Count;
      }
  return R;
}

TModel* ModelOf(int32_t UID) { return Models && UID >= 0 && UID < Models->Count() ? Models->Get(UID) : nullptr; }

// An element still bearing its model's name takes the new model's name.
bool KeepsModelName(const TSubUnit& E) {
  const TModel* M = E.GetModel();
  return E.Name.empty() || (M && E.Name == M->Name);
}

// Elements beyond what the definition lists for their model, summed over the unit's models;
// 999 without a definition.
int32_t Surplus(const std::map<int32_t, int32_t>& Counts, int32_t DefUID) {
  const TUnitDef* D = ListUnitDefs && DefUID >= 0 && DefUID < ListUnitDefs->Count() ? ListUnitDefs->Get(DefUID) : nullptr;
  if (!D) return 999;
  int32_t S = 0;
  for (const auto& [Model, N] : Counts) {
    int32_t Listed = 0;
    for (int32_t I = 0; I < D->ModelTypes.Count(); ++I)
      if (D->ModelTypes.Keys.GetInt(I) == Model) Listed += D->ModelTypes.IntValues.GetInt(I);
    S += std::max(0, N - Listed);
  }
  return S;
}

}  // namespace

bool THost::CheckTrainingAndUpgrades() {
  std::string Step = "Init";
  try {
    HostLog({"Starting CheckTrainingAndUpgrades"});
    TWorld& W = Game.World();
    for (int32_t FI = 0; W.Factions && FI < W.Factions->Count(); ++FI) {
      TFaction& F = *W.Factions->Get(FI);
      F.BuildCICAbiMods();
      for (int32_t GI = F.Groups.Count() - 1; GI >= 0; --GI) {
        TGroup& G = *F.Groups.Get(GI);
        if (G.IsMoving()) continue;
        Step = std::to_string(G.UID) + " " + G.GetName();
        TrainAndUpgrade(F, G);
      }
    }
    HostLog({"Ending CheckTrainingAndUpgrades"});
    return true;
  } catch (const std::exception& E) {
    Log({"THost.CheckTrainingAndUpgrades", "Exception caught:", E.what(), Step}, sevError);
    return false;
  }
}

void THost::TrainAndUpgrade(TFaction& F, TGroup& G) {
  TRegion* R = F.Regions.Fetch(G.StartSubSpace, true);
  std::vector<TSubUnit*> Elements;
  for (const auto& U : G)
    for (const auto& E : *U) Elements.push_back(E.get());
  const std::vector<TTrainingRecord> Records = TrainingRecords(G);
  int32_t T = 0;
  for (const TTrainingRecord& Rec : Records) T += Rec.P(0) * Rec.Count;

  auto Upgraded = [&](TSubUnit& E) {
    F.Events.MakeUnitUpgradedEvent(E.Name.empty() && E.GetModel() ? E.GetModel()->Name : E.Name, G.StartSubSpace);
  };

  // The abilities' upgrades.
  for (const TTrainingRecord& Rec : Records) {
    if (Rec.P(1) <= 0 && Rec.P(2) <= 0) continue;
    const int32_t Most = std::max(1, Rec.P(7));
    int32_t Done = 0;
    for (TSubUnit* E : Elements) {
      TUnit* U = E->GetUnit();
      if (!U || !U->IsSupplied()) continue;
      if (E->IsLeader() ? Rec.P(4) == 0 : Rec.P(5) == 0) continue;
      if (E->Experience < Rec.P(6)) continue;
      const TModel* M = E->GetModel();
      if (M && M->TechUpg != -1 && Dice(100) <= Rec.P(1)) {
        E->TechUpgradeLastGen(KeepsModelName(*E));
        E->SetExperience(E->Experience * Rec.P(3) / 100);
        Upgraded(*E);
        ++Done;
      } else if (M && M->TrainUpg != -1 && Dice(100) <= Rec.P(2)) {
        E->ChangeModelType(M->TrainUpg, KeepsModelName(*E));
        E->SetExperience(E->Experience * Rec.P(3) / 100);
        Upgraded(*E);
        ++Done;
      }
      if (Done >= Most) break;
    }
  }

  // Veterans.
  for (TSubUnit* E : Elements) {
    TUnit* U = E->GetUnit();
    const TModel* M = E->GetModel();
    if (E->IsLeader() || !U || !U->IsSupplied() || !M || M->TrainUpg == -1) continue;
    const int32_t Level = E->GetExpLevel();
    if (Level <= 0 || Level * VeteranChancePerLevel < Dice(100)) continue;
    E->ChangeModelType(M->TrainUpg, KeepsModelName(*E));
    E->SetExperience(E->Experience * VeteranKeeps / 100);
    Upgraded(*E);
  }

  // Refit from the pools.
  const int32_t Kind = G.GetKind();
  bool CanRefit = false;
  if (R && Kind == 0) {
    CanRefit = R->HasRecoveryStruc(0);
    if (CanRefit && F.AILevel == 0 && HardAttrition > 0) CanRefit = R->GetDepot() != nullptr;
  } else if (R && Kind == 2) {
    CanRefit = R->HasDockableHarbor() || G.Posture != 2;
  }
  if (CanRefit)
    for (const auto& U : G) {
      const bool Naval = U->GetKind() == 2;
      if (!U->IsSupplied() || (Naval && !F.CanUpgradeUnit(U.get()))) continue;
      for (const auto& E : *U) {
        const TModel* M = E->GetModel();
        if (E->IsLeader() || !M || M->TechUpg == -1 || !ModelOf(M->TechUpg) || !F.IsModelObsolete(M)) continue;
        if (F.GetRemplNumber(M->NationTag, M->Family, true) <= 0) continue;
        const int32_t MaxHits = E->MaxHits(), MaxCoh = E->MaxCohesion();
        if (E->Hits < MaxHits / 2 || E->GetCohesion() < MaxCoh / 2) continue;
        const int32_t Cost = StrToIntSafe(M->TechUpgCost, true, 0);
        E->SetHits(std::max(1, E->Hits - RoundHalfEven(Cost * static_cast<double>(MaxHits) / 100.0)));
        E->SetCohesion(std::max(1, E->GetCohesion() - RoundHalfEven(Cost * static_cast<double>(MaxCoh) / 100.0)));
        if (Naval) {
          U->SetUnderConstruction(true);
          E->UpgradedInConstruction = 1;
        }
        const int32_t Family = M->Family;
        E->ChangeModelType(M->TechUpg, KeepsModelName(*E));
        const int32_t Keep = std::clamp(F.FM_GetFacModValue(fmRefitExperience, Family) + VeteranKeeps, 0, 100);
        E->SetExperience(E->Experience * Keep / 100);
        F.Events.MakeUnitUpgradedEvent(E->Name.empty() && E->GetModel() ? E->GetModel()->Name : E->Name,
                                       U->StartSubSpace);
      }
    }

  // Automatic upgrade definitions.
  for (const auto& U : G) {
    const TUnitDef* D = U->GetUnitDef();
    if (!D || U->Count() == 0) continue;
    if (D->TechAutoUpg == -1 && D->TrainAutoUpg == -1) continue;
    if (U->UnitType == D->TechAutoUpg || U->UnitType == D->TrainAutoUpg) continue;
    std::map<int32_t, int32_t> Counts;
    for (const auto& E : *U) ++Counts[E->ModelUID];
    const int32_t S = Surplus(Counts, U->UnitType);
    const int32_t STrain = D->TrainAutoUpg == -1 ? 999 : Surplus(Counts, D->TrainAutoUpg);
    const int32_t STech = D->TechAutoUpg == -1 ? 999 : Surplus(Counts, D->TechAutoUpg);
    if (STrain < S)
      U->UnitType = D->TrainAutoUpg;
    else if (STech < S)
      U->UnitType = D->TechAutoUpg;
  }

  // Training.
  if (T != 0) {
    for (TSubUnit* E : Elements)
      if (!E->IsLeader()) E->SetExperience(E->Experience + T);
    HostLog({"Training of", G.UID, G.GetName(), "in region", G.StartSubSpace, ":", T, "experience"});
  }
}
