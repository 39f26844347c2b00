// The population of a region: total and six classes, their shares, the spreading of a
// change over the classes, the class-weighted changes of militancy, contentment and
// education, the structures' class needs, and what a faction's view derives from them.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/UGlobProcCalendar.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "core/UProfiler.h"
#include "platform/ULineSpan.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"
#include "database/UStrucDef.h"

namespace {

// Share of each class (class order) that lives in towns, in percent.
constexpr int32_t UrbanPerc[TRegionCmn::PopClassCount] = {25, 0, 90, 90, 100, 90};

// Decides whether the six class counts or the stored total is the source of truth for a region's
// population: from mode 2 up the classes rule and the total is derived from them.
bool SocialClasses() { return rulSocialMode >= 2; }

}  // namespace

// ---- population ----

int32_t& TRegionCmn::PopClass(int32_t Class) {
  // Maps the class order (0 serviles to 5 aristos) to the fields. UrbanPerc, the structures'
  // needs, the class flags and the saved line use the same order, so a change here must be made in
  // all of them. The result is a reference, so a write through it bypasses the setters' floor of
  // zero. Any index outside 0 to 4 lands on the aristos.
  switch (Class) {
    case 0: return PopServiles;
    case 1: return PopPeasants;
    case 2: return PopWorkers;
    case 3: return PopMiddle;
    case 4: return PopUpper;
    default: return PopAristos;
  }
}

// With classes on, reading the total also repairs it: the sum is written back to PopTotal, which
// is why the method is not const. With classes off the stored value is returned as it is.
int32_t TRegionCmn::GetPopTotal() {
  if (SocialClasses()) {
    // Six 32-bit counts can exceed the 32-bit range together, so they are added in 64 bits and
    // capped afterwards.
    int64_t Sum = 0;
    for (int32_t C = 0; C < PopClassCount; ++C) Sum += PopClass(C);
    const int32_t T = static_cast<int32_t>(std::min<int64_t>(Sum, INT32_MAX));
    if (T != PopTotal) PopTotal = T;
  }
  return PopTotal;
}

// Leaves the classes alone, so with classes on the value lasts only until the next GetPopTotal
// replaces it with their sum.
void TRegionCmn::SetPopTotalRaw(int32_t V) { PopTotal = std::max(0, V); }

void TRegionCmn::ResetPopulation() {
  if (SocialClasses())
    for (int32_t C = 0; C < PopClassCount; ++C) PopClass(C) = 0;
  PopTotal = 0;
}

// The class setters hold a count at zero or more but do not touch PopTotal; with classes on, the
// next GetPopTotal picks the change up.
void TRegionCmn::SetPopServiles(int32_t V) { PopServiles = std::max(V, 0); }
void TRegionCmn::SetPopPeasants(int32_t V) { PopPeasants = std::max(V, 0); }
void TRegionCmn::SetPopWorkers(int32_t V) { PopWorkers = std::max(V, 0); }
void TRegionCmn::SetPopMiddle(int32_t V) { PopMiddle = std::max(V, 0); }
void TRegionCmn::SetPopUpper(int32_t V) { PopUpper = std::max(V, 0); }
void TRegionCmn::SetPopAristos(int32_t V) { PopAristos = std::max(V, 0); }

// Whole percent, halves going to the even number: 1 head of 8 is 12.5 and gives 12. Because of the
// rounding the shares need not add up to 100; three equal classes give 33 each. An empty region
// gives 0 and avoids the division by zero.
int32_t TRegionCmn::GetPopClassPerc(int32_t Class) {
  const int32_t T = GetPopTotal();
  if (T <= 0) return 0;
  return RoundHalfEven(static_cast<double>(PopClass(Class)) * 100.0 / T);
}

void TRegionCmn::SetPopMilitancy(int32_t V) {
  if (V != PopMilitancy) PopMilitancy = Clamp(V, 0, 100);
}
void TRegionCmn::SetPopContentment(int32_t V) {
  if (V != PopContentment) PopContentment = Clamp(V, 0, 100);
}
void TRegionCmn::SetPopEducation(int32_t V) {
  if (V != PopEducation) PopEducation = Clamp(V, 0, 100);
}

// Adds the unrounded parts and rounds once at the end: 1000 serviles and 2000 workers give 250 +
// 1800 = 2050 townsfolk.
int32_t TRegionCmn::GetUrbanPop() {
  double Sum = 0;
  for (int32_t C = 0; C < PopClassCount; ++C)
    Sum += static_cast<double>(PopClass(C)) * UrbanPerc[C] / 100.0;
  return RoundHalfEven(Sum);
}

