#include "factions/UDiplomacy.h"

#include <memory>
#include <vector>

#include "core/UFieldSplit.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UDiplomacyDef.h"
#include "factions/UFaction.h"
#include "regions/UWorld.h"

int32_t NextDiploItemUID = 1;
bool DiploItemEnabled = false;

namespace {

const char* const SingleTag = "[TDIS]";
const char* const ParamTag = "[TDIP]";
const char* const PartTag = "[TDIFUL]";
const char* const ItemTag = "[TDII]";
constexpr int32_t SingleFields = 11;

// A text stored inside the item's fields: a "|" would add a field; the markers' brackets could
// close a part early. Both kinds become "/".
std::string FieldText(std::string S) {
  for (char& C : S)
    if (C == '|' || C == '&' || C == '[' || C == ']') C = '/';
  return S;
}

// The texts between consecutive occurrences of Tag: part N lies between occurrences N and
// N + 1 (counted from 1); nothing before the first.
std::vector<std::string> PartsBetween(const std::string& S, const std::string& Tag) {
  std::vector<std::string> Parts;
  size_t P = S.find(Tag);
  while (P != std::string::npos) {
    const size_t Start = P + Tag.size();
    const size_t Next = S.find(Tag, Start);
    if (Next == std::string::npos) break;
    Parts.push_back(S.substr(Start, Next - Start));
    P = Next;
  }
  return Parts;
}

}  // namespace

// ---- TDiploItem ------------------------------------------------------------------------------

TDiploItem::TDiploItem(TDiploItemList* AOwner, bool TakeUID) : Owner(AOwner) {
  UID = -1;
  Kind = -1;
  if (TakeUID) NewUID();
}

void TDiploItem::Assign(const TDiploItem& Source) {
  UID = Source.UID;
  Kind = Source.Kind;
  Name = Source.Name;
  Text = Source.Text;
  Value = Source.Value;
  BeginTurn = Source.BeginTurn;
  EndTurn = Source.EndTurn;
  ReservedFlag = Source.ReservedFlag;
  Accepted = Source.Accepted;
  Parameters = Source.Parameters;
  DefUID = Source.DefUID;
  FacSenderUID = Source.FacSenderUID;
  FacRecipientUID = Source.FacRecipientUID;
  State = Source.State;
  Participants.Assign(Source.Participants);
}

int32_t TDiploItem::NewUID() {
  // The counter wraps like the 32-bit integer it is saved as, never through signed overflow.
  NextDiploItemUID = static_cast<int32_t>(static_cast<uint32_t>(NextDiploItemUID) + 1u);
  UID = NextDiploItemUID;
  return UID;
}

TWorld* TDiploItem::GetGameSim(bool Silent) const {
  TWorld* W = Owner ? Owner->GetGameSim(true) : nullptr;
  if (!W && !Silent) Log({"TDiploItem.GetGameSim", "GameSim not found!"}, sevCritical);
  return W;
}

const TDiplomacyDef* TDiploItem::GetDiploDef() const {
  const TWorld* W = GetGameSim(true);
  const TDiplomacyDefList* Defs = W ? W->GetDiplomacyDefs() : nullptr;
  return Defs ? Defs->GetByUID(DefUID) : nullptr;
}

std::string TDiploItem::Serialize() {
  if (Name.empty()) Name = "DI";
  std::string S = std::string(SingleTag) + IntToText(UID) + "|" + IntToText(Kind) + "|" + FieldText(Name) + "|" +
                  IntToText(BeginTurn) + "|" + IntToText(EndTurn) + "|" + (ReservedFlag ? "1" : "0") + "|" +
                  (Accepted ? "1" : "0") + "|" + IntToText(DefUID) + "|" + IntToText(FacSenderUID) + "|" +
                  IntToText(FacRecipientUID) + "|" + IntToText(State) + SingleTag;
  S += std::string(ParamTag) + Parameters + ParamTag + PartTag;
  for (int32_t P : Participants.Items) S += IntToText(P) + "|";
  return S + PartTag;
}

