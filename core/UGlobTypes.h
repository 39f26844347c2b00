// Shared value types of the economy and the renderer: the asset vector, the actor records
// and the four-byte colour.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Positions of the 27 amounts of an asset vector. The names are those the definition files
// use for the amounts (research costs use them as they stand, other files prefix them).
enum TAssetIndex : int32_t {
  astMoney = 0,
  astCapital = 1,
  astSteel = 2,
  astCoal = 3,
  astGoods = 4,
  astMineral = 5,
  astRare = 6,
  astOil = 7,
  astInflation = 8,  // price variation
  astDiplomat = 9,
  astMorale = 10,
  astVP = 11,  // victory points (prestige)
  astConscript = 12,
  astOfficer = 13,
  astWSU = 14,  // war supply
  astSupply = 15,
  astAmmo = 16,
  astPower = 17,
  astRailPool = 18,
  astRiverPool = 19,
  astDay = 20,
  astEngagementPts = 21,
  astForeignEntry = 22,
  astPHAsset1 = 23,
  astPHAsset2 = 24,
  astPHAsset3 = 25,
  astPHAsset4 = 26,
};

constexpr int32_t AssetCount = 27;

// The field names of the asset vector, in vector order ("Money" .. "PHAsset4").
extern const char* const AssetFieldNames[AssetCount];

// Costs, incomes, rewards and stocks: one signed 32-bit amount per economic asset.
struct TAssetVector {
  std::array<int32_t, AssetCount> Items{};

  int32_t& operator[](std::size_t I) { return Items[I]; }
  const int32_t& operator[](std::size_t I) const { return Items[I]; }
  bool operator==(const TAssetVector& Other) const = default;
};

// One entry of a faction's actor pool: a buildable or usable game actor offered to it.
struct TActorPoolRec {
  TAssetVector Cost;
  int32_t MaxUse = 0;
  int32_t MaxChoices = 1;
  int32_t ResetFreq = 0;
  std::string ImageID;
  std::string Title;
  std::string MsgString;
  std::string ToolString;
  std::string SubType = "NULL";
  int32_t Param1 = 0;
  int32_t Param2 = 0;
  int32_t Param3 = 0;
  std::string SParam1;
  std::string SParam2;
  std::string SParam3;
  std::string TextChoice1;
  std::string ToolChoice1;
  std::string TextChoice2;
  std::string ToolChoice2;
  std::string TextChoice3;
  std::string ToolChoice3;
  std::string TextChoice4;
  std::string ToolChoice4;
};

// One complex game actor of a faction. The first two texts together identify it; the first
// integer is the count built. The faction gives the remaining fields their meaning.
struct TComplexActor {
  std::string S1;
  std::string S2;
  int32_t Count = 0;
  int32_t I2 = 0;
  std::string S3;
  std::string S4;
  std::string S5;
  int32_t I3 = 0;
  int32_t I4 = 0;
  int32_t I5 = 0;
  int32_t I6 = 0;
  int32_t I7 = 0;
  int32_t I8 = 0;
};

// A colour: red in the lowest byte, then green, blue, and alpha in the highest byte.
using TColor = uint32_t;
