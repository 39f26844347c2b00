// The rulers of a faction: each made from a ruler definition, holding a post (0 is the head
// of the faction) and three ratings, imperialism, diplomacy and administration. The faction's
// rating in each is the sum over its rulers, held within the option bounds; while the
// advanced diplomacy rules are off every rating is the neutral value. Saved as one text line
// of the faction record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/UKeyedLists.h"
#include "platform/UObjectList.h"

class TFaction;
class TRulerDef;
class TRulerList;
class TWorld;

class TRulerItem {
public:
  explicit TRulerItem(TRulerList* AList) : List(AList) {}
  TRulerItem(const TRulerItem&) = delete;
  TRulerItem& operator=(const TRulerItem&) = delete;

  int32_t UID = -1;   // the ruler definition's
  int32_t Kind = -1;  // the definition's Kind
  std::string Name;   // the definition's Name; written "RI" when empty
  TRulerList* List;   // the list that holds it
  int32_t Imperialism = 0;
  int32_t Diplomacy = 0;
  int32_t Administration = 0;
  int32_t Post = -1;              // 0: head of the faction
  TMixedDoubleList Attributes;    // copied from the definition

  // Takes UID, Name, Kind, the three ratings and the attributes from the ruler definition of
  // that UID; a UID without definition is reported and changes nothing.
  void AssignRulerDef(int32_t RulerDefUID);
  // Each stores Value held within 1 .. 9.
  void SetImperialism(int32_t Value);
  void SetDiplomacy(int32_t Value);
  void SetAdministration(int32_t Value);
  // The definition of the item's UID in the game's ruler definitions; nil when none.
  const TRulerDef* GetRulerDef() const;
  // The game of the list's faction; nil (reported unless Silent) when there is none.
  TWorld* GetGameSim(bool Silent) const;

  // "[RISingle]" UID|Kind|Name|Imperialism|Diplomacy|Administration|Post "[RISingle]"
  // "[RIAttrib]" the attributes' text "[RIAttrib]".
  std::string Serialize();
  // False (reported) unless the part between the first two "[RISingle]" holds seven fields.
  bool UnSerialize(const std::string& S);
};

class TRulerList : public TObjectList<TRulerItem> {
public:
  explicit TRulerList(TFaction* AFaction) : Faction(AFaction) {}

  TFaction* Faction;  // may be nil
  std::string Name = "Faction Ruler Items";

  // The ruler at Index; outside the list a critical report and the first ruler, or nil on an
  // empty list.
  TRulerItem* Get(int32_t Index) const;
  // The first ruler holding the post; nil when none.
  TRulerItem* GetByPost(int32_t Post) const;
  // A new ruler of the definition at the post, appended; with Replace the first ruler holding
  // the post leaves first. With ApplyAttributes, for the head of a list that has a faction,
  // the definition's twelve attributes become the faction's.
  TRulerItem* AddRuler(int32_t RulerDefUID, int32_t Post, bool ApplyAttributes, bool Replace);
  // The faction's ratings: "rulerNoChangeValue" while "rulDiplomacyMode" is below 2; else the
  // sum over every ruler held within "rulerMinValue" .. "rulerMaxValue".
  int32_t GetImperialism() const;
  int32_t GetDiplomacy() const;
  int32_t GetAdministration() const;
  TWorld* GetGameSim(bool Silent) const;

  // Every item's text followed by "&"; the empty text for no ruler.
  std::string Serialize();
  // Clears, then reads every "&"-separated item; an item that cannot be read is reported and
  // leaves the list empty (false).
  bool UnSerialize(const std::string& S);

private:
  int32_t Rating(int32_t TRulerItem::*Field) const;
};
