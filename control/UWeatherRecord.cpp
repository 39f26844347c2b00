/*
 * Holds one weather code per region in a vector indexed by region UID and carries it through a
 * tagged text section. Writing leaves out codes of 0, so reading clears every code first and then
 * sets the regions the lines name. Both directions depend on the same start and end tags.
 */
#include "control/UWeatherRecord.h"

#include <algorithm>

#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"

// A negative count gives an empty map; cast directly to size_t it would ask for a huge vector.
TRegionWeathers::TRegionWeathers(int32_t RegionCount) : FCodes(static_cast<size_t>(std::max(0, RegionCount)), 0) {}

int32_t TRegionWeathers::GetWeather(int32_t Region) const {
  if (Region < 0 || Region >= RegionCount()) return 0;
  return FCodes[static_cast<size_t>(Region)];
}

void TRegionWeathers::SetWeather(int32_t Region, int32_t Code) {
  if (Region < 0 || Region >= RegionCount()) {
    Log({"TWeather.SetWeather", "not a valid region UID:", Region, "weather ignored"}, sevError, true, false, 0);
    return;
  }
  FCodes[static_cast<size_t>(Region)] = Code;
}

bool TRegionWeathers::Serialize(TStringList& Lines) const {
  Lines.Clear();
  TTextWriter W(Lines);
  return Serialize(W);
}

bool TRegionWeathers::Serialize(TTextWriter& W) const {
  W.Line("{Weather Patterns}");
  // Only 0 is left out. A code of -1 still gets its line, since a region missing from the section
  // reads back as 0.
  for (int32_t R = 0; R < RegionCount(); ++R) {
    int32_t Code = FCodes[static_cast<size_t>(R)];
    if (Code == 0) continue;
    W.Begin();
    W.AddInt(R);
    if (RegionDefs && R < RegionDefs->Count()) W.Add(RegionDefs->Get(R)->Name);
    W.Add(" = ");
    W.AddInt(Code);
    W.End();
  }
  W.Line("{/Weather Patterns}");
  return true;
}

bool TRegionWeathers::UnSerialize(const TStringList& Lines) {
  const char* const Here = "TWeather.UnSerialize";
  const char* const What = "Error while unserializing weather patterns:";
  auto Warn = [](const TLogValues& V) { Log(V, sevWarning, true, false, 0); };
  if (Lines.Count() < 2) {
    Warn({Here, What, "Too few entries", Lines.Count()});
    return false;
  }
  if (Trim(Lines[0]) != "{Weather Patterns}") {
    Warn({Here, What, "Wrong start tag, found:", Lines[0], "expected:", "{Weather Patterns}"});
    return false;
  }
  if (Trim(Lines[Lines.Count() - 1]) != "{/Weather Patterns}") {
    Warn({Here, What, "Wrong end tag, found:", Lines[Lines.Count() - 1], "expected:", "{/Weather Patterns}"});
    return false;
  }
  // Waits until both tags have matched, because a rejected section must leave the old codes in
  // place.
  std::fill(FCodes.begin(), FCodes.end(), 0);
  for (int32_t I = 1; I < Lines.Count() - 1; ++I) {
    const std::string& L = Lines[I];
    int32_t Region = -1;
    try {
      Region = FirstNumber(L);
    } catch (const std::exception&) {
      Region = -2;  // digits beyond 32 bits: no region of the map
    }
    // -1 means the line held no number and skips just that line, while the -2 set above goes on to
    // the range check and ends the whole read.
    if (Region == -1) {
      Warn({Here, "no UID found in string", L, "weather ignored"});
      continue;
    }
    if (Region < 0 || Region >= RegionCount()) {
      Log({Here, "Exception caught:", "region UID outside the map:", L}, sevError, true, false, 0);
      return false;
    }
    size_t Eq = L.find('=');
    std::string Value = Trim(Eq == std::string::npos ? L : L.substr(Eq + 1));
    FCodes[static_cast<size_t>(Region)] = StrToIntSafe(Value, true, 0);
  }
  return true;
}
