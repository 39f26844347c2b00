/*
 * Keeps diplomatic items in lists, turns them into text and back, runs the scripts of their
 * definitions, and works out resource costs and trade treaty parameters. An item reaches its world
 * through its crisis or its list, and needs that world to find its definition and to make a script
 * engine. The text is nested: the list's markers enclose each item, the item's own markers enclose
 * its fields, parameters and participants, and a trade treaty's blocks lie inside the parameters.
 * Reading relies on the writers having replaced stray brackets. New UIDs come from one shared
 * counter, while items read from text keep the UID written there.
 */
#include "factions/UDiplomacy.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "core/UFieldSplit.h"
#include "core/UGlobVar.h"
#include "core/UKeyedLists.h"
#include "core/URounding.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UDiplomacyDef.h"
#include "database/UFactionDef.h"
#include "factions/UCrisis.h"
#include "factions/UFaction.h"
#include "factions/UScriptLink.h"
#include "regions/UWorld.h"

// Holds the UID handed out last, not the next free one: NewUID counts up first, so a counter of 1
// gives 2.
int32_t NextDiploItemUID = 1;
// The answer of a scripted condition. GetDiploItemList sets it to false before each condition
// event and refuses the option unless it is true afterwards, so a condition that never runs counts
// as refused.
bool DiploItemEnabled = false;

namespace {

// Each marker both opens and closes its part, so a marker's text must not occur inside the part it
// encloses.
const char* const SingleTag = "[TDIS]";
const char* const ParamTag = "[TDIP]";
const char* const PartTag = "[TDIFUL]";
const char* const ItemTag = "[TDII]";
// Must equal the number of fields Serialize writes between the single markers; UnSerialize refuses
// an item with any other count.
constexpr int32_t SingleFields = 11;

// A text stored inside the item's fields: a "|" would add a field; the markers' brackets could
// close a part early; a brace or a line break would cost the faction record its whole line.
// All become "/".
std::string FieldText(std::string S) {
  for (char& C : S)
    if (C == '|' || C == '&' || C == '[' || C == ']' || C == '{' || C == '}' || C == '\r' || C == '\n') C = '/';
  return S;
}

// The parameters as written inside the item: the trade treaty markers stay, any other bracket
// becomes "/", so that no parameter text can pass for a marker of the item, its list or the
// crisis around it when the record is read again; a brace or a line break, which would cost
// the faction record its whole line, becomes "/" too.
std::string ParamText(const std::string& S) {
  static const std::string Trade = "[TTTP]";
  std::string R;
  R.reserve(S.size());
  for (size_t I = 0; I < S.size();) {
    // Only the complete marker is copied through: "[TTTP]5[x]" becomes "[TTTP]5/x/". The "|" and
    // "&" stay as well, because trade pairs need them and the parameters are never split into the
    // item's fields.
    if (S.compare(I, Trade.size(), Trade) == 0) {
      R += Trade;
      I += Trade.size();
      continue;
    }
    const char C = S[I];
    R += C == '[' || C == ']' || C == '{' || C == '}' || C == '\r' || C == '\n' ? '/' : C;
    ++I;
  }
  return R;
}

// A value of 64 bits held to the 32 bits of the stored fields.

}  // namespace

// The texts between consecutive markers, where a closing marker also opens the next part: with T
// as the marker, "xTaTbTy" gives "a" and "b", and what lies before the first or after the last is
// dropped. Two adjacent markers give an empty part, so positions are kept. Tag must not be empty,
// or the search would never advance.
std::vector<std::string> MarkedParts(const std::string& S, const std::string& Tag) {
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

// ---- TDiploItem ------------------------------------------------------------------------------

TDiploItem::TDiploItem(TDiploItemList* AOwner, bool TakeUID) : Owner(AOwner) {
  // An item made without a UID keeps -1 until Assign, UnSerialize or NewUID sets one.
  UID = -1;
  Kind = -1;
  if (TakeUID) NewUID();
}

// Copies the UID too, so the copy is the same item to every search by UID. Owner and CrisisOwner
// stay as they are: a copy belongs to the list or crisis that holds it.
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
  // A crisis owner decides alone: its answer replaces the list's, even when it finds no world.
  if (CrisisOwner) W = CrisisOwner->GetGameSim(true);
  if (!W && !Silent) Log({"TDiploItem.GetGameSim", "GameSim not found!"}, sevCritical);
  return W;
}

