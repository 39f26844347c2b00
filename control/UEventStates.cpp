#include "control/UEventStates.h"

#include "core/UFileParser.h"
#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"
#include "platform/ULineSpan.h"
#include "platform/UStringList.h"
#include "platform/UTextWriter.h"

namespace {

void Warn(const TLogValues& Values) { Log(Values, sevWarning, true, false, 0); }

// The value of the line when its key is Key (any case), else the empty text.
std::string ValueOf(const TStringList& Lines, int32_t Index, const char* Key) {
  if (Index >= Lines.Count()) return "";
  const std::string& L = Lines[Index];
  if (!SameText(TFileParser::GetKeyOfLine(L), Key)) return "";
  return TFileParser::GetValueOfLine(L);
}

}  // namespace

bool TEventState::Serialize(TStringList& Lines) const {
  Lines.Clear();
  TTextWriter W(Lines);
  return Serialize(W);
}

bool TEventState::Serialize(TTextWriter& W) const {
  W.Line("{EventState}");
  W.Begin();
  W.Add("Name=");
  W.Add(Name);
  W.End();
  W.KeyInt("Occurences", Occurences);
  W.KeyInt("MaxOccurs", MaxOccurs);
  W.Line("{/EventState}");
  return true;
}

bool TEventState::UnSerialize(const TStringList& Lines) {
  const char* const Here = "TEventState.UnSerialize";
  if (Lines.Count() <= 1) {
    Warn({Here, "Too few entries", Lines.Count()});
    return false;
  }
  if (Trim(Lines[0]) != "{EventState}") {
    Warn({Here, "Wrong start tag, found:", Lines[0], "expected:", "{EventState}"});
    return false;
  }
  if (Trim(Lines[Lines.Count() - 1]) != "{/EventState}") {
    Warn({Here, "Wrong end tag, found:", Lines[Lines.Count() - 1], "expected:", "{/EventState}"});
    return false;
  }
  Name = ValueOf(Lines, 1, "Name");
  Occurences = StrToIntSafe(ValueOf(Lines, 2, "Occurences"), true, 0);
  MaxOccurs = StrToIntSafe(ValueOf(Lines, 3, "MaxOccurs"), true, 0);
  return true;
}

TEventState* TEventStates::FindByName(const std::string& Name) const {
  // The names are compared trimmed where they lie: every condition run looks its event up, and
  // trimmed copies of the name and of every record's were most of the look-up.
  const std::string_view Wanted = TrimView(Name);
  for (int32_t I = 0; I < Count(); ++I)
    if (TrimView(Get(I)->Name) == Wanted) return Get(I);
  return nullptr;
}
