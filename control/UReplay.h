// Replays: what a faction saw of each day of the last hosted turn. The host records one per
// faction played by a person (a shot before the first day and one after every day) and saves
// it as "Replay_<file identifier>.rpl" in the game folder; the replay view loads it.
//
// The file is binary: 4-byte little-endian integers, strings as a 4-byte length and the
// bytes. The reader trusts no count: every count and length is bounded by the bytes left.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "factions/UBattleSummary.h"
#include "forces/UStackCohesion.h"

class TFaction;
class TRegionCmns;

// The magic of a replay file and the only version written.
constexpr uint32_t ReplayMagic = 0x4C505203;  // 03 52 50 4C
constexpr int32_t ReplayVersion = 2;

// The index of the last shot of the replay being shown.
extern int32_t ReplayLastDay;

class TReplayInfos {
public:
  int32_t Version = ReplayVersion;
  bool Valid = false;
  double Created = 0;  // days since 30 December 1899
  int32_t Turn = 0;
  std::string ScenarioName;
  int32_t FactionDefUID = -1;
  int32_t ViewX = 0, ViewY = 0;
  std::array<int32_t, 10> Ints{};
  std::array<std::string, 10> Texts;
};

// A record's ten texts where most are nearly always empty: the first Kept in place, the others
// held apart, and only once one of them is written, so that a shot's thousands of region and
// group records stay small. Read, an absent list gives empty texts; a mutable access to one of
// the others makes the list.
template <size_t Kept>
class TRecTextsOf {
  template <class TOwner, class TText>
  class TIter {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = TText*;
    using reference = TText&;
    TIter() = default;
    TIter(TOwner* O, size_t I) : FOwner(O), FI(I) {}
    TText& operator*() const { return (*FOwner)[FI]; }
    TText* operator->() const { return &(*FOwner)[FI]; }
    TIter& operator++() {
      ++FI;
      return *this;
    }
    TIter operator++(int) {
      TIter Was = *this;
      ++FI;
      return Was;
    }
    bool operator==(const TIter&) const = default;

  private:
    TOwner* FOwner = nullptr;
    size_t FI = 0;
  };

public:
  using TList = std::array<std::string, 10 - Kept>;
  using iterator = TIter<TRecTextsOf, std::string>;
  using const_iterator = TIter<const TRecTextsOf, const std::string>;
  TRecTextsOf() = default;
  TRecTextsOf(const TRecTextsOf& O) : FKept(O.FKept), FList(O.FList ? std::make_unique<TList>(*O.FList) : nullptr) {}
  TRecTextsOf& operator=(const TRecTextsOf& O) {
    if (this != &O) {
      FKept = O.FKept;
      FList = O.FList ? std::make_unique<TList>(*O.FList) : nullptr;
    }
    return *this;
  }
  TRecTextsOf(TRecTextsOf&&) noexcept = default;
  TRecTextsOf& operator=(TRecTextsOf&&) noexcept = default;
  static constexpr size_t size() { return 10; }
  const std::string& operator[](size_t I) const {
    if constexpr (Kept > 0)
      if (I < Kept) return FKept[I];
    return FList ? (*FList)[I - Kept] : None[I - Kept];
  }
  std::string& operator[](size_t I) {
    if constexpr (Kept > 0)
      if (I < Kept) return FKept[I];
    if (!FList) FList = std::make_unique<TList>();
    return (*FList)[I - Kept];
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size()}; }
  bool Held() const { return FList != nullptr; }
  // Whether text I has a place of its own without making the list.
  bool Placed(size_t I) const { return I < Kept || FList; }

private:
  struct TNone {};  // an empty std::array still takes a byte, and a region record a word more
  [[no_unique_address]] std::conditional_t<(Kept > 0), std::array<std::string, Kept>, TNone> FKept;
  std::unique_ptr<TList> FList;
  static inline const TList None{};
};
using TRecTexts = TRecTextsOf<0>;  // a region's: all ten apart

// A text that a replay's records mostly repeat (a region's structure list from shot to shot, a
// stack's picture): held once and shared, read-only, by the records that hold the same, so that
// copying a record copies no text and a file read makes each such text about once.
class TRpText {
public:
  TRpText() = default;
  TRpText(std::string S) : FText(S.empty() ? nullptr : std::make_shared<const std::string>(std::move(S))) {}
  TRpText(const char* S) : TRpText(std::string(S)) {}
  const std::string& Str() const { return FText ? *FText : None; }
  operator const std::string&() const { return Str(); }
  size_t size() const { return Str().size(); }
  bool empty() const { return Str().empty(); }
  friend bool operator==(const TRpText& A, const TRpText& B) { return A.FText == B.FText || A.Str() == B.Str(); }
  friend bool operator==(const TRpText& A, const std::string& B) { return A.Str() == B; }
  friend bool operator==(const TRpText& A, const char* B) { return A.Str() == B; }

private:
  std::shared_ptr<const std::string> FText;  // none for an empty text
  static inline const std::string None{};
};

// The records' small fields are kept together ahead of their texts, with no padding between:
// a loaded replay holds hundreds of thousands of them.
class TRpRegion {
public:
  // Made by hand, so that a record made in place (a file's read makes hundreds of thousands) is
  // not first zeroed whole, padding and all, before its members are set.
  TRpRegion() {}
  int32_t UID = -1, Owner = -1, Weather = 0;
  bool VP = false, Objective = false, Capital = false;
  bool Hidden = false;  // not written
  TRpText Structures;   // the structure list's text record, lines closed by CR LF
  std::string Name;
  // Explored, Development, CityStyle, SprFacing, WSUProd, SupplyStock, AmmoStock, ConsProd.
  std::array<int32_t, 10> Ints{};
  TRecTexts Texts;
  bool IsExplored() const { return Ints[0] == 1; }
  void SetExplored(bool Value) { Ints[0] = Value ? 1 : 0; }
};

