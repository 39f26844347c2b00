// The weather code of every map region for the current turn, as the game keeps it between
// turns: the "{Weather Patterns}" section of the game file. The weather model (its areas,
// patterns and draws) grows on top of these codes with the turn host.
#pragma once

#include <cstdint>
#include <vector>

class TStringList;
class TTextWriter;

class TRegionWeathers {
public:
  // Every one of the map's RegionCount regions starts fair (code 0).
  explicit TRegionWeathers(int32_t RegionCount);

  int32_t RegionCount() const { return static_cast<int32_t>(FCodes.size()); }
  // 0 fair, 1 mud, 2 snow, 3 frozen, 4 blizzard, -1 none drawn; 0 outside the map.
  int32_t GetWeather(int32_t Region) const;
  // A region outside the map is an error report and is ignored.
  void SetWeather(int32_t Region, int32_t Code);

  // Empties Lines and writes the section: one "<UID><name> = <code>" line for every region
  // whose code is not 0, in UID order.
  bool Serialize(TStringList& Lines) const;
  bool Serialize(TTextWriter& W) const;
  // Reads a section cut out of a game file. False after a warning, codes unchanged, when its
  // frame is wrong; false after an error when it names a region outside the map (the codes
  // read so far stay, the rest are 0).
  bool UnSerialize(const TStringList& Lines);

private:
  std::vector<int32_t> FCodes;  // index: region UID
};
