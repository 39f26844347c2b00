/*
 * Draws a weather code per region for a turn, by area, month and terrain category, and writes and
 * reads the codes as a text section. Construction loads the areas, then the weighted patterns.
 * CalcTurnWeather picks one of two draws; both run inside Redraw, which resets the codes, passes
 * the month and puts the old codes back if the draw throws. The codes lie in FCodes, indexed by
 * region UID. WeatherNone there marks a region not yet drawn, which keeps areas that share a
 * region from drawing it twice.
 */
#include "control/UWeather.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "control/UGameSim.h"
#include "core/UFileParser.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/UParticleEngine.h"
#include "core/UProfiler.h"
#include "core/URandomBag.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UArea.h"
#include "database/UMap.h"
#include "database/URegionDef.h"
#include "database/UTerrainDef.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"

// Keyed by the upper-case text "area|month|terrain category"; the values keep the order of the
// lines read, and the severity draw relies on that order.
struct TWeather::TPatternIndex {
  std::unordered_map<std::string, std::vector<TPatternValue>> Values;
};

namespace {

constexpr int32_t HostLogChannel = 1;
constexpr int32_t PatternSize = 5;  // one line per weather, Fair to VHarshWeather

const char* const MonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};

void Error(const TLogValues& Values) { Log(Values, sevError, true, false, 0); }

bool OnlyDigitsAndMinus(const std::string& S) {
  return !S.empty() && std::all_of(S.begin(), S.end(), [](char C) { return C == '-' || (C >= '0' && C <= '9'); });
}

// WeatherNone counts as valid, so a region left without weather can be written to the section and
// read back as such.
bool ValidCode(int32_t Code) { return Code >= WeatherNone && Code <= WeatherVeryHarsh; }

// The UID that a section line names: the region whose UID, directly followed by its name,
// begins the line's first run of digits, longest first (a region whose name begins with a
// digit is written with the name right after the UID); without one, that run read whole. -1
// for no digit, -2 for digits beyond 32 bits.
int32_t RecordUID(const std::string& Line, int32_t RegionCount) {
  // With region 12 named "3rd Street", the line "123rd Street = 2" has the digit run "123". Region
  // 123 is tried first and fails unless its own name follows; then "12" followed by "3rd Street"
  // matches and gives 12.
  size_t At = 0;
  while (At < Line.size() && (Line[At] < '0' || Line[At] > '9')) ++At;
  if (At == Line.size()) return -1;
  size_t End = At;
  while (End < Line.size() && Line[End] >= '0' && Line[End] <= '9') ++End;
  // Longest first: the whole run when that region's name follows it.
  for (size_t Len = End - At; Len >= 1 && RegionDefs; --Len) {
    if (Len > 10 || (Len > 1 && Line[At] == '0')) continue;  // beyond 32 bits; no leading zero is written
    const int64_t UID = std::stoll(Line.substr(At, Len));
    // Compared in 64 bits before the cast, since ten digits can exceed 32 bits.
    if (UID >= std::min(RegionCount, RegionDefs->Count())) continue;
    const std::string& Name = RegionDefs->Get(static_cast<int32_t>(UID))->Name;
    const bool Whole = Len == End - At;
    // An empty name matches after any digits, so an unnamed region is accepted for the whole run
    // and not for a shorter part of it.
    if ((Whole || !Name.empty()) && Line.compare(At + Len, Name.size(), Name) == 0) return static_cast<int32_t>(UID);
  }
  try {
    return FirstNumber(Line);
  } catch (const std::exception&) {
    // Kept apart from -1 because UnSerialize skips a line without digits but gives up on a number
    // outside the map.
    return -2;
  }
}

}  // namespace

// ---- construction -----------------------------------------------------------------------------

