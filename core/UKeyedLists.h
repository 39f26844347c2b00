// Small keyed containers, most with a one-line text form written into the game files.
// Keys are not unique by construction: every lookup takes the first match.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "platform/UObjectList.h"
#include "platform/UStringList.h"

// Integer key to text. Entry i is (Keys i, Values i); both lists always have the same count.
class TMixedDoubleList : public TObject {
public:
  TIntList Keys;
  TStringList Values;

  void Add(int32_t Key, const std::string& Value);
  virtual void Clear();
  int32_t Count() const { return Keys.Count(); }
  // Nothing when Index is outside the list.
  virtual void Delete(int32_t Index);
  // Value Index read quietly as an integer (0 when it is none); 0 outside the list.
  int32_t GetIntValueAt(int32_t Index) const;
  // Value Index as GetIntValueAt, plus Delta, stored as decimal text; nothing outside.
  void IncValueAt(int32_t Index, int32_t Delta);
  bool ContainsKey(int32_t Key) const { return IndexOfKey(Key) >= 0; }
  int32_t IndexOfKey(int32_t Key) const;  // first pair; -1 when absent
  void Assign(const TMixedDoubleList& Source, bool Clear);
  // Key, "|", value, "|" per pair; the empty text for an empty list.
  virtual std::string Serialize() const;
  // Clears, then reads the text form; "" and "NULL" mean empty. With Verbose an unpaired
  // text or a key that is no integer is an error report (the complete pairs before it stay).
  virtual void UnSerialize(const std::string& S, bool Verbose);

protected:
  // Clears first when Clear, then appends the source's keys and, to OwnValues, its values.
  void AssignPairs(const TStringList& SourceKeys, const TStringList& SourceValues,
                   TStringList& OwnValues, bool Clear);
};

// Integer key to integer value. Entry i is (Keys i, IntValues i); Values stays empty.
class TDoubleList : public TMixedDoubleList {
public:
  TIntList IntValues;

  int32_t Add(int32_t Key, int32_t Value);  // the new index
  // Count pairs (Keys[i], Values[i]) added in order, as Add adds each.
  void AddPairs(const int32_t* Keys, const int32_t* Values, size_t Count);
  void Clear() override;
  void Delete(int32_t Index) override;  // nothing outside the list
  void DeleteLast();                     // nothing on an empty list
  int32_t GetValue(int32_t Key) const;  // first pair's value; 0 when absent
  bool TryGetValue(int32_t Key, int32_t& Value) const;
  void AddToValue(int32_t Key, int32_t Delta);  // nothing when absent
  // On the first pair with Key: Accumulate adds Value, else replaces it; DropNonPositive
  // deletes the pair when the result is below 1 (and adds no new pair below 1).
  void SetValue(int32_t Key, int32_t Value, bool Accumulate, bool DropNonPositive);
  // By key, or by value when ByValue; ties broken by the other in the same direction.
  void Sort(bool Descending, bool ByValue);
  void Assign(const TDoubleList& Source, bool Clear);
  // One pair from fields 1 and 2 of S at "|". With Verbose a field that is no integer is an
  // error report and nothing is added; without it such a field is stored as MinInt.
  void AddEltFromString(const std::string& S, bool Verbose, const std::string& Context);
  // Key, "|", value, "|" per pair; "NULL" for an empty list.
  std::string Serialize() const override;
  // Clears, then reads the text form; blank, "NULL" and "0" mean empty. With Verbose an
  // unpaired text or a field that is no integer is an error report (complete pairs before it
  // stay); without it such fields are stored as MinInt.
  void UnSerialize(const std::string& S, bool Verbose) override;
};

// One line per key: the key text, "|", then each integer value followed by "|" (K|12|0|).
// Keys are compared exactly, case-sensitively, with the first field of each line.
class TQORStringList : public TStringList {
public:
  TQORStringList() { SetCaseSensitive(true); }
  int32_t GetIndexOfKey(const std::string& Key) const;  // -1 when none
  // Value Index (0 = the first value) of the key's line; 0 when that field is no integer,
  // Default when no line has the key.
  int32_t GetIntValue(const std::string& Key, int32_t Index, int32_t Default) const;
  // The same field as text; the empty text when the line has no such field.
  std::string GetStrValue(const std::string& Key, int32_t Index, const std::string& Default) const;
  // The text after the key and its separator, without the line's last character (12|0 for
  // K|12|0|); the empty text when no line has the key.
  std::string GetStrValues(const std::string& Key) const;
  // The text of line Index after its first separator (12|0| for K|12|0|).
  std::string GetValuesByIndex(int32_t Index) const;
  std::string GetKeyFromIndex(int32_t Index) const;  // the empty text outside the list
  // A new key appends a line. A present key's values are added element-wise (as many as
  // Values holds) and the line moves to the end, or goes when DropIfFirstNotPositive is set
  // and the first sum is below 1.
  void AddIntValues(const std::string& Key, const std::vector<int32_t>& Values,
                    bool DropIfFirstNotPositive);
  // Every line followed by "&"; the empty text for an empty list.
  std::string Serialize() const;
  void Unserialize(const std::string& S);
};

// A text and three integers per entry, kept parallel.
class TStr3IntList : public TObject {
public:
  TStringList Texts;
  TIntList Ints1;
  TIntList Ints2;
  TIntList Ints3;
  void Add(const std::string& S, int32_t I1, int32_t I2, int32_t I3);
  int32_t Count() const { return Texts.Count(); }
};

// Four parallel string lists.
class TStringLists : public TObject {
public:
  TStringList Texts1;
  TStringList Texts2;
  TStringList Texts3;
  TStringList Texts4;
  void Add(const std::string& S1, const std::string& S2, const std::string& S3,
           const std::string& S4);
  void Clear();
};

class TSupplyInfo : public TObject {
public:
  int32_t Key = -1;
  TIntList List;
  int32_t Value = -1;
  // Whether rail and river transport ran when Value was computed.
  bool Rail = false, River = false;
};

class TSupplyInfos : public TObjectList<TSupplyInfo> {
public:
  using TObjectList<TSupplyInfo>::Add;
  // A new entry with that key, an empty list and Value -1, appended.
  TSupplyInfo* AddNew(int32_t Key);
  // The first entry with that key; when none, AddNew (Key) if Create, else nil.
  TSupplyInfo* Find(int32_t Key, bool Create);
};
