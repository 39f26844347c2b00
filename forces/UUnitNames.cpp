// Unit names and images: the display, titled and short names of a unit, its picture suffix
// and image names.

#include "core/ULocalize.h"
#include "database/UFactionDef.h"
#include "database/UModel.h"
#include "database/UUnitDef.h"
#include "factions/UFaction.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"

namespace {
// A name template of the localized strings; its key when no strings file gives it.
std::string Template(const std::string& Key) {
  const std::string T = LocalText(Key);
  return T.empty() ? GetLocalString(Key) : T;
}
}  // namespace

std::string TUnit::GetName() const {
  if (Count() == 0) return Name;
  // A lone leader shows the unit's name. Its element keeps its own name (the one rule the
  // saved records follow: the element's name never depends on whether the unit's name was
  // asked for).
  if (IsLeaderOnly()) return Name;
  // Each reading walks the elements: each is made once, and only when the answer still
  // depends on it (a combat unit needs no look at its command links).
  const int32_t CombinedCount = GetCombinedCount();
  // What the rules ask of the elements' models (IsCombatUnit, IsHQ, HasHQElement and
  // HasGHQElement), read in one walk where each walked the elements again.
  bool Family11 = false, Family12 = false, AllSupport = true;
  for (const auto& E : *this) {
    const TModel* M = E->GetModel();
    if (!M) {
      AllSupport = false;
      continue;
    }
    Family11 = Family11 || M->Family == 11;
    Family12 = Family12 || M->Family == 12;
    AllSupport = AllSupport && M->IsSupport;
  }
  const bool CombatUnit = !Family11 && !AllSupport;
  auto Unlinked = [&] { return (Family12 && !HasGHQLink()) || (Family11 && !HasGHQTag()); };
  if (CombinedCount > 0 || CombatUnit || !Unlinked()) {
    // Only a headquarters shows another name: the faction's definition is not looked up for
    // the line units, the most asked.
    if (!Family12 && !(FormationLevel >= 1 && FormationLevel <= 3)) return Name;
    const TFaction* F = GetFaction();
    const TFactionDef* FD = F ? F->GetFactionDef() : nullptr;
    TSubUnit* First = Get(0);
    if (FD && FD->LdrNameInHQ && First->IsLeader()) {
      const TModel* M = First->GetModel();
      return FillPlaceholders(Template("strCombinedUnitWithLeader"), {M ? M->ShortName : std::string()});
    }
    if (CombinedCount == 0 || HasHQElement()) return Name;
    // A combined headquarters: its formation name is chosen once and kept.
    if (CombinedName.empty()) {
      std::string& Combined = const_cast<TUnit*>(this)->CombinedName;
      const std::string T = GetTitledName();
      if (!T.empty() && T != Name && !(F && F->IsUnitNameInUse(T)))
        Combined = T;
      else
        Combined = F ? F->GetCombiUnitName(3) : std::string();
    }
    return CombinedName;
  }
  const std::string B = GetBaseName();
  if (B.find("HQ") == std::string::npos && B.find("QG") == std::string::npos)
    return FillPlaceholders(Template("strHQUnitNameAppend"), {B});
  return B;
}

std::string TUnit::GetTitledName() const {
  if ((HasGHQTag() || HasGHQLink()) && Count() > 0 && Get(0)->IsLeader()) {
    TSubUnit* L = Get(0);
    const TModel* M = L->GetModel();
    if (M) {
      if (L->GetLeaderRank() == M->LeaderRank) return M->Title + " " + M->ShortName;
      return L->GetRankTitle() + M->ShortName;
    }
  }
  return FlavorName;
}

std::string TUnit::GetShortName() const {
  std::string R;
  const TUnitDef* Def = GetUnitDef();
  if (HasLeader()) {
    R = Def ? Def->ShortName : std::string();
    if (R.empty()) {
      const TModel* M = GetLeader()->GetModel();
      R = M ? M->ShortName : std::string();
    }
  } else {
    R = !ShortName.empty() ? ShortName : (Def ? Def->ShortName : std::string());
  }
  if (R.empty()) R = GetName().substr(0, 17);
  return R;
}

namespace {
// A model's picture suffix into Suffix: its portrait from the first "_" on (the whole portrait
// without one), written into the suffix's own room.
void SetPortraitSuffix(std::string& Suffix, const TModel* M) {
  if (!M) {
    Suffix.clear();
    return;
  }
  const size_t P = M->Portrait.find('_');
  Suffix.assign(M->Portrait, P == std::string::npos ? 0 : P);
}
}  // namespace

std::string TUnit::GetImageSuffix() {
  const TUnitDef* Def = GetUnitDef();
  if (Def && !Def->Bitmap.empty()) ImageSuffix = Def->Bitmap;
  else if (ImageSuffix.empty()) CalcImageSuffix();
  return ImageSuffix;
}

void TUnit::CalcImageSuffix() {
  if (Count() == 0) return;
  const TModel* First = Get(0)->GetModel();
  const int32_t Family = First ? First->Family : -1;
  if (Family == 0 || ((Family == 11 || Family == 12) && IsSupportOnly())) {
    SetPortraitSuffix(ImageSuffix, First);
    return;
  }
  // The model most elements have; of equal counts the lowest model UID. A unit holds a few
  // elements: they are counted among themselves.
  int32_t Best = -1, BestCount = 0;
  const int32_t N = Count();
  for (int32_t I = 0; I < N; ++I) {
    const int32_t UID = Get(I)->ModelUID;
    int32_t Same = 0;
    for (int32_t J = 0; J < N; ++J) Same += Get(J)->ModelUID == UID ? 1 : 0;
    if (Same > BestCount || (Same == BestCount && UID < Best)) {
      Best = UID;
      BestCount = Same;
    }
  }
  if (Models && Best >= 0 && Best < Models->Count()) SetPortraitSuffix(ImageSuffix, Models->Get(Best));
}

std::string TUnit::GetUnitImageName() {
  const TUnitDef* Def = GetUnitDef();
  if (Def && !Def->Bitmap.empty()) return Def->Bitmap;
  return "Unit" + GetImageSuffix();
}

std::string TUnit::GetArmyImageName() {
  return (GetKind() != 0 ? "Fleet" : "Army") + GetImageSuffix();
}
