// A faction's forces as counted: the obsolete model and structure generations that scripts
// declare and the models the faction fields in their place, whether a unit may be upgraded
// from the pools, element counts over every stack and the power totals by domain.
#include <algorithm>
#include <array>

#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UPowerMemo.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"

namespace {

constexpr int32_t tlObsoleteModelGens = 60, tlObsoleteStrucGens = 61;

bool HasField(const std::string& Line, const std::string& Tag) {
  if (Tag.empty()) return false;
  for (int32_t I = 1; I <= CountFields(Line, '|'); ++I)
    if (GetWord(Line, I, '|', false) == Tag) return true;
  return false;
}

void AddField(std::string& Line, const std::string& Tag) {
  if (Tag.empty() || HasField(Line, Tag)) return;
  Line += "|" + Tag;
}

TModel* ModelOf(int32_t UID) { return Models && UID >= 0 && UID < Models->Count() ? Models->Get(UID) : nullptr; }

}  // namespace

void TFaction::AddObsoleteModelGen(const std::string& Tag) { AddField(TextLine[tlObsoleteModelGens], Tag); }

void TFaction::AddObsoleteStrucGen(const std::string& Tag) { AddField(TextLine[tlObsoleteStrucGens], Tag); }

bool TFaction::IsObsoleteModelGen(const std::string& Tag) const { return HasField(TextLine[tlObsoleteModelGens], Tag); }

bool TFaction::IsObsoleteStrucGen(const std::string& Tag) const { return HasField(TextLine[tlObsoleteStrucGens], Tag); }

bool TFaction::IsModelObsolete(const TModel* Model) const { return Model && IsObsoleteModelGen(Model->Generation); }

TModel* TFaction::GetCurrentModel(TModel* Model) const {
  TModel* M = Model;
  // A chain that loops back ends after as many steps as there are models.
  for (int32_t Step = 0; M && Models && Step < Models->Count(); ++Step) {
    TModel* Next = M->TechUpg == -1 ? nullptr : ModelOf(M->TechUpg);
    if (!Next || !IsModelObsolete(M)) break;
    M = Next;
  }
  return M;
}

bool TFaction::CanUpgradeUnit(const TUnit* Unit) const {
  if (!Unit || !Unit->HasOutdatedModels()) return true;
  std::array<int32_t, 200> Counts{};
  const TModel* Last = nullptr;
  for (const auto& E : *Unit) {
    TModel* M = E->GetModel();
    if (!M || GetCurrentModel(M) == M) continue;
    if (M->Family >= 0 && M->Family < 200) ++Counts[static_cast<size_t>(M->Family)];
    Last = M;
  }
  if (!Last) return true;
  // Every family is looked up in the pool of the last such element's nation.
  for (int32_t F = 0; F < 200; ++F)
    if (Counts[static_cast<size_t>(F)] > 0 && GetRemplNumber(Last->NationTag, F, true) <= Counts[static_cast<size_t>(F)])
      return false;
  return true;
}

namespace {
int32_t CountDomain(const TFaction& F, int32_t Domain, bool SkipLeaders) {
  int32_t N = 0;
  for (const auto& G : F.Groups)
    for (const auto& U : *G)
      for (const auto& E : *U) {
        const TModel* M = E->GetModel();
        if (M && M->Domain == Domain && !(SkipLeaders && E->IsLeader())) ++N;
      }
  return N;
}
}  // namespace

int32_t TFaction::CountLandElements(bool SkipLeaders) const { return CountDomain(*this, domLand, SkipLeaders); }

int32_t TFaction::CountNavalElements(bool SkipLeaders) const { return CountDomain(*this, domNaval, SkipLeaders); }

int32_t TFaction::CountGroupElements(const TCodeSet& Families) const {
  int64_t N = 0;
  for (const auto& G : Groups) N += G->CountElementsOfFamilies(Families);
  return static_cast<int32_t>(std::min<int64_t>(N, INT32_MAX));
}

int32_t TFaction::CountElementsWithAttribute(const std::string& Text) const {
  int64_t N = 0;
  for (const auto& G : Groups) N += G->CountSubUnitsWithAttribute(Text);
  return static_cast<int32_t>(std::min<int64_t>(N, INT32_MAX));
}

void TFaction::CalcPowerValues() {
  LandAirPower = 0;
  DomainPower = {0, 0, 0};
  // One memo for every stack, renewed for each: its lists' room is made once.
  TPowerMemo Memo;
  for (const auto& G : Groups) {
    // The units of one stack share the walks of its cohesion abilities: summing changes
    // nothing their powers read.
    Memo.Renew();
    for (const auto& U : *G) {
      const int32_t P = U->GetPower(Memo);
      switch (U->GetBuildCategory()) {
        case domLand:
          LandAirPower += P;
          DomainPower[domLand] += P;
          break;
        case domAir:
          LandAirPower += P;
          DomainPower[domAir] += P;
          break;
        case domNaval:
          DomainPower[domNaval] += P;
          break;
        default:
          Log({"TFaction.CalcPowerValues", "Domain not properly set for", U->UID, U->GetName()},
              FullDebug ? sevError : sevReport);
      }
    }
  }
}
