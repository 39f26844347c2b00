// The options window: which button of which tab steps which option, the values each option
// runs through, the side effects, and the line written to "General.opt" so that the choice
// holds on the next start.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "control/UGameSim.h"
#include "core/UFileParser.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"

namespace {

// Steps an option by turning the clicked button's position into a row of the open tab's table and
// changing the variable that row points to. TabButtons builds the table anew for each click that
// reaches it, because some buttons exist only under certain settings. OnOptionClick changes the
// variable first, then runs the side effects that read the new value, and last writes key and
// value to the file. OnChangeOptionTab chooses the tab that later clicks are looked up in.
enum class TStep { Flip, Cycle, Language, MemUsage };

// One option button: the key written, the variable, how it steps (a cycle runs Lo..Hi).
struct TOptionBtn {
  // Serves both as the key in the options file and as the name OnOptionClick compares to find side
  // effects, so a changed key has to be changed there too.
  const char* Key;
  bool* B;
  int32_t* I;
  TStep Step;
  int32_t Lo, Hi;
};

TOptionBtn Flip(const char* Key, bool& B) { return {Key, &B, nullptr, TStep::Flip, 0, 1}; }
TOptionBtn Cycle(const char* Key, int32_t& I, int32_t Lo, int32_t Hi) { return {Key, nullptr, &I, TStep::Cycle, Lo, Hi}; }

// The buttons of a tab in their positions.
std::vector<TOptionBtn> TabButtons(int32_t Tab, bool Has3D, bool HasRedeploy) {
  std::vector<TOptionBtn> T;
  switch (Tab) {
    case 0:
      T = {Cycle("MusicDelay", MusicDelay, 0, 3), Flip("LoadSounds", LoadSounds)};
      // The language button needs a third language, and language 4 has fonts of its own.
      if (ThirdLanguage >= 0 && Language != 4) T.push_back({"Language", nullptr, &Language, TStep::Language, 0, 2});
      // Rows after an optional button move up when it is absent: RegroupArmies is position 3 with
      // the language button and 2 without it. The order of rows must therefore follow the order of
      // the buttons in the window.
      T.insert(T.end(), {Flip("RegroupArmies", RegroupArmies), Flip("PauseAfterBattle", PauseAfterBattle),
                         Cycle("ToolTipDelay", ToolTipDelay, 0, 3), Cycle("HostScaleDelay", HostScaleDelay, 0, 3),
                         Cycle("FocusDelay", FocusDelay, 0, 3)});
      if (Has3D) T.push_back(Flip("Use3D", Use3D));
      T.push_back(Flip("UseZip", UseZip));
      break;
    case 1:
      T.push_back(Flip("FoWActivated", FoWActivated));
      // Without this row ActivationLevel takes position 1 instead of 2, and the rows after it
      // shift likewise.
      if (HasRedeploy) T.push_back(Cycle("Redeployment", Redeployment, 0, 3));
      T.insert(T.end(), {Cycle("ActivationLevel", ActivationLevel, 0, 2), Cycle("DelayedCommit", DelayedCommit, 0, 3),
                         Cycle("RandomGenerals", RandomGenerals, 0, 3), Cycle("ForeignEntry", ForeignEntry, 0, 3),
                         Cycle("OMBHandling", OMBHandling, 0, 3), Cycle("HardAttrition", HardAttrition, 0, 2)});
      break;
    case 2:
      // DiffLevel is the one cycle here that starts at 1, so it wraps from 4 to 1 and does not
      // pass through 0.
      T = {Flip("AIActivated", AIActivated),     Cycle("AIDetectBonus", AIDetectBonus, 0, 4),
           Cycle("DiffLevel", DiffLevel, 1, 4),  Cycle("AIAgressivity", AIAgressivity, 0, 2),
           Flip("AIFullLib", AIFullLib),         Flip("AIExtendTime", AIExtendTime),
           Cycle("ActivLevel", ActivLevel, 0, 3)};
      break;
    case 3:
      T = {Flip("FullDebug", FullDebug),
           Flip("PreCaching", PreCaching),
           Flip("CPUSleepMode", CPUSleepMode),
           {"MemUsage", nullptr, &MemUsage, TStep::MemUsage, 10, 75},
           Flip("TexAtStart", TexAtStart),
           Cycle("TextureLevel", TextureLevel, 0, 3),
           Flip("SendByMail", SendByMail),
           Flip("LimitMapScn", LimitMapScn)};
      break;
    default: break;
  }
  return T;
}

// The steps are uneven: 10, 25, 50, 75 and back to 10. A value outside this series, such as 40,
// also restarts at 10.
int32_t NextMemUsage(int32_t V) {
  switch (V) {
    case 10: return 25;
    case 25: return 50;
    case 50: return 75;
    default: return 10;
  }
}

}  // namespace