bool TDiploItem::UnSerialize(const std::string& S) {
  const std::string Single = TextBetween(S, SingleTag, 1);
  const TMergedFields F(Single, '|');
  if (F.Count() != SingleFields) {
    Log({"TDiploItem.UnSerialize", "Unable to unserialize the item (wrong number of single elements), string: ",
         Single},
        sevError);
    return false;
  }
  auto Int = [&F](int32_t N) { return StrToIntSafe(F.Field(N), true, 0); };
  UID = Int(1);
  Kind = Int(2);
  Name = F.Field(3);
  BeginTurn = Int(4);
  EndTurn = Int(5);
  ReservedFlag = F.Field(6) == "1";
  Accepted = F.Field(7) == "1";
  DefUID = Int(8);
  FacSenderUID = Int(9);
  FacRecipientUID = Int(10);
  State = Int(11);
  Parameters = TextBetween(S, ParamTag, 1);
  Participants.Clear();
  const TMergedFields P(TextBetween(S, PartTag, 1), '|');
  for (int32_t I = 1; I <= P.Count(); ++I) Participants.Add(StrToIntSafe(P.Field(I), true, 0));
  return true;
}

// ---- TDiploItemList ----------------------------------------------------------------------------

void TDiploItemList::Add(std::unique_ptr<TDiploItem> Item, bool SetOwner) {
  if (!Item) return;
  if (SetOwner) Item->Owner = this;
  TObjectList<TDiploItem>::Add(std::move(Item));
}

TDiploItem* TDiploItemList::NewItem(bool TakeUID) {
  auto Item = std::make_unique<TDiploItem>(this, TakeUID);
  TDiploItem* P = Item.get();
  TObjectList<TDiploItem>::Add(std::move(Item));
  return P;
}

std::unique_ptr<TDiploItem> TDiploItemList::Extract(TDiploItem* Item) {
  const int32_t I = IndexOf(Item);
  if (I < 0) return nullptr;
  std::unique_ptr<TDiploItem> R = TObjectList<TDiploItem>::Extract(I);
  R->Owner = nullptr;
  return R;
}

bool TDiploItemList::DeleteByUID(int32_t UID) {
  for (int32_t I = Count() - 1; I >= 0; --I)
    if (TObjectList<TDiploItem>::Get(I)->UID == UID) {
      Delete(I);
      return true;
    }
  return false;
}

TDiploItem* TDiploItemList::FindByUID(int32_t UID) const {
  for (int32_t I = 0; I < Count(); ++I)
    if (TDiploItem* D = TObjectList<TDiploItem>::Get(I); D->UID == UID) return D;
  return nullptr;
}

TDiploItem* TDiploItemList::Get(int32_t Index) const {
  return GetRangeTested(*this, Index, "TDiploItemList.Get", "Index out of range (Index/MaxIndex):", true);
}

TWorld* TDiploItemList::GetGameSim(bool Silent) const {
  TWorld* W = Faction ? Faction->GetWorld() : World;
  if (!W && !Silent) Log({"TDiploItemList.GetGameSim", "GameSim not found!"}, sevCritical);
  return World;
}

std::string TDiploItemList::Serialize() {
  std::string S = IntToText(Count()) + "&" + ItemTag;
  for (int32_t I = 0; I < Count(); ++I) S += TObjectList<TDiploItem>::Get(I)->Serialize() + ItemTag;
  return S;
}

bool TDiploItemList::UnSerialize(const std::string& S) {
  Clear();
  if (rulDiplomacyMode < 2) return true;
  const int32_t N = StrToIntSafe(Trim(GetWord(S, 1, '&', true)), true, 0);
  if (N <= 0) return true;
  // One pass over the text: the item texts lie between consecutive markers.
  const std::vector<std::string> Parts = PartsBetween(S, ItemTag);
  for (int32_t I = 0; I < N; ++I) {
    auto Item = std::make_unique<TDiploItem>(this, false);
    const bool Read = I < static_cast<int32_t>(Parts.size()) && Item->UnSerialize(Parts[static_cast<size_t>(I)]);
    if (!Read) {
      // A damaged list is refused by its reader's caller, not the program ended.
      Log({"TDiploItemList.UnSerialize", "Unable to unserialize the Diplomatic item, string: ", S, "Name:", Name},
          sevError);
      Clear();
      return false;
    }
    Add(std::move(Item), true);
  }
  return true;
}

// ---- the diplomacy log ---------------------------------------------------------------------------

void TDiplomacy::Log(const TLogValues& Values, int32_t Severity, bool ForceFlush) {
  ::Log(Values, Severity, false, ForceFlush, 1);
}