// Taken as the remainder instead of from the classes, so that town and country always add up to
// the total despite rounding.
int32_t TRegionCmn::GetRuralPop() { return GetPopTotal() - GetUrbanPop(); }

namespace {
// Sum over the structures of one class need (class order).
int32_t SumNeeds(const TStructures* L, int32_t Class) {
  int32_t Sum = 0;
  if (L)
    for (const TStructure* S : *L) Sum += S->GetClassNeeds()[static_cast<size_t>(Class)];
  return Sum;
}
}  // namespace

int32_t TRegionCmn::GetPeasantsNeed() const { return SumNeeds(Structures.get(), 1); }
int32_t TRegionCmn::GetWorkersNeed() const { return SumNeeds(Structures.get(), 2); }
int32_t TRegionCmn::GetMiddleClassNeed() const { return SumNeeds(Structures.get(), 3); }

// Adds three parts: a percentage of the middle class need, the city level with its modifier
// (scaled in a capital), and the harbour level with its modifier. For example, a middle class need
// of 200 at a coefficient of 10 gives 20 for the first part. A missing city or harbour counts as
// level 0, so its modifier still applies.
int32_t TRegionCmn::GetUpperClassNeed(bool IsCapital) const {
  const TStructure* City = Structures ? Structures->GetCity() : nullptr;
  const TStructure* Harbor = Structures ? Structures->GetHarbor() : nullptr;
  const int32_t CityLvl = City ? City->Level : 0;
  const int32_t HarborLvl = Harbor ? Harbor->Level : 0;
  const double F = IsCapital ? popSocMob_UpCapCityCoeff / 100.0 : 1.0;
  return RoundHalfEven(GetMiddleClassNeed() * static_cast<double>(popSocMob_MidToUpCoeff) / 100.0) +
         RoundHalfEven((CityLvl + popSocMob_UpCityLvlMod) * F) +
         (HarborLvl + popSocMob_UpHarborLvlMod);
}

// Adds or, with a negative Amount, removes people in the flagged classes. True means that the
// whole amount was applied; on false a part of it may already have been, and it is not undone.
bool TRegionCmn::ChgPopulation(int32_t Amount, const TClassFlags& Classes) {
  if (Amount == 0) return true;
  // An empty region has no class shares to draw by, so even growth is refused here.
  if (GetPopTotal() == 0) return false;
  int32_t Selected = 0;
  for (bool B : Classes) Selected += B ? 1 : 0;
  if (Selected == 1) {
    for (int32_t C = 0; C < PopClassCount; ++C) {
      if (!Classes[static_cast<size_t>(C)]) continue;
      int32_t& P = PopClass(C);
      // Removing more than the class holds empties it and reports failure: 30 heads with an Amount
      // of -50 leave 0 and return false.
      if (static_cast<int64_t>(P) + Amount < 0) {
        P = 0;
        GetPopTotal();
        return false;
      }
      P += Amount;
      GetPopTotal();
      return true;
    }
  }
  // Spread one head at a time, each class drawn by its share of the people.
  const int64_t Passes = std::max<int64_t>(10LL * Amount, static_cast<int64_t>(GetPopTotal()) + 1);
  // N is the signed rest still to be spread and moves toward zero. The pass limit ends the loop
  // when the draws fail or no flagged class can take part. In a region of 2000, an Amount of 500
  // allows max(5000, 2001) = 5000 passes, and -500 allows max(-5000, 2001) = 2001.
  int32_t N = Amount;
  for (int64_t Pass = 0; Pass < Passes && N != 0; ++Pass) {
    if (N < 0)
      for (int32_t C = 0; C < PopClassCount && N < 0; ++C) {
        // Classes already empty are skipped, so a removal cannot take a count below zero.
        if (!Classes[static_cast<size_t>(C)] || PopClass(C) <= 0) continue;
        if (GetPopClassPerc(C) >= Dice(100)) {
          --PopClass(C);
          ++N;
        }
      }
    if (N > 0)
      for (int32_t C = 0; C < PopClassCount && N > 0; ++C) {
        if (!Classes[static_cast<size_t>(C)]) continue;
        if (GetPopClassPerc(C) >= Dice(100)) {
          ++PopClass(C);
          --N;
        }
      }
    // GetPopClassPerc already refreshes the total before each draw; this call brings PopTotal in
    // line after the last head moved.
    GetPopTotal();
  }
  return N == 0;
}

namespace {
// A level plus a change, held within the 32-bit range before the setter limits it.
int32_t ClampedSum(int32_t A, int32_t B) {
  return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(A) + B, INT32_MIN, INT32_MAX));
}