void TGameSim::OnOptionClick(int32_t ButtonUID) {
  const auto It = std::find(OptionBtnUIDs.begin(), OptionBtnUIDs.end(), ButtonUID);
  const int32_t P = It == OptionBtnUIDs.end() ? -1 : static_cast<int32_t>(It - OptionBtnUIDs.begin());
  if (P < 0 || P > 12) return;
  if (FrontEnd) FrontEnd->PlaySound(1);
  const std::vector<TOptionBtn> Tab = TabButtons(OptionTab, Has3DButton, HasRedeployButton);
  if (P >= static_cast<int32_t>(Tab.size())) return;
  const TOptionBtn& O = Tab[static_cast<size_t>(P)];
  std::string Value;
  switch (O.Step) {
    case TStep::Flip:
      *O.B = !*O.B;
      Value = *O.B ? "1" : "0";
      break;
    case TStep::Cycle: {
      // A result outside Lo..Hi restarts at Lo. In a 0..3 cycle 3 becomes 4 and so 0, and a stray
      // -5 becomes -4 and so 0 as well.
      const int32_t N = *O.I + 1;
      *O.I = N > O.Hi || N < O.Lo ? O.Lo : N;
      Value = std::to_string(*O.I);
      break;
    }
    case TStep::Language: {
      // Runs through 0, 1 and ThirdLanguage. If that is 3, then 1 gives N = 2, which is replaced
      // by 3, and the next click gives 4, which is past 2 and returns to 0.
      const int32_t N = *O.I + 1;
      *O.I = N > 2 ? 0 : (N == 2 ? ThirdLanguage : N);
      Value = std::to_string(*O.I);
      break;
    }
    case TStep::MemUsage:
      *O.I = NextMemUsage(*O.I);
      Value = std::to_string(*O.I);
      break;
  }
  const std::string Key = O.Key;
  if (Key == "MusicDelay") {
    // Only 0 and 1 act on the music at once; with 2 and 3 whatever is playing is left alone.
    if (MusicDelay == 0) {
      if (Window) Window->StopMusic();
    } else if (MusicDelay == 1 && Window) {
      const std::string Name = Window->PlayRandomMusic();
      std::string Text = LocalText("strNowPlayingMusic");
      if (Text.empty()) Text = "strNowPlayingMusic";
      if (FrontEnd) FrontEnd->ShowStatus(FillPlaceholders(Text, {Name}), 0);
    }
  } else if (Key == "PauseAfterBattle") {
    BattlePauseIndex = PauseAfterBattle ? 0 : -1;
  } else if (Key == "FullDebug") {
    SetErrorReportSwitches(FullDebug);
  } else if (Key == "RegroupArmies") {
    // Acts only when the option is switched on; switching it off does not undo a regrouping.
    if (RegroupArmies && CurrentFaction) CurrentFaction->RegroupArmies();
  }
  // Without a settings folder the new value still applies in memory but is not stored.
  if (SettingsFolder.empty()) return;
  // Written beside and renamed over: a failed write leaves the old file whole, and is reported.
  TFileParser::WriteValue(SettingsFolder + "\\General.opt", Key, Value, false);
}

void TGameSim::OnChangeOptionTab(const std::string& Keyword) {
  int32_t N = -1;
  try {
    N = FirstNumber(Keyword);
  } catch (const std::exception&) {
    // A keyword that yields no number keeps the current tab, as does a number outside 0 to 3.
    return;
  }
  if (N >= 0 && N <= 3) OptionTab = N;
}