class TRpGroup {
public:
  TRpGroup() {}  // as a region record's
  int32_t UID = -1;
  int32_t X = 0, Y = 0, Region = -1;
  int32_t StackCount = 0, Kind = 0, FactionDefUID = -1;
  bool Flag = false;
  std::string Name;
  TRpText Picture;
  // Power, health %, cohesion %, supply level, command penalty, leader rank (-1 none), the
  // record's line 20, maximum range, units of sub-type 4, headquarters kind (1 HQ, 2 GHQ).
  std::array<int32_t, 10> Ints{};
  TRecTextsOf<3> Texts;  // the faction's line 9, size, health %; the others apart
  int32_t SortKey() const;
};

class TRegionsData {
public:
  std::vector<TRpRegion> Items;  // one record a region: held in place, not one allocation each
  TRpRegion* Get(int32_t Index);
  const TRpRegion* Get(int32_t Index) const;
};

class TGroupsData {
public:
  std::vector<TRpGroup> Items;  // held in place, as region records are
  TRpGroup* Get(int32_t Index);
  const TRpGroup* Get(int32_t Index) const;
  // The group UIDs of the records of the region, in record order.
  std::vector<int32_t> GetRegionGroups(int32_t Region) const;
  const TRpGroup* GetByUID(int32_t UID) const;  // the last record with that UID
  const TRpGroup* GetStrongestInRegion(int32_t Region, bool SkipFlagged) const;
  const TRpGroup* GetLongestRangeInRegion(int32_t Region, bool SkipFlagged) const;
  // By power, headquarters after plain stacks, general headquarters last.
  void Sort();
};

class TBattlesData {
public:
  std::vector<std::unique_ptr<TBattleSummary>> Items;  // read from a file
  std::vector<std::string> Texts;                      // recorded, or as read
  TBattleSummary* FindByRegion(int32_t Region) const;
};

class TReplay;
class TGroup;

// What the shots of one moment share: a stack's record and a region's structure list do not
// depend on the viewer, and nothing changes between the shots the host takes after a day (one
// per replay, one after the other). Kept for those shots only, and dropped after them.
class TShotDay {
public:
  explicit TShotDay(const TRegionCmns& Cmns) : FCmns(&Cmns) {}

private:
  friend class TReplayItem;
  struct TStackKey {
    const TGroup* Group;
    int32_t Region;
    bool operator==(const TStackKey&) const = default;
  };
  struct TStackHash {
    size_t operator()(const TStackKey& K) const {
      return std::hash<const void*>()(K.Group) ^ (static_cast<size_t>(K.Region) * 0x9E3779B97F4A7C15ull);
    }
  };
  const TRegionCmns* FCmns;
  std::unordered_map<TStackKey, TRpGroup, TStackHash> FStacks;
  std::vector<TRpText> FStructures;     // by region
  std::vector<uint8_t> FHasStructures;  // FStructures[R] recorded
  std::unordered_map<int32_t, TRpText> FPictures;  // by unit definition
  forcesrules::TCohesionShare FCohesion;           // the stacks' maxima of cohesion
};

class TReplayItem {
public:
  // An item reads nothing of its replay: the owner is taken and not kept.
  explicit TReplayItem(TReplay* /*Owner*/ = nullptr) {}
  int32_t Day = 0;
  std::array<int32_t, 10> Ints{};
  std::array<std::string, 10> Texts;
  TRegionsData Regions;
  TGroupsData Groups;
  TBattlesData Battles;
  // Records every region as F sees it after the day, with the groups it sees and the day's
  // battles where it detects anything. The battle lists are left for the other shots of
  // the day: the host empties them once every replay has its shot.
  // Shared, when given, holds what the other shots of the same moment recorded.
  void TakeShot(int32_t ADay, TFaction& F, TRegionCmns& Cmns, TShotDay* Shared = nullptr);
  void Write(std::string& Out);
  // False when the bytes end early or a count cannot be right.
  bool Read(const std::string& In, size_t& Pos);
};

class TReplay {
public:
  TReplay();
  TReplayInfos Infos;
  TReplayItem Initial;
  std::vector<std::unique_ptr<TReplayItem>> Items;  // the daily shots
  int32_t Current = -1;
  void Clear();
  TReplayItem* GetItem(int32_t Index) const;
  // Writes the file (zipped under "UseZip"); false with a report when it could not be.
  bool Save(const std::string& FileName);
  bool Load(const std::string& FileName);
  // A file that reads well without a report, read as Load reads it; false, with the replay as it
  // was and nothing reported, for any other (none, zipped, too large, cut, damaged, of another
  // version) and when the first shot holds records (a read adds to them). Load tries it first.
  bool LoadGood(const std::string& FileName);
  bool LoadInfos(const std::string& FileName);
  // The same from and to bytes (the file's content, unzipped).
  std::string ToBytes();
  bool FromBytes(const std::string& Bytes, bool HeaderOnly, const std::string& Label, const std::string& FileName);
};

// The replays of the turn being hosted, one per faction played by a person.
struct THostReplay {
  TFaction* Faction = nullptr;  // while the hosted world is loaded
  std::string FileID;           // the faction's file identifier, for the file's name
  std::unique_ptr<TReplay> Replay;
};
extern std::vector<THostReplay> HostReplays;
// Empties every region's battle list once every replay of the day has its shot.
void ClearBattleItems(TRegionCmns& Cmns);