// Averages the per-class values by each class's share. A value of 10 for workers who are 30
// percent adds 10 * 30 / 100 = 3 points; given in hundredths, 1000 * 30 / 10000 is the same 3.
int32_t ClassWeighted(TRegionCmn& R, const TRegionCmn::TClassValues& Values, bool InHundredths) {
  const double D = InHundredths ? 10000.0 : 100.0;
  double Sum = 0;
  for (int32_t C = 0; C < TRegionCmn::PopClassCount; ++C)
    Sum += static_cast<double>(Values[static_cast<size_t>(C)]) * R.GetPopClassPerc(C);
  return RandomRound(Sum / D);
}
}  // namespace

void TRegionCmn::ChgPopMilitancyEx(const TClassValues& Values, bool InHundredths) {
  SetPopMilitancy(ClampedSum(PopMilitancy, ClassWeighted(*this, Values, InHundredths)));
}
void TRegionCmn::ChgPopContentmentEx(const TClassValues& Values, bool InHundredths) {
  SetPopContentment(ClampedSum(PopContentment, ClassWeighted(*this, Values, InHundredths)));
}
void TRegionCmn::ChgPopEducationEx(const TClassValues& Values, bool InHundredths) {
  SetPopEducation(ClampedSum(PopEducation, ClassWeighted(*this, Values, InHundredths)));
}

namespace {
// Scales each value, given in hundredths of a point, by the group's percentage and adds it to the
// current level: 500 for a group of 40 percent is 500 / 100 * 40 / 100 = 2 points. A group not
// listed in the region changes nothing.
void ChgByShare(TRegionCmn& R, const TDoubleList& Shares, int32_t UID, int32_t Content,
                int32_t Education, int32_t Militancy) {
  int32_t S = 0;
  if (!Shares.TryGetValue(UID, S)) return;
  auto Apply = [S](int32_t Value, int32_t Current) {
    // The current level is added before rounding, so the setter receives the new level and not a
    // difference.
    return RandomRound(Value / 100.0 * S / 100.0 + Current);
  };
  R.SetPopContentment(Apply(Content, R.PopContentment));
  R.SetPopEducation(Apply(Education, R.PopEducation));
  R.SetPopMilitancy(Apply(Militancy, R.PopMilitancy));
}
}  // namespace

void TRegionCmn::ChgPopDataByEthnic(int32_t EthnicUID, int32_t ContentValue,
                                    int32_t EducationValue, int32_t MilitancyValue) {
  ChgByShare(*this, EthnicPerc, EthnicUID, ContentValue, EducationValue, MilitancyValue);
}

void TRegionCmn::ChgPopDataByReligion(int32_t ReligionUID, int32_t ContentValue,
                                      int32_t EducationValue, int32_t MilitancyValue) {
  ChgByShare(*this, ReligionPerc, ReligionUID, ContentValue, EducationValue, MilitancyValue);
}

// The faction's view.

namespace {
// The test for a faction matters: without it a view with no faction would match a region with no
// owner, both being null.
bool OwnsCommon(const TRegion& V, const TRegionCmn* C) {
  return C && V.GetFaction() && C->Owner == V.GetFaction();
}

// The part of a class the view's faction controls: all its townsfolk when it owns the
// region, and its control's share of the country people.
int32_t CtrlClass(TRegion& V, int32_t Class) {
  // With 1000 people, workers at 20 percent, 90 percent of them urban, and control of 50, the
  // owner gets 180 townsfolk plus 1000 * 0.5 * 0.2 * 0.1 = 10 country people, 190 in all. A
  // faction that is not the owner gets only the 10.
  TRegionCmn* C = V.GetRegionCmn();
  if (!C) return 0;
  const double P = C->GetPopTotal();
  const double Perc = C->GetPopClassPerc(Class);
  const double U = UrbanPerc[Class];
  const int32_t Owned = OwnsCommon(V, C) ? RoundHalfEven(P * Perc / 100.0 * U / 100.0) : 0;
  return Owned + RoundHalfEven(P * (V.Control / 100.0) * Perc / 100.0 * (100.0 - U) / 100.0);
}
}  // namespace

// Rounded separately from the GetCtrl methods, which start from whole percentages, so their sum
// can differ from this figure.
int32_t TRegion::GetControlledPop() { return GetOwnedUrbanPop() + GetControlledRuralPop(); }

int32_t TRegion::GetOwnedUrbanPop() {
  TRegionCmn* C = GetRegionCmn();
  return OwnsCommon(*this, C) ? C->GetUrbanPop() : 0;
}

