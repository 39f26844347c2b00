// Events: StartEvent opens one with its message, Conditions and Actions open its blocks,
// EndEvent closes it and counts one occurrence; the occurrence record of each event lives in
// the game's event states.
#include <array>

#include "control/UEventStates.h"
#include "control/UGameSim.h"
#include "core/UFileParser.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"
#include "regions/URegion.h"
#include "scripting/UScriptEngine.h"

namespace {

// "NULL" (exactly) stands for none.
bool IsNull(const std::string& S) { return S == "NULL"; }

// The value of a parameter read as an integer; Null for "NULL".
// StrToIntSafe(S, true, 0), which reads S alone, through a memo of the last text read at
// that place: every condition run of a listing starts its event with the same texts, and the
// reading (a trimmed copy, then each character) was a fifth of the command.
struct TIntMemo {
  std::string Text;  // "" reads as 0, as the memo starts
  int32_t Value = 0;
};

int32_t QuietInt(const std::string& S, TIntMemo& Memo) {
  if (S != Memo.Text) {
    Memo.Value = StrToIntSafe(S, true, 0);
    Memo.Text = S;
  }
  return Memo.Value;
}

// The memos of StartEvent's numbers: occurrences, display type, region, sound.
thread_local std::array<TIntMemo, 4> StartMemos;

int32_t IntParam(const std::string& S, int32_t Null, TIntMemo& Memo) { return IsNull(S) ? Null : QuietInt(S, Memo); }

std::string TextParam(const std::string& S) { return IsNull(S) ? std::string() : S; }

// A parameter given once more to the line's alias expansion (the run already expanded it):
// the parameter itself, or its expansion made in Room.
const std::string& Expanded(const std::string& S, std::string& Room) {
  // A parameter without the indicator names no alias: the expansion would leave it as it is.
  if (S.find(TFileParser::AliasIndicator) == std::string::npos) return S;
  Room = S;
  bool Stopped = false;
  TFileParser::ExpandLineAliasesOnce(Room, TFileParser::AliasIndicator, Stopped);
  return Room;
}

}  // namespace

int32_t TScriptEngine::StartEvent(TStringList& Params) {
  int32_t Errors = 0;
  if (Params.Count() != 7) {
    AddReportLine({"=> Start event command, erroneous number of params, found:", Params.Count(),
                   "need: 7. Format is StartEvent GUIDTitle|Occurs|DisplayType|FlavorText|ImageID|RegionFocus|SoundID. "
                   "Use NULL for FlavorText, ImageID, RegionFocus, SoundID as null values"});
    ++Errors;
  }
  if (!EventName.empty()) {
    AddReportLine({"=> Start event command, there is already an event being parsed:", EventName, "continuing on it."});
    ++Errors;
  }
  if (Errors > 0) return Errors;

  EventName = Params[0];
  CondState = 0;
  // Params stays as it is until the command ends: its texts are read where they lie.
  std::string ImageRoom, RegionRoom, SoundRoom;
  const std::string& Image = Expanded(Params[4], ImageRoom);
  const std::string& Region = Expanded(Params[5], RegionRoom);
  const std::string& Sound = Expanded(Params[6], SoundRoom);
  EventOccurs = QuietInt(Params[1], StartMemos[0]);
  int32_t DisplayType = IntParam(Params[2], 0, StartMemos[1]);
  const std::string Flavor = TextParam(Params[3]);
  int32_t RegionFocus = IntParam(Region, -1, StartMemos[2]);
  const int32_t SoundID = IntParam(Sound, -1, StartMemos[3]);
  // A region that the map does not hold would enter the faction's views and its messages.
  if (RegionFocus != -1 && (!Owner || !Owner->RegionCmns || RegionFocus < 0 || RegionFocus >= Owner->RegionCmns->Count())) {
    AddReportLine({"[WARNING] Start event command, the map holds no region of UID", RegionFocus,
                   "the event has no region"});
    RegionFocus = -1;
  }

  RegList.Clear();
  SubUnitSelList.clear();
  if (FactionSel && RegionFocus != -1) {
    SetRegionSel(FactionSel->Regions.Fetch(RegionFocus, true));
    RegList.AddInt(RegionFocus);
  } else {
    SetRegionSel(nullptr);
  }
  if (Flavor.empty() && DisplayType == 2) DisplayType = 1;

  EventMsg = TEventMessage();
  if (DisplayType != 0) {
    EventMsg.Title = EventName;
    EventMsg.FlavorText = Flavor;
    EventMsg.ImageID = TextParam(Image);
    EventMsg.DisplayType = DisplayType;
    EventMsg.RegionFocus = RegionFocus;
    EventMsg.SoundID = SoundID;
    EventMsg.ToAll = FactionSel == nullptr;
  }

  // Written without lists of values: every condition run of a listing starts an event.
  if (!ReportWanted()) return 0;
  AddReportTexts({"Started processing event:", EventName});
  const TEventState* State = Owner ? Owner->EventStates->FindByName(EventName) : nullptr;
  char A[12], B[12];
  if (State)
    AddReportTexts({"Event already referenced, current occurences", NumberText(State->Occurences, A), "Max allowed:",
                    NumberText(State->MaxOccurs, B),
                    State->Occurences >= State->MaxOccurs ? "  >>Sleeping<<" : "  <<Active>>"});
  else
    AddReportTexts({"This event is not yet referenced, base number of allowed occurences", NumberText(EventOccurs, A)});
  return 0;
}

