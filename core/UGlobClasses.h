// The base object of the object model, the owning-list conventions and the small generic
// holders of the core runtime, and the two integer lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/UObjectList.h"
#include "platform/UStringList.h"

// ---- Base object ---------------------------------------------------------------------------
// Identifier and four common attributes; every definition and most game objects descend
// from it.
class TUIDObject : public TObject {
public:
  int32_t UID = 0;
  int32_t Kind = 0;
  std::string Name;
  std::string Text;
  int32_t Value = 0;
};

// Range-tested access: a critical report (severity 3, channel 0, first value padded) of
// Location (the list's class name + ".Get"), Message (ending in "Index out of range
// (Index/MaxIndex):"), the index and Count - 1.
void ReportIndexOutOfRange(const std::string& Location, const std::string& Message,
                           int32_t Index, int32_t Count);

// The range-tested Get of an owning list: the item, or after the report nil (or the first
// item when FirstOnError); nil for an empty list. The texts stay literals until a report needs
// them: this is the access of every typed list, and a text made per call would cost more.
template <class T>
T* GetRangeTested(const TObjectList<T>& List, int32_t Index, const char* Location, const char* Message,
                  bool FirstOnError) {
  if (Index >= 0 && Index < List.Count()) return List.Get(Index);
  ReportIndexOutOfRange(Location, Message, Index, List.Count());
  if (FirstOnError && List.Count() > 0) return List.Get(0);
  return nullptr;
}

class TUIDObjectList : public TObjectList<TUIDObject> {};

// ---- Small holders -------------------------------------------------------------------------
class TIntObject : public TObject {
public:
  TIntObject() = default;
  TIntObject(int32_t AFirst, int32_t ASecond) : First(AFirst), Second(ASecond) {}
  int32_t First = 0;
  int32_t Second = 0;
};

class TStrObject : public TObject {
public:
  TStrObject() = default;
  explicit TStrObject(const std::string& AValue) : Value(AValue) {}
  std::string Value;
};

// A general record of four arrays, each sized once at creation and filled by its user.
class TClassGen : public TObject {
public:
  TClassGen(int32_t NStrings, int32_t NIntegers, int32_t NInt64s, int32_t NPointers);
  ~TClassGen() override;
  std::vector<void*> Pointers;
  std::vector<int64_t> Int64s;
  std::vector<int32_t> Integers;
  std::vector<std::string> Strings;
};

class TListGen : public TObjectList<TClassGen> {
public:
  using TObjectList<TClassGen>::Add;
  // Appends a new record of those sizes; returns its index.
  int32_t AddNew(int32_t NStrings, int32_t NIntegers, int32_t NInt64s, int32_t NPointers);
};

// One neighbouring region of a region definition.
class TRegionLink : public TObject {
public:
  explicit TRegionLink(int32_t ARegionUID) : RegionUID(ARegionUID) {}
  TStringList Notes;
  int32_t RegionUID = 0;
  int32_t Crossing = -1;  // crossing terrain between the two regions; -1 none
};

class TRegionLinks : public TObjectList<TRegionLink> {
public:
  using TObjectList<TRegionLink>::Add;
  void AddLink(int32_t RegionUID);
  // First link to RegionUID from index 0; nil when none. Inline: a path search asks it at
  // every step it weighs.
  TRegionLink* FindByUID(int32_t RegionUID) const {
    for (const auto& L : FItems)
      if (L->RegionUID == RegionUID) return L.get();
    return nullptr;
  }
};

// ---- Integer lists -------------------------------------------------------------------------
// Integers kept as decimal texts in a string list, so every string-list operation applies.
class TIntList : public TStringList {
public:
  int32_t AddInt(int32_t Value);
  // The Count values from Values on added in order, as AddInt adds each.
  void AddInts(const int32_t* Values, size_t Count);
  // Strict conversion of the line: EConvertError for no integer, EStringListError for a bad
  // index.
  int32_t GetInt(int32_t Index) const;
  void SetInt(int32_t Index, int32_t Value);
  // Scan from 0; with Sorted it stops (False) at the first value greater than Value.
  bool Contains(int32_t Value, bool Sorted) const;
  // The first line that IndexOf (IntToText (Value)) finds, without building the text or
  // folding case (a decimal text has no letters, so only the same bytes match it).
  int32_t IndexOfInt(int32_t Value) const;
  bool RemoveInt(int32_t Value);
  std::string ToText(char Sep) const;  // every value followed by Sep
  void ToText(std::string& Into, char Sep) const;  // the same, into Into
  std::string Serialize() const;       // every value followed by "|"
  // Appends the values of the text form (merged fields at "|", safe conversion, default 0);
  // a conversion error ends the reading with a warning.
  void ReadFrmStr(const std::string& S, bool Clear);
  // Clears, then appends fields 1 .. CountFields(S, '|') read as integers (default 0).
  void SetFromStr(const std::string& S);
  virtual void CopyFrom(const TIntList& Source);
  // Sorts this list and the parallel Other together (same, non-zero count only).
  void SortWith(TIntList& Other, bool Descending, bool ByOther);
  // v := (v * Scale) div max (max 0 counts as 1): ScaleToMax below.
  void ScaleToMax(int32_t Scale);
};

// v := v * Scale div the greatest value (a greatest value of 0 or less counts as 1), truncated
// toward zero and kept in 32 bits.
void ScaleToMax(std::vector<int32_t>& Values, int32_t Scale);

// A fixed row of integer lists, owned.
class TIntListArray {
public:
  explicit TIntListArray(int32_t N);
  ~TIntListArray();
  TIntListArray(const TIntListArray&) = delete;
  TIntListArray& operator=(const TIntListArray&) = delete;
  std::vector<std::unique_ptr<TIntList>> Lists;
  void ClearAll();
  void AddValue(int32_t Index, int32_t Value);            // nothing for a bad Index
  int32_t GetValue(int32_t Index, int32_t Pos) const;     // MinInt for a bad Index or Pos
};

// Integers in a plain array; can refuse duplicates (Unique).
class TIntegerList : public TObject {
public:
  TIntegerList() = default;
  std::vector<int32_t> Items;
  bool Unique = false;

  // With Unique and Value present: nothing added, answers Count; else the new index.
  int32_t Add(int32_t Value);
  virtual void AddList(const TIntegerList& Other);
  virtual void Assign(const TIntegerList& Other);
  virtual void Clear();
  virtual void Delete(int32_t Index);  // EListError for a bad index
  virtual int32_t Last() const;        // EListError on an empty list
  bool Remove(int32_t Value);
  int32_t IndexOf(int32_t Value) const;
  int32_t Get(int32_t Index) const;  // EListError for a bad index
  void Put(int32_t Index, int32_t Value);
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  void SetCapacity(int32_t N);
  std::string ToText(char Sep) const;
  // As TIntList.ReadFrmStr with separator Sep, appending through Add.
  void Unserialize(const std::string& S, bool Clear, char Sep);
};