int32_t TRegion::GetControlledRuralPop() {
  TRegionCmn* C = GetRegionCmn();
  return C ? RoundHalfEven(static_cast<double>(C->GetRuralPop()) * Control / 100.0) : 0;
}

int32_t TRegion::GetCtrlServiles() { return CtrlClass(*this, 0); }
int32_t TRegion::GetCtrlPeasants() { return CtrlClass(*this, 1); }
int32_t TRegion::GetCtrlWorkers() { return CtrlClass(*this, 2); }
int32_t TRegion::GetCtrlMiddle() { return CtrlClass(*this, 3); }
int32_t TRegion::GetCtrlUpper() { return CtrlClass(*this, 4); }
int32_t TRegion::GetCtrlAristos() { return CtrlClass(*this, 5); }

// Starts from a base percentage and adds a modifier for each 10 points that loyalty, education,
// contentment and development lack to 100. With education at 70 and a modifier of -5, that term is
// 30 * -5 / 10 = -15. The sum is in percent; the result is a fraction.
double TRegion::GetPopGrowthRate() {
  const TRegionCmn* C = GetRegionCmn();
  if (!C) return 0;
  double X = popGR_BasePerc + (100.0 - GetLoyalty()) * popGR_LoyaltyModPer10 / 10.0 +
             (100.0 - C->PopEducation) * popGR_EducationModPer10 / 10.0 +
             (100.0 - C->PopContentment) * popGR_ContentmentModPer10 / 10.0 +
             (100.0 - C->Development) * popGR_DevelopmentModPer10 / 10.0;
  if (C->Forage == 1) X += popGR_PillageMod;
  if (const TFaction* F = GetFaction()) {
    // Status 0, 1 or 2 selects modifier 87, 88 or 89 for religion, and 90, 91 or 92 for ethnicity
    // on the next line. The status values and these numbers must stay in step.
    X += F->FM_GetFacModValue(87 + Clamp(GetReligionStatus(), 0, 2));
    X += F->FM_GetFacModValue(90 + Clamp(GetEthnicStatus(), 0, 2));
  }
  return X / 100.0;
}

bool TRegion::IsMartialLawApplied() {
  const TFaction* F = GetFaction();
  const TRegionCmn* C = GetRegionCmn();
  if (!F || !C) return false;
  const int32_t M = F->GetMartialLawLevel();
  // Zero militancy is ruled out first, so martial law does not apply to a calm region whatever the
  // threshold of the level.
  if (M == 0 || C->PopMilitancy == 0) return false;
  switch (M) {
    case 1: return C->PopMilitancy >= PopMartialLawAppliedHigh;
    case 2: return C->PopMilitancy >= PopMartialLawAppliedMed;
    case 3: return C->PopMilitancy >= PopMartialLawAppliedLow;
    default: return false;
  }
}

// Returns 0 when the region's main religion is that of the capital, 1 when it is another of the
// faction's national religions, and 2 otherwise, including when the faction or the world is
// missing.
int32_t TRegion::GetReligionStatus() {
  TFaction* F = GetFaction();
  if (!F || !GameWorld || !GameWorld->RegionCmns) return 2;
  // Filled on first need and not refreshed here once it has entries; a list that stays empty is
  // calculated again on each call.
  if (F->NationalReligions.Count() == 0) F->CalcNationalReligions();
  const int32_t Main = GameWorld->RegionCmns->GetMainReligion(UID);
  if (Main == F->GetCapitalReligion()) return 0;
  return F->NationalReligions.Contains(Main, false) ? 1 : 2;
}

int32_t TRegion::GetEthnicStatus() {
  TFaction* F = GetFaction();
  if (!F || !GameWorld || !GameWorld->RegionCmns) return 2;
  if (F->NationalEthnics.Count() == 0) F->CalcNationalEthnics();
  const int32_t Main = GameWorld->RegionCmns->GetMainEthnic(UID);
  if (Main == F->GetCapitalEthnic()) return 0;
  return F->NationalEthnics.Contains(Main, false) ? 1 : 2;
}
// ---- end of population ----

// ---- the population lines of the region record ----