TWeather::TWeather(TGameSim* Owner, int32_t ParticleCap)
    : FOwner(Owner), FPatterns(std::make_unique<TPatternIndex>()), FParticleCap(ParticleCap) {
  // A missing owner is reported and construction goes on; later uses test FOwner and do without
  // terrain overrides and the tutorial flag.
  if (!Owner) Log({"TWeather.Create", "Owner is not a GameSim"}, sevCritical, true, false, 0);
  FParticles = std::make_unique<TParticleEngine>(ParticleCap);
  FCodes.assign(static_cast<size_t>(RegionDefs ? RegionDefs->Count() : 0), WeatherFair);
  // The terrain types as they stand at construction, by region UID; TerrainTypeOf applies the
  // game's overrides on top of them at each call.
  for (int32_t R = 0; R < RegionCount(); ++R) FFileTerrains.push_back(RegionDefs->Get(R)->TerrainType);
  // A game built without a module folder has no weather data: every draw gives fair weather.
  if (WeathersFolder.empty()) return;
  LoadWeatherAreas(WeathersFolder);
  LoadPatterns(WeathersFolder);
}

// Defined here, where TPatternIndex is complete, because the unique_ptr that holds it needs the
// full type to delete it.
TWeather::~TWeather() = default;

void TWeather::LoadWeatherAreas(const std::string& Folder) {
  const std::string File = Folder + "\\WeatherAreas.ini";
  // An existing file decides the list alone, even when it is empty; the areas of hierarchy 1 serve
  // just when there is no file. The order of the list matters to the draws, as a region belongs to
  // the first valid area that reaches it.
  if (Plat::FileExists(File)) {
    std::vector<std::string> Lines;
    if (!Plat::ReadLines(File, Lines)) Error({"TWeather.Create", "Unable to read the weather areas:", File});
    for (std::string& Line : Lines) {
      if (Trim(Line).empty()) continue;
      TFileParser::ExpandLineAliases(Line, TFileParser::AliasIndicator);
      const std::string T = Trim(Line);
      int32_t UID = OnlyDigitsAndMinus(T) ? StrToIntSafe(T, true, MinInt) : MinInt;
      if (UID == MinInt) {
        Error({"TWeather.Create", "Unable to find the UID for Weather Area of alias", Line});
        UID = 0;
      }
      FAreas.push_back(UID);
    }
  } else if (Areas) {
    for (const auto& A : *Areas)
      if (A->Hierarchy == 1) FAreas.push_back(A->UID);
  }
  for (const int32_t UID : FAreas) {
    TWeatherArea Info;
    Info.UID = UID;
    const TArea* A = Areas ? Areas->Get(UID) : nullptr;
    if (!A) {
      // The entry stays in FAreaInfo with Valid false and both draws pass over it. Regions listed
      // by no valid area therefore keep WeatherNone after a draw.
      Error({"TWeather.Create", "Weather area", UID, "is no area: its regions get no weather"});
    } else {
      if (A->InternalName.empty())
        Error({"TWeather.Create", "Area #", UID, "has no internal name set (AreasExtInfos file)"});
      Info.Valid = true;
      Info.Name = A->Name;
      // Upper case to match the pattern keys, which LoadPatterns also converts.
      Info.Key = UpperCase(A->InternalName);
      // The map shows each region's weather area: the last one listing it.
      for (int32_t I = 0; I < A->GetRegionCount(); ++I) {
        const int32_t R = A->GetRegion(I);
        if (RegionDefs && R >= 0 && R < RegionDefs->Count()) RegionDefs->Get(R)->WeatherArea = UID;
      }
    }
    FAreaInfo.push_back(std::move(Info));
  }
}

// Splits at '|' and treats a run of bars as one, so "A||B" gives "A" and "B", with no empty field
// between. Fields beyond the end of the line come out empty, and text after the fifth field is
// ignored.
void TWeather::PatternFields(const std::string& Line, std::string (&Fields)[5]) {
  size_t I = 0;
  const size_t N = Line.size();
  for (std::string& F : Fields) {
    while (I < N && Line[I] == '|') ++I;
    const size_t Start = I;
    while (I < N && Line[I] != '|') ++I;
    F.assign(Line, Start, I - Start);
  }
}

