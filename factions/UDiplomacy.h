// Diplomatic items: one instance of a diplomatic option definition, sent from one faction to
// another as an offer or a request, or binding several factions as a treaty in force; and the
// owning list they live in (a faction's pending items, the treaties of the treaty matrix).
// Also the class operations shared by the diplomacy and crisis code: the diplomacy log, the
// resource cost of an option and the parameter text of a trade treaty.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UProfiler.h"
#include "platform/UObjectList.h"

class TDiplomacyDef;
class TFaction;
class TDiploItemList;
class TCrisis;
class TDoubleList;
class TWorld;

// The last UID drawn for a diplomatic item of the game; saved with the game file.
extern int32_t NextDiploItemUID;

// Set by the script command "EnableDiploItem": the answer of an option's condition event,
// cleared before the event runs and read after it by the list of items a faction may offer.
extern bool DiploItemEnabled;

class TDiploItem : public TUIDObject {
public:
  // Kind -1, no factions, no definition; with TakeUID a new UID, else -1.
  TDiploItem(TDiploItemList* AOwner, bool TakeUID);
  TDiploItem(const TDiploItem&) = delete;
  TDiploItem& operator=(const TDiploItem&) = delete;

  TDiploItemList* Owner;  // the list that holds it; may be nil
  TCrisis* CrisisOwner = nullptr;  // the crisis whose mandatory agenda it is
  int32_t BeginTurn = 0;
  int32_t EndTurn = 0;
  bool ReservedFlag = false;
  bool Accepted = false;
  std::string Parameters;
  int32_t DefUID = -1;
  int32_t FacSenderUID = -1;
  int32_t FacRecipientUID = -1;
  int32_t State = -1;  // -1 unset, 0 new, 1 sent, 2 accepted, 3 refused, 4 treaty in force
  TIntegerList Participants;  // faction UIDs bound by a treaty

  // Every field but the owner, the participants copied.
  void Assign(const TDiploItem& Source);
  // Draws the next item UID and takes it.
  int32_t NewUID();
  // The definition of DefUID in the game's diplomatic options; nil when none.
  const TDiplomacyDef* GetDiploDef() const;
  TWorld* GetGameSim(bool Silent) const;
  // With Run, the definition's "Triggers" event runs with the tags of the two factions.
  void ApplyEffects(bool Run);

  // "[TDIS]" UID|Kind|Name|BeginTurn|EndTurn|ReservedFlag|Accepted|DefUID|FacSenderUID|
  // FacRecipientUID|State "[TDIS]" "[TDIP]" Parameters "[TDIP]" "[TDIFUL]" participants "[TDIFUL]"
  std::string Serialize();
  // False (reported), the item unchanged, unless the "[TDIS]" part holds eleven fields.
  bool UnSerialize(const std::string& S);
};

class TDiploItemList : public TObjectList<TDiploItem> {
public:
  // The world reached by the list's items: the owning faction's, else World; may be nil.
  explicit TDiploItemList(TWorld* AWorld = nullptr) : World(AWorld) {}
  explicit TDiploItemList(TFaction* AFaction) : World(nullptr), Faction(AFaction) {}
  explicit TDiploItemList(TCrisis* ACrisis) : World(nullptr), Crisis(ACrisis) {}

  TWorld* World;
  TFaction* Faction = nullptr;
  TCrisis* Crisis = nullptr;
  std::string Name = "Factional Diplomatic Items";

  using TObjectList<TDiploItem>::Add;
  // Appends; with SetOwner the list becomes the item's owner.
  void Add(std::unique_ptr<TDiploItem> Item, bool SetOwner);
  TDiploItem* NewItem(bool TakeUID);
  // Empties first when Clear; then a copy of every source item, each drawing a new item UID
  // and then carrying its source's UID.
  void Assign(const TDiploItemList& Source, bool Clear);
  // Takes the item out of the list without freeing it.
  std::unique_ptr<TDiploItem> Extract(TDiploItem* Item);
  // Frees the last item with that UID; false when none.
  bool DeleteByUID(int32_t UID);
  TDiploItem* FindByUID(int32_t UID) const;  // the first; nil when none
  bool HasUID(int32_t UID) const { return FindByUID(UID) != nullptr; }
  // Outside the list a report and the first item, or nil on an empty list.
  TDiploItem* Get(int32_t Index) const;
  TWorld* GetGameSim(bool Silent) const;

  // The count, "&", then "[TDII]" before every item and after the last ("0&[TDII]" when empty).
  std::string Serialize();
  // Clears; reads no item while "rulDiplomacyMode" is below 2. An item that cannot be read
  // leaves the list empty and answers false after the report.
  bool UnSerialize(const std::string& S);
};

// A list that only refers to items that another list owns (the treaties of two factions):
// emptying or freeing it leaves the items alone.
class TDiploItemRefs {
public:
  std::vector<TDiploItem*> Items;
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  void Clear() { Items.clear(); }
};

// The texts between consecutive occurrences of Tag: part N (from 0) lies between occurrences
// N + 1 and N + 2; nothing before the first. One pass, for the readers of long lists.
std::vector<std::string> MarkedParts(const std::string& S, const std::string& Tag);

namespace TDiplomacy {
// The diplomacy log: one line on the host log, the first value not widened.
void Log(const TLogValues& Values, int32_t Severity, bool ForceFlush);
// The cost to a faction with that merchandise stock of an option: absolute, relative (in
// thousandths of the stock) or the two combined as the definition's "ResCostSelect" says.
void GetResCost(const TDiplomacyDef& Def, const TDoubleList& Stock, TDoubleList& Cost);
// "[TTTP]" MaxCounterPerc "&" CounterPerc "[TTTP]" offer "[TTTP]" request "[TTTP]", each list
// pairs of merchandise "|" quantity joined by "&".
void ReqParamDataToStr_TradeTreaty(std::string& S, const TDoubleList& Offer, const TDoubleList& Request,
                                   int32_t MaxCounterPerc, int32_t CounterPerc);
// The parameters of an accepted request, the counter-proposal applied: the same three-block
// text with no counter-proposal left (0 and 0), so that the reader takes it back.
void ParamDataToStr_TradeTreaty(std::string& S, const TDoubleList& Offer, const TDoubleList& Request);
// Appends the offer and the request of the text to the lists (not emptied first) and reads
// the two percentages. The older two-block text without the percentages is read too, the
// percentages then left alone.
void ReqParamStrToData_TradeTreaty(const std::string& S, TDoubleList& Offer, TDoubleList& Request,
                                   int32_t& MaxCounterPerc, int32_t& CounterPerc);
}  // namespace TDiplomacy