namespace {

// Saving and loading both pick these keys by index, so the order must match their use, and a
// renamed key would no longer be found in existing saves.
constexpr const char* PopKeys[] = {"Development", "PopTotal", "PopClasses", "PopMood", "Religions", "Ethnics"};

// An integer of a saved line held within Low .. High; a value outside, or beyond 32 bits, is
// reported and held; a text that is no integer reads as Low.
int32_t HeldInt(const std::string& Text, int64_t Low, int64_t High, int32_t RegionUID, const char* Key) {
  const std::string T = Trim(Text);
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise be taken for a range error.
  errno = 0;
  char* End = nullptr;
  const long long V = std::strtoll(T.c_str(), &End, 10);
  // Trailing characters count as no integer: "12x" gives Low without a warning, while "150" for 0
  // to 100 is reported and held at 100.
  if (T.empty() || !End || *End != '\0') return static_cast<int32_t>(Low);
  if (errno == ERANGE || V < Low || V > High) {
    const int64_t Held = errno == ERANGE ? (T[0] == '-' ? Low : High) : std::clamp<int64_t>(V, Low, High);
    Log({"TRegionCmn.UnSerialize", "Region (UID):", RegionUID, Key, T, "Corrected to", Held}, sevWarning);
    return static_cast<int32_t>(Held);
  }
  return static_cast<int32_t>(V);
}

}  // namespace

// A region with only zero and empty values writes no lines at all. Otherwise all six are written,
// in the layout that UnSerializePopulation expects.
void TRegionCmn::SerializePopulation(TTextWriter& W) const {
  bool Any = Development != 0 || PopTotal != 0 || PopEducation != 0 || PopMilitancy != 0 ||
             PopContentment != 0 || PopBehavior != 0 || ReligionPerc.Count() > 0 || EthnicPerc.Count() > 0;
  // The cast is needed because PopClass has no const form; the counts are only read here.
  for (int32_t C = 0; C < PopClassCount && !Any; ++C) Any = const_cast<TRegionCmn*>(this)->PopClass(C) != 0;
  if (!Any) return;
  W.KeyInt(PopKeys[0], Development);
  W.KeyInt(PopKeys[1], PopTotal);
  auto Values = [&W](const char* Key, std::initializer_list<int32_t> List) {
    W.Begin();
    W.Add(Key);
    W.Add('=');
    bool First = true;
    for (int32_t V : List) {
      if (!First) W.Add('|');
      W.AddInt(V);
      First = false;
    }
    W.End();
  };
  Values(PopKeys[2], {PopServiles, PopPeasants, PopWorkers, PopMiddle, PopUpper, PopAristos});
  Values(PopKeys[3], {PopEducation, PopMilitancy, PopContentment, PopBehavior});
  W.Line(std::string(PopKeys[4]) + "=" + ReligionPerc.Serialize());
  W.Line(std::string(PopKeys[5]) + "=" + EthnicPerc.Serialize());
}

// Reads lines From up to but not including To, limited to the lines present. Lines without an
// equals sign or with another key are passed over, and a field whose line is absent keeps its
// present value.
void TRegionCmn::UnSerializePopulation(TLineSpan L, int32_t From, int32_t To) {
  for (int32_t I = std::max(0, From); I < To && I < L.Count(); ++I) {
    const std::string Line(L[I]);
    // Splits at the first equals sign, so any later ones stay in the value.
    const size_t Eq = Line.find('=');
    if (Eq == std::string::npos) continue;
    const std::string Key = Trim(Line.substr(0, Eq));
    const std::string Value = Line.substr(Eq + 1);
    auto Is = [&Key](const char* K) { return SameText(Key, K); };
    if (Is(PopKeys[0])) {
      Development = HeldInt(Value, 0, 100, UID, PopKeys[0]);
    } else if (Is(PopKeys[1])) {
      PopTotal = HeldInt(Value, 0, INT32_MAX, UID, PopKeys[1]);
    } else if (Is(PopKeys[2])) {
      for (int32_t C = 0; C < PopClassCount; ++C)
        PopClass(C) = HeldInt(GetWord(Value, C + 1, '|', false), 0, INT32_MAX, UID, PopKeys[2]);
    } else if (Is(PopKeys[3])) {
      // The word order is fixed by SerializePopulation: education, militancy, contentment,
      // behaviour.
      PopEducation = HeldInt(GetWord(Value, 1, '|', false), 0, 100, UID, PopKeys[3]);
      PopMilitancy = HeldInt(GetWord(Value, 2, '|', false), 0, 100, UID, PopKeys[3]);
      PopContentment = HeldInt(GetWord(Value, 3, '|', false), 0, 100, UID, PopKeys[3]);
      PopBehavior = HeldInt(GetWord(Value, 4, '|', false), -2, 7, UID, PopKeys[3]);
    } else if (Is(PopKeys[4])) {
      ReligionPerc.UnSerialize(Value, true);
    } else if (Is(PopKeys[5])) {
      EthnicPerc.UnSerialize(Value, true);
    }
  }
}