void TWeather::LoadPatterns(const std::string& Folder) {
  TStringList Files;
  Files.SetText(UGlobProc::FindFiles(Folder + "\\*.ini", true));
  int32_t Read = 0;
  for (int32_t F = 0; F < Files.Count(); ++F) {
    if (Files[F].find("WeatherAreas.ini") != std::string::npos) continue;
    std::vector<std::string> Lines;
    if (!Plat::ReadLines(Files[F], Lines)) {
      Error({"TWeather.Create", "Unable to read the weather patterns:", Files[F]});
      continue;
    }
    int32_t Malformed = 0;
    std::string FirstMalformed;
    std::string Fields[5], Key;
    for (const std::string& L : Lines) {
      // Nothing is trimmed: blanks are part of the fields.
      PatternFields(L, Fields);
      const std::string& Name = Fields[3];
      const std::string& Weight = Fields[4];
      const int32_t Value = StrToIntSafe(Weight, true, MinInt);
      // A malformed line is counted but still stored below with weight 0, so the lines after it
      // keep their positions among the five.
      if (Value == MinInt && !L.empty() && Malformed++ == 0) FirstMalformed = L;
      Key.assign(Fields[0]).append(1, '|').append(Fields[1]).append(1, '|').append(Fields[2]);
      // Lines from different files with the same key add to the same list; once it holds five,
      // further ones are dropped, so the files read first win.
      std::vector<TPatternValue>& Values = FPatterns->Values[UpperCase(Key)];
      ++FPatternLines;
      if (static_cast<int32_t>(Values.size()) >= PatternSize) continue;  // only the first five count
      Values.push_back({Name + "|" + Weight, WeatherCodeOfName(Name), Value == MinInt ? 0 : Value});
    }
    // One report per file: a module of broken lines says so once, not thousands of times.
    if (Malformed > 0)
      Log({"TWeather.Create", "Pattern lines without five fields or a whole weight (weight 0 taken):", Malformed, "in",
           Files[F], "- the first:", FirstMalformed.substr(0, 120)},
          sevWarning, true, false, 0);
    ++Read;
  }
  Log({"TWeather.Create ", Read, " Weathers patterns loaded, from ", std::max(0, Files.Count() - 1), "files."},
      sevReport, true, false, 0);
}

// ---- tables -----------------------------------------------------------------------------------

std::string TWeather::WeatherMonthName(int32_t TurnOfYear) {
  // Any number of turns per year spreads its turns over the twelve months: 4, 12, 24 and 48
  // give the months of the game's calendar.
  const int32_t PerYear = TurnsPerYear > 0 ? TurnsPerYear : 12;
  if (TurnOfYear < 0 || TurnOfYear >= PerYear) return "";
  // With 24 turns a year, turn 5 gives 5 * 12 / 24 = 2, March. The product is taken in 64 bits so
  // that a large turn count cannot overflow it.
  return MonthNames[static_cast<int64_t>(TurnOfYear) * 12 / PerYear];
}

// The match is exact, case included. An unknown name becomes fair weather, which the severity draw
// reports as a data error when the line is not the first of its pattern.
int32_t TWeather::WeatherCodeOfName(const std::string& Name) {
  if (Name == "Mud") return 1;
  if (Name == "Snow") return 2;
  if (Name == "Frozen" || Name == "HarshWeather") return 3;
  if (Name == "Blizzard" || Name == "VHarshWeather") return 4;
  return WeatherFair;
}

// ---- the draws --------------------------------------------------------------------------------