const TDiplomacyDef* TDiploItem::GetDiploDef() const {
  const TWorld* W = GetGameSim(true);
  const TDiplomacyDefList* Defs = W ? W->GetDiplomacyDefs() : nullptr;
  return Defs ? Defs->GetByUID(DefUID) : nullptr;
}

void TDiploItem::ApplyEffects(bool Run) {
  int32_t Step = 10;
  try {
    TWorld* W = GetGameSim(false);
    Step = 20;
    // Without Run the call only reports a missing world and changes nothing.
    if (!Run) return;
    const TDiplomacyDef* D = GetDiploDef();
    if (!D) {
      Log({"TDiploItem.ApplyEffects", "No diplomatic option of the item's definition:", DefUID, "DebugStep:", Step},
          sevError);
      return;
    }
    // A definition without triggers has no effects to run, so this is a normal end without a
    // report.
    if (D->Triggers.empty() || !W) return;
    Step = 30;
    // The tags of the two factions; a faction the game no longer holds runs no script.
    std::vector<std::string> Tags;
    // Sender first, then recipient: the tags are matched by position with the two names given to
    // TriggerEvent below.
    for (int32_t FacUID : {FacSenderUID, FacRecipientUID}) {
      const TFaction* F = W->Factions ? W->Factions->GetFactionByUID(FacUID, false) : nullptr;
      const TFactionDef* FD = F ? F->GetFactionDef() : nullptr;
      if (!FD) {
        Log({"TDiploItem.ApplyEffects", "The faction of UID", FacUID, "was not found", "DebugStep:", Step}, sevError);
        return;
      }
      Tags.push_back(FD->FactionTag);
    }
    Step = 40;
    // The engine factory may be unset; the effects are then passed over silently.
    if (!MakeScriptEngine) return;
    std::unique_ptr<TScriptRunner> Engine = MakeScriptEngine(*W);
    if (!Engine) return;
    Step = 50;
    Engine->TriggerEvent(D->TemplateFile, D->Triggers, {"*FacSenderTag*", "*FacRecipientTag*"}, Tags,
                         DiplReportPrefix + "_" + "_" + ReportNamePart(Name));
  } catch (const std::exception& E) {
    Log({"TDiploItem.ApplyEffects", "Exception caught:", E.what(), "DebugStep:", Step}, sevError);
  }
}

std::string TDiploItem::Serialize() {
  // The default name is written into the item itself, which is why this method is not const. Text
  // and Value are not part of the record and do not survive saving.
  if (Name.empty()) Name = "DI";
  std::string S = std::string(SingleTag) + IntToText(UID) + "|" + IntToText(Kind) + "|" + FieldText(Name) + "|" +
                  IntToText(BeginTurn) + "|" + IntToText(EndTurn) + "|" + (ReservedFlag ? "1" : "0") + "|" +
                  (Accepted ? "1" : "0") + "|" + IntToText(DefUID) + "|" + IntToText(FacSenderUID) + "|" +
                  IntToText(FacRecipientUID) + "|" + IntToText(State) + SingleTag;
  S += std::string(ParamTag) + ParamText(Parameters) + ParamTag + PartTag;
  for (int32_t P : Participants.Items) S += IntToText(P) + "|";
  return S + PartTag;
}

bool TDiploItem::UnSerialize(const std::string& S) {
  const std::string Single = TextBetween(S, SingleTag, 1);
  const TMergedFields F(Single, '|');
  // Tested before anything is stored, so a refused text leaves the item as it was.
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
  // Without SetOwner the item keeps its earlier owner and goes on finding its world through that
  // one, though this list now holds it.
  if (SetOwner) Item->Owner = this;
  TObjectList<TDiploItem>::Add(std::move(Item));
}

TDiploItem* TDiploItemList::NewItem(bool TakeUID) {
  auto Item = std::make_unique<TDiploItem>(this, TakeUID);
  // Taken before the move, which empties Item. The list owns the item; the pointer is good only
  // while the item exists.
  TDiploItem* P = Item.get();
  TObjectList<TDiploItem>::Add(std::move(Item));
  return P;
}