int32_t TScriptEngine::Conditions(TStringList&) {
  int32_t Errors = 0;
  if (EventName.empty()) {
    AddReportLine({"=> Conditions command, no event was being parsed."});
    ++Errors;
  }
  if (InActions) {
    AddReportLine({"=> Conditions command, the Actions block is already being parsed."});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  InConditions = true;
  CondState = 2;
  CheckOccurrences();
  return 0;
}

void TScriptEngine::CheckOccurrences() {
  if (!Owner) return;
  CurEventState = Owner->EventStates->FindByName(EventName);
  if (!CurEventState) {
    auto State = std::make_unique<TEventState>();
    State->Name = EventName;
    State->Occurences = 0;
    State->MaxOccurs = EventOccurs;
    CurEventState = State.get();
    Owner->EventStates->Add(std::move(State));
  }
  if (CurEventState->Occurences >= CurEventState->MaxOccurs) {
    CondState = 1;
    AddReportTexts({"Too many occurences for event", EventName, "further processing aborted."});
  }
}

int32_t TScriptEngine::Actions(TStringList&) {
  int32_t Errors = 0;
  if (EventName.empty()) {
    AddReportLine({"=> Actions command, no event was being parsed."});
    ++Errors;
  }
  if (CondState == 1) {
    AddReportLine({"=> Actions command, Evaluating actions while Conditions are not met!"});
    ++Errors;
  }
  if (Errors > 0) return Errors;
  if (!CurEventState) CheckOccurrences();
  ResetState(false);
  if (CondState == 1) return 0;
  InConditions = false;
  InActions = true;
  CondState = 0;

  if (Owner && EventMsg.DisplayType != 0 && EventMsg.RegionFocus != -1) {
    auto Post = [this](TFaction* F) {
      F->Events.MakeMessageEvent(EventMsg.Title, EventMsg.FlavorText, EventMsg.ImageID, EventMsg.DisplayType,
                                 EventMsg.RegionFocus, EventMsg.SoundID, false, "", "", "", "");
    };
    if (EventMsg.ToAll) {
      for (int32_t I = 0; I < Owner->Factions->Count(); ++I) Post(Owner->Factions->Get(I));
    } else if (FactionSel) {
      Post(FactionSel);
    }
  }
  AddReportTexts({"Entering triggered actions for event", EventName});
  return 0;
}

int32_t TScriptEngine::EndEvent(TStringList& Params) {
  if (!Params.Empty())
    AddReportLine({"=> Notice: End event command, you don't need to name the ended event."});
  if (EventName.empty()) {
    AddReportLine({"=> End event command, no event was being parsed."});
    return 1;
  }
  if ((CondState == 0 || CondState == 2) && CurEventState &&
      !(CurEventState->MaxOccurs == 999 && CurEventState->Occurences >= 999) && CurEventState->Occurences < INT32_MAX)
    ++CurEventState->Occurences;
  AddReportTexts({"Finished processing event:", EventName});
  AddReportTexts({"------------------------------"});
  EventName.clear();
  CurEventState = nullptr;
  InConditions = InActions = false;
  CondState = 0;
  EventOccurs = 1;
  return 0;
}

int32_t TScriptEngine::ResetSelUnit(TStringList&) {
  SetUnitSel(nullptr);
  return 0;
}