int32_t TWeather::TerrainTypeOf(int32_t Region) const {
  static const std::vector<int32_t> NoOverrides;
  // Region is not checked here; TerrainOf does so before calling.
  return TRegionDef::CurrentTerrain(FFileTerrains[static_cast<size_t>(Region)],
                                    FOwner ? FOwner->TGameSim::TerrainOverrides(Region) : NoOverrides);
}

const TTerrainDef* TWeather::TerrainOf(int32_t Region) const {
  return Region >= 0 && Region < RegionCount() && TerrainDefs ? TerrainDefs->Get(TerrainTypeOf(Region)) : nullptr;
}

// Key is filled even when nothing is found, so that the caller can report it. Month must already
// be in upper case, as Redraw passes it. A region without a terrain definition is looked up with
// an empty category.
const std::vector<TWeather::TPatternValue>* TWeather::FindPattern(const TWeatherArea& Area, const std::string& Month,
                                                                  int32_t Region, std::string& Key) const {
  const TTerrainDef* T = TerrainOf(Region);
  Key = Area.Key + "|" + Month + "|" + UpperCase(T ? T->GetWeatherCategory() : std::string());
  const auto It = FPatterns->Values.find(Key);
  return It == FPatterns->Values.end() ? nullptr : &It->second;
}

bool TWeather::CalcTurnWeather(int32_t Turn) {
  // The first draw rolls one severity for an area, or for the whole turn, and reads it against
  // each region's pattern; the second draws from a bag region by region and spreads the result.
  return SeverityDiceWeather ? CalcWeathers(Turn) : CalcWeathersByBag(Turn);
}

// The frame common to both draws: Body gets the upper-case month and the tutorial flag and fills
// FCodes. If it throws, the copy taken first is put back, so a failed draw leaves the previous
// weather whole.
template <class TBody>
bool TWeather::Redraw(int32_t Turn, TBody Body) {
  const std::vector<int32_t> Before = FCodes;
  try {
    // WeatherNone means still to be drawn, and the bodies test for it. Without areas nothing would
    // be drawn, so the regions start fair instead.
    std::fill(FCodes.begin(), FCodes.end(), FAreaInfo.empty() ? WeatherFair : WeatherNone);
    Body(UpperCase(WeatherMonthName(GetTurnInYear(Turn))), FOwner && FOwner->IsTutorial);
    return true;
  } catch (const std::exception& E) {
    FCodes = Before;
    Log({"TWeather.CalcWeathers", "Exception caught:", E.what()}, sevCritical, true, false, 0);
    return false;
  }
}