void TDiploItemList::Assign(const TDiploItemList& Source, bool ClearFirst) {
  try {
    // Assigning a list to itself must end here, since Clear would destroy the items about to be
    // copied.
    if (&Source == this) return;
    if (ClearFirst) Clear();
    // The UID drawn by NewItem is at once overwritten with the source's, so copies keep their UIDs
    // while the shared counter still moves on by one per item.
    for (int32_t I = 0; I < Source.Count(); ++I) NewItem(true)->Assign(*Source.TObjectList<TDiploItem>::Get(I));
  } catch (const std::exception& E) {
    Log({"TDiploItemList.Assign", "Exception caught:", E.what()}, sevError);
  }
}

std::unique_ptr<TDiploItem> TDiploItemList::Extract(TDiploItem* Item) {
  const int32_t I = IndexOf(Item);
  if (I < 0) return nullptr;
  std::unique_ptr<TDiploItem> R = TObjectList<TDiploItem>::Extract(I);
  // The caller now owns the item, which must not look for its world through a list it has left.
  R->Owner = nullptr;
  return R;
}

bool TDiploItemList::DeleteByUID(int32_t UID) {
  // Searched from the end, and only one item is deleted: with duplicate UIDs the last goes,
  // whereas FindByUID returns the first.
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
  // The later test wins: a faction's world goes before a crisis's, and that before the list's own.
  TWorld* W = World;
  if (Crisis) W = Crisis->GetGameSim(true);
  if (Faction) W = Faction->GetWorld();
  if (!W && !Silent) Log({"TDiploItemList.GetGameSim", "GameSim not found!"}, sevCritical);
  return W;
}

std::string TDiploItemList::Serialize() {
  // The count, then one marker more than there are items: two items give "2&[TDII]a[TDII]b[TDII]",
  // an empty list "0&[TDII]".
  std::string S = IntToText(Count()) + "&" + ItemTag;
  for (int32_t I = 0; I < Count(); ++I) S += TObjectList<TDiploItem>::Get(I)->Serialize() + ItemTag;
  return S;
}

