// What the element, leader and command rules read of a unit: lone leaders, headquarters,
// the command cost, the definition's area, the unit's terrain abilities and the nations its
// leaders may command.

#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UUnitDef.h"
#include "forces/UGroup.h"
#include "forces/USubUnitRules.h"
#include "forces/UUnit.h"

namespace forcesrules {

int32_t RegionTerrain(int32_t RegionUID) {
  const TRegionDefs* Map = GetRegionDefs();
  if (!Map || RegionUID < 0 || RegionUID >= Map->Count()) return -1;
  const TTerrainDef* T = Map->GetTerrainDef(RegionUID);
  return T ? T->UID : -1;
}

}  // namespace forcesrules

bool TUnit::IsLeaderOnly() const { return Count() == 1 && Get(0)->IsLeaderOnly(); }

bool TUnit::HasElementOfFamily(int32_t Family) const {
  for (const auto& E : *this)
    if (const TModel* M = E->GetModel(); M && M->Family == Family) return true;
  return false;
}

bool TUnit::IsHQ() const {
  return HasElementOfFamily(12) || (FormationLevel >= 1 && FormationLevel <= 3);
}

bool TUnit::IsSupportOnly() const {
  // An element of family 11 makes it one, else every element must be support: both read in
  // one walk, each element's model looked up once (a refresh asks this of every unit).
  bool AllSupport = true;
  for (const auto& E : *this) {
    const TModel* M = E->GetModel();
    if (M && M->Family == 11) return true;
    if (!M || !M->IsSupport) AllSupport = false;
  }
  return AllSupport;
}

int32_t TUnit::GetCombinedCount() const {
  int32_t N = 0;
  const int32_t Fields = CountFields(CombinedUnits, '&');
  for (int32_t I = 1; I <= Fields; ++I)
    if (!Trim(GetWord(CombinedUnits, I, '&', false)).empty()) ++N;
  return N;
}

// A unit that combines none costs its definition's points, headquarters or not: the
// elements' families are looked at only for one that does (a refresh asks every unit's cost).
int32_t TUnit::GetCmdCost() const { return GetCmdCostAs(!CombinedUnits.empty() && IsHQ()); }

int32_t TUnit::GetCmdCostAs(bool HQ) const {
  if (HQ && GetCombinedCount() > 0) return ldrCommandCostCombiUnit;
  const TUnitDef* Def = GetUnitDef();
  return Def ? Def->CmdCost : 0;
}

bool TUnit::IsInDefArea() const {
  const TUnitDef* Def = GetUnitDef();
  if (!Def || Def->AutoRaise == -1 || Def->Area == -1 || !Areas) return false;
  return Areas->RegionInList(Def->Area, StartSubSpace);
}

namespace forcesrules {

namespace {
// The walk of both GatherTerrainAbilities, made in each: the daily walks of every unit read
// the terrain themselves, with no call more than before.
inline void GatherOnTerrain(TUnit& U, int32_t Kind, int32_t Terrain, std::vector<TAbiSubU*>& Candidates) {
  Candidates.clear();
  std::vector<TAbiSubU*> Own;
  for (const auto& E : U) {
    if (!ListsAbilities(*E, 1, Kind)) continue;  // most elements hold none
    E->GetAbilities(1, Kind, &Own, true);
    KeepTerrainAbilities(Own, Terrain, Candidates);
  }
}
}  // namespace

void GatherTerrainAbilities(TUnit& U, int32_t Kind, std::vector<TAbiSubU*>& Candidates) {
  GatherOnTerrain(U, Kind, RegionTerrain(U.StartSubSpace), Candidates);
}

void GatherTerrainAbilities(TUnit& U, int32_t Kind, int32_t Terrain, std::vector<TAbiSubU*>& Candidates) {
  GatherOnTerrain(U, Kind, Terrain, Candidates);
}

void SelectTerrainAbilities(const std::vector<TAbiSubU*>& Candidates, const TModel* Target,
                            std::vector<TAbiSubU*>& List) {
  SelectBestPerFamily(Candidates, Target, true, List);
}

}  // namespace forcesrules

int32_t TUnit::GetTerrainAbilities(int32_t AKind, std::vector<TAbiSubU*>& List, TSubUnit* Element) {
  const TModel* Target = Element ? Element->GetModel() : nullptr;
  std::vector<TAbiSubU*> Candidates;
  forcesrules::GatherTerrainAbilities(*this, AKind, Candidates);
  forcesrules::SelectTerrainAbilities(Candidates, Target, List);
  return static_cast<int32_t>(List.size());
}

std::string TUnit::GetLeaderNations() {
  std::string R;
  if (!HasLeader()) return R;
  const TUnitDef* Def = GetUnitDef();
  const int32_t Kind = Def && Def->ModelTypes.Count() > 0 ? Def->GetModelKind() : -1;
  std::vector<TAbiSubU*> List;
  for (const auto& E : *this) {
    if (!E->IsLeader()) continue;
    const TModel* M = E->GetModel();
    R += M->NationTag + "|";
    if ((Kind == 0 && !E->IsLandLeader()) || (Kind == 2 && !E->IsNavalLeader())) continue;
    List.clear();
    E->GetAbilities(2, 14, &List, false);
    E->GetAbilities(3, 14, &List, false);
    for (const TAbiSubU* A : List) {
      const std::string Tag = A->Definition->StrParams[0];
      if (UpperCase(Tag) == "ALL_NATIONS") {
        // Every nation: the tags of all faction definitions, in definition order.
        std::string All;
        if (FactionDefs)
          for (const auto& D : *FactionDefs) All += D->FactionTag;
        return All;
      }
      R += Tag + "|";
    }
  }
  return R;
}