bool TWeather::CalcWeathers(int32_t Turn) {
  return Redraw(Turn, [this](const std::string& Month, bool Tutorial) {
    bool Drawn = false;
    int32_t Severity = 0;
    for (const TWeatherArea& Info : FAreaInfo) {
      if (!Info.Valid) continue;  // reported when the areas were read
      // Under weaUniqueDiceRoll the first valid area's roll serves the areas after it; otherwise
      // each valid area rolls its own.
      if (!Drawn || !weaUniqueDiceRoll) Severity = Dice(100);
      Drawn = true;
      Log({"Weather severity dice for area", Info.UID, Info.Name, ":", Severity}, sevReport, false, false, HostLogChannel);
      // Regions whose pattern is incomplete get fair weather: one report per pattern.
      std::vector<std::pair<std::string, int32_t>> Missing;
      const TArea* A = Areas->Get(Info.UID);
      for (int32_t I = 0; I < A->GetRegionCount(); ++I) {
        const int32_t R = A->GetRegion(I);
        // A region that an earlier area has already given weather is left alone.
        if (R < 0 || R >= RegionCount() || FCodes[static_cast<size_t>(R)] != WeatherNone) continue;
        if (Tutorial) {
          SetWeather(R, WeatherFair);
          continue;
        }
        std::string Key;
        const std::vector<TPatternValue>* Pattern = FindPattern(Info, Month, R, Key);
        if (!Pattern || static_cast<int32_t>(Pattern->size()) < PatternSize) {
          auto It = std::find_if(Missing.begin(), Missing.end(), [&Key](const auto& M) { return M.first == Key; });
          if (It == Missing.end()) Missing.emplace_back(Key, 1);
          else ++It->second;
          SetWeather(R, WeatherFair);
          continue;
        }
        // The first four weights cumulated bound the codes 0 to 3; above them lies 4.
        int64_t Bound = 0;
        // Weights 50, 20, 15, 10, 5 give the bounds 50, 70, 85 and 95: a severity of 72 passes 50
        // and 70 and stops at 85, code 2, while 96 passes them all and stays at 4. The starting
        // value also means "none chosen yet", so the first bound that holds decides.
        int32_t Code = WeatherVeryHarsh;
        for (int32_t K = 0; K < PatternSize; ++K) {
          const TPatternValue& V = (*Pattern)[static_cast<size_t>(K)];
          // The position in the pattern decides the code, not the name on the line; a name out of
          // place is reported and the draw goes on.
          if (V.Code != K) Error({"TWeather.CalcWeathers", "Data error in pattern", V.Text, "Region", R});
          // The fifth line is visited for the check above; its weight plays no part here.
          if (K == WeatherVeryHarsh) continue;
          Bound += V.Weight;
          if (Code == WeatherVeryHarsh && Severity <= Bound) Code = K;
        }
        SetWeather(R, Code);
      }
      for (const auto& [Key, Count] : Missing)
        Error({"TWeather.CalcWeathers", "Missing entries when searching this pattern", Key, "regions given fair weather:", Count});
    }
  });
}

bool TWeather::CalcWeathersByBag(int32_t Turn) {
  return Redraw(Turn, [this](const std::string& Month, bool Tutorial) {
    TRandomBag Bag;
    for (const TWeatherArea& Info : FAreaInfo) {
      if (!Info.Valid) continue;
      const TArea* A = Areas->Get(Info.UID);
      for (int32_t I = 0; I < A->GetRegionCount(); ++I) {
        const int32_t R = A->GetRegion(I);
        if (R < 0 || R >= RegionCount() || FCodes[static_cast<size_t>(R)] != WeatherNone) continue;
        int32_t Code = WeatherFair;
        if (!Tutorial) {
          std::string Key;
          Bag.Clear();
          // Unlike the severity draw, this one also accepts a pattern of fewer than five lines and
          // goes by the code of each line's name, not by its position.
          if (const std::vector<TPatternValue>* Pattern = FindPattern(Info, Month, R, Key))
            for (const TPatternValue& V : *Pattern) Bag.Add(V.Code, V.Weight, false);
          // With no pattern the bag is empty and the region stays fair, without a report.
          if (Bag.Count() > 0) Code = Bag.Draw(false, false);
        }
        SetWeather(R, Code);
        // Must follow SetWeather, since it reads the code just stored. The regions it fills are no
        // longer WeatherNone, so this loop does not draw them again.
        if (!Tutorial) SpreadAreaWeather(Info.UID, R);
      }
    }
  });
}

void TWeather::SpreadAreaWeather(int32_t Area, int32_t Region) {
  if (Area == -1 || !Areas || Region < 0 || Region >= RegionCount()) return;
  const TArea* A = Areas->Get(Area);
  const TTerrainDef* Ts = TerrainOf(Region);
  if (!A || !Ts) return;
  const int32_t Code = FCodes[static_cast<size_t>(Region)];
  const std::string Category = Ts->GetWeatherCategory();
  for (int32_t I = 0; I < A->GetRegionCount(); ++I) {
    const int32_t B = A->GetRegion(I);
    const TTerrainDef* Tb = B == Region || B < 0 || B >= RegionCount() ? nullptr : TerrainOf(B);
    if (!Tb) continue;
    int32_t& Other = FCodes[static_cast<size_t>(B)];
    // Undrawn regions of the area with the same terrain category take the same code, so one draw
    // serves them together.
    if (Other == WeatherNone && Tb->GetWeatherCategory() == Category) Other = Code;
    // Regions of a higher weather hierarchy that already have weather are raised to at least this
    // code: drawn 3, a neighbour at 1 becomes 3 and one at 4 stays. One still undrawn is left for
    // its own draw.
    if (Other != WeatherNone && Ts->GetWeatherHierarchy() < Tb->GetWeatherHierarchy()) Other = std::max(Other, Code);
  }
}