bool TDiploItemList::UnSerialize(const std::string& S) {
  Clear();
  // Below mode 2 stored items are ignored: the list ends empty and the reading counts as a
  // success.
  if (rulDiplomacyMode < 2) return true;
  const int32_t N = StrToIntSafe(Trim(GetWord(S, 1, '&', true)), true, 0);
  if (N <= 0) return true;
  // One pass over the text: the item texts lie between consecutive markers.
  const std::vector<std::string> Parts = MarkedParts(S, ItemTag);
  for (int32_t I = 0; I < N; ++I) {
    auto Item = std::make_unique<TDiploItem>(this, false);
    // The written count rules: a count of 3 with two parts fails at the third and empties the
    // list, while parts beyond the count are ignored.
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

void TDiplomacy::GetResCost(const TDiplomacyDef& Def, const TDoubleList& Stock, TDoubleList& Cost) {
  try {
    // Cost is emptied before Stock is read, so the two must be different lists.
    Cost.Clear();
    TDoubleList Rel;
    for (int32_t I = 0; I < Def.ResCostRel.Count(); ++I) {
      // A relative cost is a rate in thousandths of the stock: rate 250 of a stock of 1500 costs
      // 375. A resource missing from the stock gets no relative cost.
      const int32_t M = Def.ResCostRel.Keys.GetInt(I);
      const int32_t Rate = Def.ResCostRel.IntValues.GetInt(I);
      int32_t Q = 0;
      // Thousandths of the stock, truncated; a product beyond 32 bits is held to them.
      if (Stock.TryGetValue(M, Q)) Rel.Add(M, Clamp32(static_cast<int64_t>(Rate) * Q / 1000));
    }
    // Upper or lower case does not matter; an unknown word leaves the cost empty.
    const std::string Select = UpperCase(Def.ResCostSelect);
    if (Select == "REL") {
      Cost.Assign(Rel, true);
    } else if (Select == "ABS" || Select == "MIN" || Select == "MAX" || Select == "ADD") {
      Cost.Assign(Def.ResCostAbs, false);
      if (Select == "ABS") return;
      for (int32_t I = 0; I < Rel.Count(); ++I) {
        const int32_t M = Rel.Keys.GetInt(I);
        const int32_t V = Rel.IntValues.GetInt(I);
        // Only a resource in both lists is combined: absolute 100 and relative 375 give 100 for
        // MIN, 375 for MAX and 475 for ADD. One found in a single list keeps that value, under MIN
        // as well.
        const int32_t At = Cost.IndexOfKey(M);
        if (At < 0) {
          Cost.Add(M, V);
          continue;
        }
        const int32_t C = Cost.IntValues.GetInt(At);
        if (Select == "MIN") Cost.IntValues.SetInt(At, std::min(C, V));
        else if (Select == "MAX") Cost.IntValues.SetInt(At, std::max(C, V));
        else Cost.IntValues.SetInt(At, Clamp32(static_cast<int64_t>(C) + V));
      }
    }
  } catch (const std::exception& E) {
    ::Log({"TDiplomacy.GetResCost", "Exception caught:", E.what()}, sevError);
  }
}

namespace {

// Must stay the same text as the marker ParamText lets through, or saving an item would break its
// trade parameters.
const char* const TradeTag = "[TTTP]";

std::string PairsText(const TDoubleList& L) {
  std::string S;
  for (int32_t I = 0; I < L.Count(); ++I) {
    if (I > 0) S += "&";
    S += IntToText(L.Keys.GetInt(I)) + "|" + IntToText(L.IntValues.GetInt(I));
  }
  return S;
}

// The pairs of one block appended to L; a pair that is no pair of numbers is reported, one of
// no positive quantity left out.
void ReadPairs(const std::string& Block, TDoubleList& L) {
  const TMergedFields F(Block, '&');
  for (int32_t I = 1; I <= F.Count(); ++I) {
    // Pairs are key and quantity: "3|10&5|0" appends only 10 of 3.
    const TMergedFields P(F.Field(I), '|');
    const int32_t M = StrToIntSafe(Trim(P.Field(1)), true, -1);
    const int32_t Q = StrToIntSafe(Trim(P.Field(2)), true, -1);
    if (M == -1 || Q == -1)
      Log({"TDiplomacy.ReqParamStrToData_TradeTreaty", "Illegal value for MerchUID/MerchQty", M, Q}, sevError);
    if (Q > 0) L.Add(M, Q);
  }
}

}  // namespace

void TDiplomacy::ReqParamDataToStr_TradeTreaty(std::string& S, const TDoubleList& Offer, const TDoubleList& Request,
                                               int32_t MaxCounterPerc, int32_t CounterPerc) {
  // Four markers, three blocks: percentages 20 and 10, an offer of 10 of resource 3 and no request
  // give "[TTTP]20&10[TTTP]3|10[TTTP][TTTP]". An empty list still leaves its block, so the
  // reader's count holds.
  S = std::string(TradeTag) + IntToText(MaxCounterPerc) + "&" + IntToText(CounterPerc) + TradeTag +
      PairsText(Offer) + TradeTag + PairsText(Request) + TradeTag;
}

void TDiplomacy::ParamDataToStr_TradeTreaty(std::string& S, const TDoubleList& Offer, const TDoubleList& Request) {
  // The two-block text of old could not be read back: the reader took the offer for the
  // percentages. The counter-proposal is already applied to the quantities.
  ReqParamDataToStr_TradeTreaty(S, Offer, Request, 0, 0);
}

void TDiplomacy::ReqParamStrToData_TradeTreaty(const std::string& S, TDoubleList& Offer, TDoubleList& Request,
                                               int32_t& MaxCounterPerc, int32_t& CounterPerc) {
  // The number of blocks tells the two forms apart. Offer and Request are appended to, not
  // cleared, and the percentages keep the caller's values when two blocks are found or the first
  // block is refused, so the caller must set them beforehand.
  const std::vector<std::string> Blocks = MarkedParts(S, TradeTag);
  if (Blocks.size() == 2) {
    // Three markers: the two-block text of an accepted request, offer and request only.
    ReadPairs(Blocks[0], Offer);
    ReadPairs(Blocks[1], Request);
    return;
  }
  // Text without any block is treated as an empty first block, so that it ends in the report
  // below.
  const TMergedFields First(Blocks.empty() ? std::string() : Blocks[0], '&');
  if (First.Count() != 2) {
    ::Log({"TDiplomacy.ReqParamStrToData_TradeTreaty", "Error unserializing DI parameter. Field 1: Invalid number of elements"},
        sevError);
    return;
  }
  MaxCounterPerc = StrToIntSafe(Trim(First.Field(1)), true, -1);
  CounterPerc = StrToIntSafe(Trim(First.Field(2)), true, -1);
  if (Blocks.size() > 1) ReadPairs(Blocks[1], Offer);
  if (Blocks.size() > 2) ReadPairs(Blocks[2], Request);
}
