// The message log of a faction: each message (game event) is a fixed record of 15 integers
// and 18 texts whose meaning depends on its subtype, saved in the faction's record as one
// "{Event}" block of 35 lines. The factories that make the messages of each subtype, their
// display texts and the loss messages grow here with the rules that make them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/UObjectList.h"
#include "platform/UStringList.h"

class TTextWriter;

// What a factory fills before it makes a message (the four numbers land in lines 9, 10, 13
// and 8 of the record).
struct TGameEventStruc {
  int32_t UID = -1;
  int32_t Kind = 0;
  int32_t SubType = -1;
  int32_t RegionUID = -1;
  int32_t ActorUID = -1;
  int32_t FactionUID = -1;
  int32_t OtherFactionUID = -1;
  int32_t Turn = 0;
  int32_t Value1 = 0;
  int32_t Value2 = 0;
  int32_t Value3 = 0;
  int32_t Value4 = 0;
  int32_t DisplayMode = 1;
  int32_t SoundIndex = -1;
  // Title, Text, Name, Name2, Name3, three unused texts, Arg1 .. Arg4.
  std::array<std::string, 12> Strings;
};

// The defaults a factory starts from.
void InitGameEventStruc(TGameEventStruc& Rec);

class TGameEvent : public TObject {
public:
  static constexpr int32_t RecordLines = 35;
  static constexpr int32_t IntCount = 15;
  static constexpr int32_t StringCount = 18;

  // A message read from a record starts from zeros and empty texts.
  TGameEvent() = default;
  explicit TGameEvent(const TGameEventStruc& Rec);
  // A message read from one "{Event}" block; made whatever the reading answers.
  static std::unique_ptr<TGameEvent> CreateFromList(const TStringList& Lines);

  int32_t UID = 0;
  int32_t Kind = 0;
  int32_t SubType = 0;
  int32_t RegionUID = 0;
  int32_t ActorUID = 0;
  int32_t FactionUID = 0;  // the faction that receives the message
  int32_t OtherFactionUID = 0;
  int32_t Turn = 0;
  int32_t Value4 = 0;
  int32_t Value1 = 0;
  int32_t Value2 = 0;
  int32_t DisplayMode = 0;
  int32_t SoundIndex = 0;
  int32_t Value3 = 0;
  int32_t Reserved = 0;
  // String lines 0-17; lines 5-7 and 13-17 are never set by the game.
  std::array<std::string, StringCount> Strings;
  std::string& Title() { return Strings[0]; }
  std::string& Text() { return Strings[1]; }
  std::string& Name() { return Strings[2]; }
  std::string& Name2() { return Strings[3]; }
  std::string& Name3() { return Strings[4]; }
  std::string& Arg(int32_t N) { return Strings[static_cast<size_t>(7 + N)]; }  // N = 1 .. 4
  std::string& Attachment() { return Strings[12]; }

  // Empties Dest, then writes the 35 lines of the block.
  bool Serialize(TStringList& Dest) const;
  // The same record written into W at its indentation.
  bool Serialize(TTextWriter& W) const;
  // Reads one block of exactly 35 lines; false (after the report) leaves the message as it was.
  bool UnSerialize(const TStringList& Lines);
};

class TGameEvents : public TObjectList<TGameEvent> {
public:
  explicit TGameEvents(int32_t AFactionUID = -1) : FactionUID(AFactionUID) {}
  int32_t FactionUID;  // the owning faction, copied into every message its factories make
  using TObjectList<TGameEvent>::Add;
};