// ---- the codes --------------------------------------------------------------------------------

void TWeather::OutsideTheMap(int32_t Region) {
  throw EStringListError("List index out of bounds (" + std::to_string(Region) + ")");
}

// A bad region or code is reported and dropped, leaving the stored codes as they were.
void TWeather::SetWeather(int32_t Region, int32_t Code) {
  if (Region < 0 || Region >= RegionCount()) {
    Error({"TWeather.SetWeather", "not a valid region UID:", Region, "weather ignored"});
    return;
  }
  if (!ValidCode(Code)) {
    Error({"TWeather.SetWeather", "not a weather code:", Code, "region", Region, "weather ignored"});
    return;
  }
  FCodes[static_cast<size_t>(Region)] = Code;
}

void TWeather::RestoreCodes(const std::vector<int32_t>& Codes) {
  // Takes the list whole or, when its length differs, silently not at all. The single codes are
  // not checked, so the caller must pass valid ones.
  if (Codes.size() == FCodes.size()) FCodes = Codes;
}

// ---- the section ------------------------------------------------------------------------------

bool TWeather::Serialize(TStringList& Lines) const {
  Lines.Clear();
  TTextWriter W(Lines);
  return Serialize(W);
}

bool TWeather::Serialize(TTextWriter& W) const {
  W.Line("{Weather Patterns}");
  for (int32_t R = 0; R < RegionCount(); ++R) {
    const int32_t Code = FCodes[static_cast<size_t>(R)];
    // Fair regions are left out; UnSerialize sets the whole map fair before it reads, so a missing
    // line means fair.
    if (Code == WeatherFair) continue;
    W.Begin();
    W.AddInt(R);
    // The name follows the UID with nothing between, which is why RecordUID has to compare names
    // to find where the number ends.
    if (RegionDefs && R < RegionDefs->Count()) W.Add(RegionDefs->Get(R)->Name);
    W.Add(" = ");
    W.AddInt(Code);
    W.End();
  }
  W.Line("{/Weather Patterns}");
  return true;
}

bool TWeather::UnSerialize(const TStringList& Lines) {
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
  // The tags are checked before this point, so a section refused for them keeps the old codes.
  // From here on they are gone, and a region outside the map ends the read with the earlier lines
  // already applied.
  std::fill(FCodes.begin(), FCodes.end(), WeatherFair);
  FParticles->Clear();
  for (int32_t I = 1; I < Lines.Count() - 1; ++I) {
    const std::string& L = Lines[I];
    const int32_t Region = RecordUID(L, RegionCount());
    if (Region == -1) {
      Warn({Here, "no UID found in string", L, "weather ignored"});
      continue;
    }
    if (Region < 0 || Region >= RegionCount()) {
      Error({Here, "Exception caught:", "region UID outside the map:", L});
      return false;
    }
    const size_t Eq = L.find('=');
    // Text that is no number gives 0, fair weather, without a warning; the check below catches
    // numbers outside the range of codes. A line without '=' is tried whole.
    const int32_t Code = StrToIntSafe(Trim(Eq == std::string::npos ? L : L.substr(Eq + 1)), true, 0);
    if (!ValidCode(Code)) {
      Warn({Here, "no weather code:", L, "weather ignored"});
      continue;
    }
    FCodes[static_cast<size_t>(Region)] = Code;
  }
  return true;
}
