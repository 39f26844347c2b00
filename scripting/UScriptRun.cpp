// The run of a loaded script: the dumps, includes, aliases and accents, the line loop, the
// world refreshed afterwards, and the framed report.
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "control/UGameSim.h"
#include "core/UFileParser.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "forces/UGroup.h"
#include "platform/UFileSystem.h"
#include "regions/URegionRebuild.h"
#include "scripting/UScriptEngine.h"
#include "scripting/UScriptFiles.h"

namespace {

// Keys that are neither keywords nor reported: comments, brackets, "NULL" and the
// script's name.
bool IsSilentKey(const std::string& Key) {
  const char C = Key[0];
  return C == '#' || C == '(' || C == '/' || C == '{' || Key == "NULL" || SameText(Key, "SCRIPTNAME");
}

}  // namespace

// Compared in place, letter case aside: a run that writes a line per object frames a report of
// tens of thousands of lines, and an upper-cased copy of each was a quarter of such a run.
bool ReportLineHoldsWarning(const std::string& Line) {
  static constexpr char Tag[] = "[WARNING]";
  constexpr size_t N = sizeof Tag - 1;
  for (size_t At = Line.find('['); At != std::string::npos && Line.size() - At >= N; At = Line.find('[', At + 1)) {
    size_t K = 1;
    for (; K < N; ++K) {
      char C = Line[At + K];
      if (C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
      if (C != Tag[K]) break;
    }
    if (K == N) return true;
  }
  return false;
}

int32_t TScriptEngine::Parse(const std::string& ReportName) {
  TRunScope Run;
  int32_t Errors = 0;
  // Only the run an item's event was put in for may pass the include and alias passes by.
  const bool Plain = FScriptPlain;
  FScriptPlain = false;
  Report.ClearKeepingRoom();
  FSavedLines = 0;
  FCurKey.clear();
  try {
    if (!Script.Empty()) {
      // Without a report folder no dump is written: the names are not even made.
      const bool Dumps = !ReportFolder.empty();
      if (Dumps) SaveDump("ScriptPreParse.txt");
      if (!Plain) ExpandIncludes();
      // The report's line numbers are those of this dump.
      if (Dumps) SaveDump("ScriptPostParse.txt");
      EvalTurn = !ScriptForceTurn.empty() ? DateToTurn(ScriptForceTurn) : (Owner ? Owner->TurnNumber : 0);
      if (!Plain) ExpandScriptAliases();
      if (Language == 4 || Language == 6)
        for (int32_t I = 0; I < Script.Count(); ++I) Script.SetStrings(I, StripAccents(Script[I]));
      ResetState(true);
      // A run nested in a command of this engine's run leaves the outer run's marks as they
      // were, and adds its own.
      struct TTouchScope {
        bool &World, &Sums;
        const bool OldWorld, OldSums;
        ~TTouchScope() {
          World = World || OldWorld;
          Sums = Sums || OldSums;
        }
      } Touch{FWorldTouched, FSumsTouched, FWorldTouched, FSumsTouched};
      FWorldTouched = FSumsTouched = false;
      const int64_t Views = ViewCount();
      RunLines(Errors);
      // An item's run whose commands only tested, selected, or changed what the refresh never
      // reads leaves nothing to refresh; the refresh walks every faction and region, far more
      // than such a run. A selection of a region the faction had no view of made one, which
      // the commons must know as after any run. Outside condition runs, the stacks scripts
      // made are brought up to date after every run, and the full-debug checks of the refresh
      // log what they find after every run. The game's own scripts and event files are
      // always followed by the refresh: the turn's phases before them may have left it to
      // them (a loaded game's views of its neighbours, the commons' records of new views).
      const bool MaySkip = FConditionRun || FItemRun;
      if (!MaySkip || FWorldTouched || ViewCount() != Views || (!FConditionRun && (FullDebug || AnyScriptGroup())))
        RefreshWorld();
      else if (FSumsTouched)
        RefreshCurrentSums();
      if (Errors > 0) Log({"Errors found in script:", Errors, " Check", ReportName}, sevError, true, false, 0);
    }
  } catch (const std::exception& E) {
    // The rest of the script is not run; a script never ends the program.
    Log({"TScriptEngine.Parse", "Exception caught:", E.what(), "while parsing line", CurLine, ":", FCurKey},
        sevError, true, false, 0);
  }
  FrameAndSave(Errors, ReportName);
  return Errors;
}

void TScriptEngine::SaveDump(const std::string& FileName) const {
  const std::string Path = ScriptReportPath(FileName);
  if (Path.empty()) return;
  std::string Text;
  for (int32_t I = 0; I < Script.Count(); ++I) {
    Text += PadLeft(IntToText(I), 6, '0');
    Text += ' ';
    Text += Script[I];
    Text += "\r\n";
  }
  if (!scriptfiles::WriteReportFile(Path, Text))
    Log({"TScriptEngine.Parse", "Cannot write the dump:", Path}, sevWarning, true, false, 0);
}

void TScriptEngine::ExpandIncludes() {
  const int32_t Limit = TFileParser::incMaxNumber;
  // A pass on a folder that does not exist (no module) would look from the root.
  const bool Events = !EventsFolder.empty(), Includes = !IncludesFolder.empty();
  if (!Events && !Includes) return;
  // Most scripts include nothing: a pass over such a script only trims every line. The lines
  // are trimmed here alike, and the passes are made only when a line names a file of either kind.
  if (!Script.Sorted()) {
    const std::string EventExt = "." + ExtScript;
    bool Names = false;
    for (int32_t I = 0; I < Script.Count() && !Names; ++I) {
      const std::string& L = Script[I];
      Names = (Events && L.find(EventExt) != std::string::npos) || (Includes && L.find(".inc") != std::string::npos);
      if (!L.empty() && (static_cast<unsigned char>(L.front()) <= ' ' || static_cast<unsigned char>(L.back()) <= ' '))
        Script.SetStrings(I, Trim(L));
    }
    if (!Names) return;
  }
  for (int32_t Sweep = 0; Sweep < Limit; ++Sweep) {
    const int32_t Before = Script.Count();
    const int32_t A = Events ? TFileParser::ParseForIncludes(Script, EventsFolder, true, "." + ExtScript) : 0;
    const int32_t B = Includes && A < Limit ? TFileParser::ParseForIncludes(Script, IncludesFolder, false, ".inc") : 0;
    if (A + B == 0) return;
    // Each file and each line it brings costs a step.
    if (!Spend(A + B + std::max(0, Script.Count() - Before))) return;
    // A pass at its limit has said so: the references are cyclical.
    if (A >= Limit || B >= Limit) return;
  }
  Log({"TScriptEngine.Parse", "Includes stopped after", Limit,
       "sweeps that each included files: check for cyclical references between event and include files"},
      sevError, true, false, 0);
}

void TScriptEngine::ExpandScriptAliases() {
  const bool OldBlanks = TFileParser::AliasBlanksAllowed;
  try {
    for (int32_t I = 0; I < Script.Count(); ++I) {
      const std::string& Line = Script[I];
      if (Line.find('$') == std::string::npos) continue;
      const int64_t Names = std::count(Line.begin(), Line.end(), '$');
      if (Names == 0) continue;
      if (!Spend(Names)) break;
      std::string L = Line;
      // These commands list words: a blank ends an alias name there.
      TFileParser::AliasBlanksAllowed = L.find("SelectSubUnit") == std::string::npos;
      bool Stopped = false;
      if (TFileParser::ExpandLineAliasesOnce(L, TFileParser::AliasIndicator, Stopped)) Script.SetStrings(I, L);
      TFileParser::AliasBlanksAllowed = OldBlanks;
      if (Stopped) {
        CurLine = I;
        AddReportLine({"[WARNING] Alias expansion stopped: the line would grow by more than",
                       TFileParser::MaxAliasGrowth, "bytes"});
      }
    }
  } catch (...) {
    TFileParser::AliasBlanksAllowed = OldBlanks;
    throw;
  }
  TFileParser::AliasBlanksAllowed = OldBlanks;
}

void TScriptEngine::CutLine(const std::string& Line, TCutLine& Cut) {
  Cut.Text = Line;
  Cut.Key = TFileParser::GetKeyOfLine(Line);
  if (Cut.Key.empty()) Cut.Key = Trim(Line);
  Cut.Params.clear();
  Cut.Entries = {};
  Cut.Need = rnWorld;
  if (Cut.Key.empty()) {
    Cut.Kind = TCutLine::Blank;
  } else if (IsKeyword(Cut.Key)) {
    Cut.Kind = TCutLine::Command;
    TStringList Params;
    SplitToListBySet(Trim(TFileParser::GetValueFromLine(Cut.Key, Line, "")), Params, ";|", true);
    Cut.Params = Params.Lines();
    ResolveKey(Cut.Key, Cut);
  } else {
    Cut.Kind = IsSilentKey(Cut.Key) ? TCutLine::Silent : TCutLine::Unknown;
  }
}

// The lines any engine cut, by their text. Never destroyed: a listing may run while the
// program ends.
struct TScriptEngine::TKeptCuts {
  std::mutex Lock;
  std::unordered_map<std::string, std::shared_ptr<const TCutLine>> ByText;
};

TScriptEngine::TKeptCuts& TScriptEngine::KeptCuts() {
  static auto* Kept = new TKeptCuts();
  return *Kept;
}

std::shared_ptr<const TScriptEngine::TCutLine> TScriptEngine::KeptCut(const std::string& Line) {
  // A cut depends on the text alone. Bounded: past the bound everything kept is dropped and
  // gathered anew; a line longer than an event's usual lines is cut each time.
  constexpr size_t MaxKept = 4096, MaxKeptLine = 512;
  TKeptCuts& K = KeptCuts();
  if (Line.size() <= MaxKeptLine) {
    std::lock_guard<std::mutex> Guard(K.Lock);
    if (auto It = K.ByText.find(Line); It != K.ByText.end()) return It->second;
  }
  auto Cut = std::make_shared<TCutLine>();
  CutLine(Line, *Cut);
  if (Line.size() <= MaxKeptLine) {
    std::lock_guard<std::mutex> Guard(K.Lock);
    if (K.ByText.size() >= MaxKept) K.ByText.clear();
    K.ByText.emplace(Line, Cut);
  }
  return Cut;
}

void TScriptEngine::ForgetCutLines() {
  FCutLines.clear();
  ForgetLeftCutLines();
  TKeptCuts& K = KeptCuts();
  std::lock_guard<std::mutex> Guard(K.Lock);
  K.ByText.clear();
}

void TScriptEngine::RunLines(int32_t& Errors) {
  // The commands' parameter lists are kept from run to run, one for each depth of runs of
  // this engine nested in a command and, in a short script (an item's event, run again and
  // again), one for each line, which then finds its texts in place; a long script's lines
  // share one list.
  const size_t Depth = FRunLinesDepth++;
  struct TDepthScope {
    int32_t& Depth;
    ~TDepthScope() { --Depth; }
  } Scope{FRunLinesDepth};
  if (FParamLists.size() <= Depth) FParamLists.resize(Depth + 1);
  constexpr int32_t MaxListsByLine = 256;
  const bool ByLine = Script.Count() <= MaxListsByLine;
  for (int32_t L = 0; L < Script.Count(); ++L) {
    CurLine = L;
    // Lines cut by an earlier run of the engine are cut again only when their text changed.
    if (FCutLines.size() <= static_cast<size_t>(L)) FCutLines.resize(static_cast<size_t>(L) + 1);
    if (!FCutLines[L] || FCutLines[L]->Text != Script.At(L)) FCutLines[L] = KeptCut(Script.At(L));
    const TCutLine& Cut = *FCutLines[L];
    if (Cut.Kind == TCutLine::Blank) continue;
    FCurKey = Cut.Key;
    if (!Spend(1)) {
      AddReportLine({"=> Script stopped: its budget of", ScriptStepBudget, "steps is used up at line", L, Cut.Key});
      ++Errors;
      return;
    }
    if (Cut.Kind == TCutLine::Command) {
      // A command may change the script and its cut lines: what the debug line needs is kept.
      const std::string Line = FullDebug ? Cut.Text : std::string();
      // Looked up at each line: a run nested in a command grows the lists of its own depth.
      std::vector<std::unique_ptr<TRefillList>>& Lists = FParamLists[Depth];
      const size_t Slot = ByLine ? static_cast<size_t>(L) : 0;
      if (Lists.size() <= Slot) Lists.resize(Slot + 1);
      std::unique_ptr<TRefillList>& Kept = Lists[Slot];
      // A list a command switched to another behaviour is not used again.
      if (!Kept || Kept->Sorted() || Kept->OwnsObjects() || Kept->CaseSensitive() ||
          Kept->Duplicates() != TDuplicates::dupIgnore)
        Kept = std::make_unique<TRefillList>();
      TRefillList& Params = *Kept;
      // The last line's parameters take this line's texts in their place, without objects
      // (a line without parameters finds its list empty, as most lines of an event do).
      if (!Cut.Params.empty() || !Params.Empty()) Params.Refill(Cut.Params);
      const int32_t Found = Dispatch(Cut, Params);
      Errors += Found;
      if (FullDebug && Found != 0)
        Log({"FullDebug: Script Engine Error(s), while parsing line", L, Line}, sevError, false, true, 0);
    } else if (Cut.Kind == TCutLine::Unknown) {
      if (!FReportOff) Report.Add("=> Unknown keyword at line " + std::to_string(L) + " " + Cut.Key);
      Log({"FullDebug: Script Engine, while parsing line", L, "Unknown Keyword: ", Cut.Key}, sevReport, false, true, 0);
    }
  }
}

int64_t TScriptEngine::ViewCount() const {
  int64_t N = 0;
  if (Owner)
    for (int32_t I = 0; I < Owner->Factions->Count(); ++I) N += Owner->Factions->Get(I)->Regions.Count();
  return N;
}

void TScriptEngine::RefreshWorld() {
  if (!Owner) return;
  // A faction viewing every region of a map whose links stay on it has the views of all its
  // views' neighbours already; without the simple loyalty rule a view's emptiness is only
  // read, and the pass over its views would leave everything as it is.
  const bool LinksOnMap = !rulSimpleLoyalty && MapLinksStayOnMap();
  for (int32_t I = 0; I < Owner->Factions->Count(); ++I) {
    TFaction* F = Owner->Factions->Get(I);
    if (!LinksOnMap || !ViewsEveryRegion(F->Regions)) F->Regions.AddAdjacentRegions();
    F->CalcBlockadeLevel();
    for (int32_t G = 0; G < F->Groups.Count(); ++G)
      if (F->Groups.Get(G)->ScriptCreated) F->Groups.Get(G)->Update(updMove);
  }
  if (Owner->RegionCmns) Owner->CalcRegionCommons(16);
}

void TScriptEngine::RefreshCurrentSums() {
  // As the commons' refresh ends.
  if (!Owner || !Owner->RegionCmns) return;
  try {
    Owner->CalcCurrentFactionSums();
  } catch (const std::exception& E) {
    Log({"TGameSim.CalcRegionCommons", "Exception caught:", E.what(), "Step:", "Assets Calculations", "Region:", -1},
        sevCritical, true, false, 0);
  }
}

bool TScriptEngine::AnyScriptGroup() const {
  if (!Owner) return false;
  for (int32_t I = 0; I < Owner->Factions->Count(); ++I) {
    const TFaction* F = Owner->Factions->Get(I);
    for (int32_t G = 0; G < F->Groups.Count(); ++G)
      if (F->Groups.Get(G)->ScriptCreated) return true;
  }
  return false;
}

void TScriptEngine::FrameAndSave(int32_t Errors, const std::string& ReportName) {
  if (FReportOff) return;
  const int32_t Warnings = Report.CountWarnings();
  // The frame's lines are written into the storage of lines cleared before, when there is.
  auto Line = [this](std::string_view Text, const int32_t* Number = nullptr) {
    std::string L = Report.SpareText();
    L.assign(Text);
    if (Number) L += std::to_string(*Number);
    return L;
  };
  std::string Count = Line("Error(s) found: ", &Errors);
  Report.InsertTwoFirst(Errors > 0 ? Count : Line("No error in this script"),
                        Line("--------------START OF SCRIPT----------------"));
  Report.Add(Line("------------------------------"));
  Report.Add(std::move(Count));
  Report.Add(Line("Warning(s) found: ", &Warnings));
  Report.Add(Line("--------------END OF SCRIPT----------------"));
  const std::string Path = ScriptReportPath(ReportName);
  if (!Path.empty() && !scriptfiles::WriteReportFile(Path, Report.Text()))
    Log({"TScriptEngine.Parse", "Cannot write the report:", Path}, sevWarning, true, false, 0);
}
