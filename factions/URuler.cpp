/*
 * Builds a faction's rulers from the world's ruler definitions, sums their ratings for the
 * faction, and turns them into text and back. An item finds its definition by climbing from its
 * list to the faction and on to the world, so it needs its list pointer before anything is
 * assigned to it. Adding a head of the faction can also copy the definition's traits onto the
 * faction. Reading goes from list to item, and one unreadable item empties the whole list.
 */
#include "factions/URuler.h"

#include <algorithm>
#include <exception>

#include "core/UFieldSplit.h"
#include "core/UGlobClasses.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/URulerDef.h"
#include "factions/UFaction.h"
#include "regions/UWorld.h"

namespace {

const char* const SingleTag = "[RISingle]";
const char* const AttribTag = "[RIAttrib]";
constexpr int32_t SingleFields = 7;

// A text stored inside the item: a "|" would add a field and a "&" end the item, so that
// the list could not be read back; both become "/".
std::string FieldText(std::string S) {
  // One character replaces one, so "A|B" is written as "A/B" and is read back that way; the
  // original sign is not restored.
  for (char& C : S)
    if (C == '|' || C == '&') C = '/';
  return S;
}

// A null list of definitions gives null, so callers can pass on a missing world without a test of
// their own.
const TRulerDef* RulerDefOfUID(const TRulerDefList* Defs, int32_t UID) {
  return Defs ? Defs->FindByUID(UID) : nullptr;
}

}  // namespace

// ---- TRulerItem -------------------------------------------------------------------------------

TWorld* TRulerItem::GetGameSim(bool Silent) const {
  TWorld* W = List ? List->GetGameSim(Silent) : nullptr;
  if (!W && !Silent) Log({"TRuler.GetGameSim", "GameSim not found!"}, sevCritical);
  return W;
}

const TRulerDef* TRulerItem::GetRulerDef() const {
  const TWorld* W = GetGameSim(true);
  return RulerDefOfUID(W ? W->GetRulerDefs() : nullptr, UID);
}

void TRulerItem::AssignRulerDef(int32_t RulerDefUID) {
  // Step goes into the exception report: 10 means the lookup failed, 20 that the lookup was over
  // and the copying failed.
  int32_t Step = 10;
  try {
    const TWorld* W = GetGameSim(false);
    const TRulerDef* D = RulerDefOfUID(W ? W->GetRulerDefs() : nullptr, RulerDefUID);
    Step = 20;
    if (!D) {
      Log({"TRulerItem.AssignRulerDef", "Could not get ruler def from DB, check UID.", RulerDefUID}, sevError);
      return;
    }
    UID = D->UID;
    Name = D->Name;
    Kind = D->Kind;
    // The ratings pass through the setters, so a definition's 0 is stored as 1 and its 12 as 9.
    // Post is not touched; AddRuler sets it.
    SetImperialism(D->Imperialism);
    SetAdministration(D->Administration);
    SetDiplomacy(D->Diplomacy);
    Attributes.Assign(D->Attributes, true);
  } catch (const std::exception& E) {
    Log({"TRulerItem.AssignRulerDef", "Exception caught:", E.what(), "DebugStep", Step}, sevCritical);
  }
}

// The bounds hold only for values set here: a new item starts at 0, and UnSerialize writes the
// fields directly.
void TRulerItem::SetImperialism(int32_t Value) { Imperialism = std::max(std::min(Value, 9), 1); }
void TRulerItem::SetDiplomacy(int32_t Value) { Diplomacy = std::max(std::min(Value, 9), 1); }
void TRulerItem::SetAdministration(int32_t Value) { Administration = std::max(std::min(Value, 9), 1); }

std::string TRulerItem::Serialize() {
  if (Name.empty()) Name = "RI";
  // The attribute texts are cleaned in a copy, so that saving leaves the ruler's own attributes as
  // they are. An empty Name, in contrast, is changed in the item itself.
  TMixedDoubleList Stored;
  for (int32_t I = 0; I < Attributes.Count(); ++I) Stored.Add(Attributes.Keys.GetInt(I), FieldText(Attributes.Values[I]));
  return std::string(SingleTag) + IntToText(UID) + "|" + IntToText(Kind) + "|" + FieldText(Name) + "|" +
         IntToText(Imperialism) + "|" + IntToText(Diplomacy) + "|" + IntToText(Administration) + "|" +
         IntToText(Post) + SingleTag + AttribTag + Stored.Serialize() + AttribTag;
}

