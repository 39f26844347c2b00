// The faction's view of its population: national religions and ethnic groups, the averages
// of its regions' figures, and the population markets where its people buy foods, goods and
// luxuries.
#include <cmath>

#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

// ---- population averages and markets ----

namespace {

int32_t RoundEven(double X) { return static_cast<int32_t>(std::nearbyint(X)); }

TRegionCmns* GameCmns() { return GameWorld ? GameWorld->RegionCmns.get() : nullptr; }

// The region commons counted by an average: the national regions, or every region, that
// the faction owns.
std::vector<TRegionCmn*> CountedRegions(const TFaction& F, bool NationalOnly) {
  std::vector<TRegionCmn*> R;
  TRegionCmns* L = GameCmns();
  if (!L) return R;
  if (NationalOnly) {
    for (int32_t I = 0; I < F.NationalRegions.Count(); ++I) {
      const int32_t UID = F.NationalRegions.GetInt(I);
      TRegionCmn* C = UID >= 0 && UID < L->Count() ? L->Get(UID) : nullptr;
      if (C && C->Owner == &F) R.push_back(C);
    }
  } else {
    for (const auto& C : *L)
      if (C->Owner == &F) R.push_back(C.get());
  }
  return R;
}

// Population-weighted average of a percentage of the regions.
template <typename TValue>
int32_t PopAverage(const std::vector<TRegionCmn*>& Regions, TValue Value) {
  int64_t Sum = 0, Total = 0;
  for (TRegionCmn* C : Regions) {
    const int32_t Pop = C->GetPopTotal();
    Sum += RoundEven(static_cast<double>(Pop) * Value(*C) / 100.0);
    Total += Pop;
  }
  return Total == 0 ? 0 : RoundEven(static_cast<double>(Sum) / Total * 100.0);
}

int32_t ShareAverage(const std::vector<TRegionCmn*>& Regions, const TDoubleList TRegionCmn::*List,
                     int32_t UID) {
  if (Regions.empty()) return 0;
  int64_t Sum = 0;
  for (TRegionCmn* C : Regions) Sum += (C->*List).GetValue(UID);
  return RoundEven(static_cast<double>(Sum) / static_cast<double>(Regions.size()));
}

}  // namespace

void TFaction::CalcNationalReligions() {
  NationalReligions.Clear();
  TRegionCmns* L = GameCmns();
  if (!L) return;
  for (int32_t I = 0; I < NationalRegions.Count(); ++I) {
    const int32_t R = L->GetMainReligion(NationalRegions.GetInt(I));
    if (R != -1 && !NationalReligions.Contains(R, false)) NationalReligions.AddInt(R);
  }
}

void TFaction::CalcNationalEthnics() {
  NationalEthnics.Clear();
  TRegionCmns* L = GameCmns();
  if (!L) return;
  for (int32_t I = 0; I < NationalRegions.Count(); ++I) {
    const int32_t E = L->GetMainEthnic(NationalRegions.GetInt(I));
    if (E != -1 && !NationalEthnics.Contains(E, false)) NationalEthnics.AddInt(E);
  }
}

int32_t TFaction::GetCapitalReligion() const {
  TRegionCmns* L = GameCmns();
  return L && CapitalRegion >= 0 ? L->GetMainReligion(CapitalRegion) : -1;
}

int32_t TFaction::GetCapitalEthnic() const {
  TRegionCmns* L = GameCmns();
  return L && CapitalRegion >= 0 ? L->GetMainEthnic(CapitalRegion) : -1;
}

int32_t TFaction::GetAvgEducation(bool NationalOnly) const {
  return PopAverage(CountedRegions(*this, NationalOnly),
                    [](const TRegionCmn& C) { return C.PopEducation; });
}

int32_t TFaction::GetAvgMilitancy(bool NationalOnly) const {
  return PopAverage(CountedRegions(*this, NationalOnly),
                    [](const TRegionCmn& C) { return C.PopMilitancy; });
}

int32_t TFaction::GetAvgContentment(bool NationalOnly) const {
  return PopAverage(CountedRegions(*this, NationalOnly),
                    [](const TRegionCmn& C) { return C.PopContentment; });
}

int32_t TFaction::GetAvgSocialPerc(int32_t Class, bool NationalOnly) const {
  if (Class < 0 || Class >= TRegionCmn::PopClassCount) {
    if (FullDebug)
      Log({"TFaction.GetAvgSocialPerc", "AvgPercentage was asked for an invalid UID", Class},
          sevWarning, true, false, 0);
    return 0;
  }
  int64_t Sum = 0, Total = 0;
  for (TRegionCmn* C : CountedRegions(*this, NationalOnly)) {
    Sum += C->PopClass(Class);
    Total += C->GetPopTotal();
  }
  return Total == 0 ? 0 : RoundEven(static_cast<double>(Sum) / Total * 100.0);
}

int32_t TFaction::GetAvgEthnicPerc(int32_t EthnicUID, bool NationalOnly) const {
  return ShareAverage(CountedRegions(*this, NationalOnly), &TRegionCmn::EthnicPerc, EthnicUID);
}

int32_t TFaction::GetAvgReligionPerc(int32_t ReligionUID, bool NationalOnly) const {
  return ShareAverage(CountedRegions(*this, NationalOnly), &TRegionCmn::ReligionPerc, ReligionUID);
}

void TFaction::ChangeNationalContentment(int32_t Delta, bool RandomRounding) {
  for (TRegionCmn* C : CountedRegions(*this, true)) {
    const int32_t Change = RandomRounding ? RandomRound(Delta / 100.0) : Delta;
    if (Change == 0) continue;
    C->SetPopContentment(Clamp(C->PopContentment + Change, 0, 100));
    C->ContentmentChange += Change;
  }
}
// ---- end of population averages and markets ----
