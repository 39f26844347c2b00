/*
 * Keeps a faction's attribute values in step with its modifiers and turns them into one line of
 * text and back. A single table drives the lookup by kind, the writing and the reading, so the
 * three agree on which attribute is which. Changes, including those from reading text, pass
 * through the setters into one store step that has the faction recalculate.
 */
#include "factions/UFactionAtt.h"

#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"

namespace {

// The attributes in the order of their text form, with their definition kinds.
struct TAttField {
  int32_t TFactionAtt::*Field;
  // Reading text goes through the setter, not the field, so that the faction's modifiers follow.
  void (TFactionAtt::*Setter)(int32_t);
  int32_t Kind;
};

// The text carries no kinds, only positions: reordering rows would load existing texts into the
// wrong attributes.
constexpr TAttField TextOrder[] = {
    {&TFactionAtt::Tech, &TFactionAtt::SetTech, 10},
    {&TFactionAtt::Trade, &TFactionAtt::SetTrade, 20},
    {&TFactionAtt::Government, &TFactionAtt::SetGovernment, 30},
    {&TFactionAtt::Social, &TFactionAtt::SetSocial, 40},
    {&TFactionAtt::Religion, &TFactionAtt::SetReligion, 50},
    {&TFactionAtt::Economy, &TFactionAtt::SetEconomy, 60},
    {&TFactionAtt::Military, &TFactionAtt::SetMilitary, 70},
    {&TFactionAtt::Projection, &TFactionAtt::SetProjection, 80},
    {&TFactionAtt::Education, &TFactionAtt::SetEducation, 90},
    {&TFactionAtt::NationIdent, &TFactionAtt::SetNationIdent, 100},
    {&TFactionAtt::Bureaucracy, &TFactionAtt::SetBureaucracy, 110},
    {&TFactionAtt::Organization, &TFactionAtt::SetOrganization, 120},
};

constexpr int32_t TextFields = 13;  // the twelve and a placeholder

}  // namespace

void TFactionAtt::Store(int32_t& Field, int32_t Value) {
  Field = Value;
  // While the faction is loading, the value is stored without a recalculation.
  if (Faction && !Faction->Loading) Faction->CalcFactionModifiers();
}

void TFactionAtt::SetOrganization(int32_t Value) { Store(Organization, Value); }
void TFactionAtt::SetTech(int32_t Value) { Store(Tech, Value); }
void TFactionAtt::SetTrade(int32_t Value) { Store(Trade, Value); }
void TFactionAtt::SetGovernment(int32_t Value) { Store(Government, Value); }
void TFactionAtt::SetSocial(int32_t Value) { Store(Social, Value); }
void TFactionAtt::SetReligion(int32_t Value) { Store(Religion, Value); }
void TFactionAtt::SetEconomy(int32_t Value) { Store(Economy, Value); }
void TFactionAtt::SetMilitary(int32_t Value) { Store(Military, Value); }
void TFactionAtt::SetProjection(int32_t Value) { Store(Projection, Value); }
void TFactionAtt::SetEducation(int32_t Value) { Store(Education, Value); }
void TFactionAtt::SetNationIdent(int32_t Value) { Store(NationIdent, Value); }
void TFactionAtt::SetBureaucracy(int32_t Value) { Store(Bureaucracy, Value); }

int32_t TFactionAtt::GetByKind(int32_t Kind) const {
  for (const TAttField& A : TextOrder)
    if (A.Kind == Kind) return this->*A.Field;
  // An attribute that is still unset also gives -1, so the result alone does not tell an unknown
  // kind from an unset value.
  return -1;
}

std::string TFactionAtt::Serialize() const {
  std::string S;
  for (const TAttField& A : TextOrder) S += IntToText(this->*A.Field) + "|";
  // The last "|" is followed by this placeholder, which makes the thirteenth field that
  // UnSerialize counts.
  return S + "PH1";
}

bool TFactionAtt::UnSerialize(const std::string& S) {
  if (S.empty()) return true;
  // A wrong count comes from a damaged or crafted file: the values stay and the reader of
  // the file refuses it, rather than the whole program ending on it.
  if (CountFields(S, '|') != TextFields) {
    Log({"TFactionAtt.UnSerialize", "String items do not match the required number.", S}, sevError);
    return false;
  }
  int32_t N = 0;
  // N runs from 1 for Tech to 12 for Organization; field 13 is counted above but its content is
  // not compared.
  for (const TAttField& A : TextOrder) (this->*A.Setter)(StrToIntSafe(GetWord(S, ++N, '|', false), true, 0));
  return true;
}