bool TRulerItem::UnSerialize(const std::string& S) {
  const std::string Single = TextBetween(S, SingleTag, 1);
  // The count is tested before any field is assigned, so a refused text leaves the item as it was.
  // FieldText keeps a "|" out of a saved name, which would otherwise make eight fields.
  if (CountFields(Single, '|') != SingleFields) {
    // A damaged or crafted file: reported, and the reader keeps an empty list.
    Log({"TRulerItem.UnSerialize", "Unable to unserialize the item (wrong number of single elements), string: ", S},
        sevError);
    return false;
  }
  auto Field = [&](int32_t N) { return GetWord(Single, N, '|', false); };
  UID = StrToIntSafe(Field(1), true, 0);
  Kind = StrToIntSafe(Field(2), true, 0);
  Name = Field(3);
  // The ratings are taken as written, without the setters' 1 to 9, so a saved 0 stays 0.
  Imperialism = StrToIntSafe(Field(4), true, 0);
  Diplomacy = StrToIntSafe(Field(5), true, 0);
  Administration = StrToIntSafe(Field(6), true, 0);
  Post = StrToIntSafe(Field(7), true, -1);
  Attributes.UnSerialize(TextBetween(S, AttribTag, 1), true);
  return true;
}

// ---- TRulerList -------------------------------------------------------------------------------

TWorld* TRulerList::GetGameSim(bool Silent) const {
  TWorld* W = Faction ? Faction->GetWorld() : nullptr;
  if (!W && !Silent) Log({"TRulerList.GetGameSim", "GameSim not found!"}, sevCritical);
  return W;
}

TRulerItem* TRulerList::Get(int32_t Index) const {
  // An empty list has no first ruler to stand in: nil.
  return GetRangeTested(*this, Index, "TRulerList.Get", "Index out of range (Index/MaxIndex):", true);
}

TRulerItem* TRulerList::GetByPost(int32_t Post) const {
  for (const auto& R : *this)
    if (R->Post == Post) return R.get();
  return nullptr;
}

TRulerItem* TRulerList::AddRuler(int32_t RulerDefUID, int32_t Post, bool ApplyAttributes, bool Replace) {
  // The old holder leaves before the new ruler gets the post. Only the first holder goes: if two
  // share the post, the second stays.
  if (Replace)
    if (TRulerItem* Old = GetByPost(Post)) Remove(Old);
  auto Item = std::make_unique<TRulerItem>(this);
  // The plain pointer is taken before the move, which leaves Item empty. The list owns the ruler
  // from then on.
  TRulerItem* R = Item.get();
  // This works before the ruler is in the list because the constructor already gave it the list
  // pointer. A UID without definition still gives an appended ruler, with UID -1 and ratings 0, so
  // the answer is never nil.
  R->AssignRulerDef(RulerDefUID);
  Add(std::move(Item));
  R->Post = Post;
  // The definition is looked up again by the ruler's own UID; without one the faction keeps its
  // attributes.
  const TRulerDef* D = R->GetRulerDef();
  if (ApplyAttributes && Faction && Post == 0 && D) {
    TFactionAtt& A = Faction->Attributes;
    A.SetOrganization(D->FactionOrganization);
    A.SetTech(D->TechnologicalApproach);
    A.SetTrade(D->TradeAttitude);
    A.SetGovernment(D->GovernmentType);
    A.SetSocial(D->SocialOverture);
    A.SetReligion(D->ReligiousAttitude);
    A.SetEconomy(D->EconomicModel);
    A.SetMilitary(D->MilitarySystem);
    A.SetProjection(D->PowerProjection);
    A.SetEducation(D->EducationLevel);
    A.SetNationIdent(D->Nationalidentity);
    A.SetBureaucracy(D->Bureaucracy);
  }
  return R;
}

// The member pointer chooses which rating is summed, so the three getters share the mode test and
// the bounds.
int32_t TRulerList::Rating(int32_t TRulerItem::*Field) const {
  if (rulDiplomacyMode < 2) return rulerNoChangeValue;
  // The sum is 64 bits wide so that it cannot overflow before it is held within the bounds. With a
  // rulerMaxValue of 9, ratings 5 and 7 sum to 12 and give 9.
  int64_t Sum = 0;
  for (const auto& R : *this) Sum += (*R).*Field;
  return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(Sum, rulerMaxValue), rulerMinValue));
}

int32_t TRulerList::GetImperialism() const { return Rating(&TRulerItem::Imperialism); }
int32_t TRulerList::GetDiplomacy() const { return Rating(&TRulerItem::Diplomacy); }
int32_t TRulerList::GetAdministration() const { return Rating(&TRulerItem::Administration); }

std::string TRulerList::Serialize() {
  std::string S;
  for (const auto& R : *this) S += R->Serialize() + "&";
  return S;
}

bool TRulerList::UnSerialize(const std::string& S) {
  Clear();
  const TMergedFields Items(S, '&');
  for (int32_t I = 1; I <= Items.Count(); ++I) {
    // An item joins the list only after it was read in full; on a failure the ones read before it
    // are dropped as well.
    auto Item = std::make_unique<TRulerItem>(this);
    if (!Item->UnSerialize(Items.Field(I))) {
      Log({"TRulerList.UnSerialize", "Unable to unserialize the Ruler Item. String: ", S}, sevError);
      Clear();
      return false;
    }
    Add(std::move(Item));
  }
  return true;
}
