#include "factions/UGameEvent.h"

#include <exception>

#include "core/UGlobProc.h"
#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"
#include "platform/UTextWriter.h"

namespace {

const char* const StartTag = "{Event}";
const char* const EndTag = "{/Event}";

void Report(const char* Location, const TGameEvent& E, TLogValues Message, int32_t Severity) {
  TLogValues V{Location, "Game Event (UID, SubType, Title):", E.UID, E.SubType, E.Strings[0]};
  V.insert(V.end(), Message.begin(), Message.end());
  Log(V, Severity, true, false, 0);
}

// Digits with an optional leading "-"; anything else (empty, "12a", "+5", out of range) is 0.
int32_t RecordInt(const std::string& S) {
  int32_t V = 0;
  for (char C : S)
    if (C != '-' && (C < '0' || C > '9')) return 0;
  return S.empty() || !TryStrToInt(S, V, 0) ? 0 : V;
}

}  // namespace

void InitGameEventStruc(TGameEventStruc& Rec) { Rec = TGameEventStruc(); }

TGameEvent::TGameEvent(const TGameEventStruc& Rec)
    : UID(Rec.UID),
      Kind(Rec.Kind),
      SubType(Rec.SubType),
      RegionUID(Rec.RegionUID),
      ActorUID(Rec.ActorUID),
      FactionUID(Rec.FactionUID),
      OtherFactionUID(Rec.OtherFactionUID),
      Turn(Rec.Turn),
      Value4(Rec.Value4),
      Value1(Rec.Value1),
      Value2(Rec.Value2),
      DisplayMode(Rec.DisplayMode),
      SoundIndex(Rec.SoundIndex),
      Value3(Rec.Value3) {
  for (size_t I = 0; I < Rec.Strings.size(); ++I) Strings[I] = Rec.Strings[I];
}

std::unique_ptr<TGameEvent> TGameEvent::CreateFromList(const TStringList& Lines) {
  auto E = std::make_unique<TGameEvent>();
  E->UnSerialize(Lines);
  return E;
}

bool TGameEvent::Serialize(TStringList& Dest) const {
  Dest.Clear();
  TTextWriter W(Dest);
  return Serialize(W);
}

bool TGameEvent::Serialize(TTextWriter& W) const {
  W.Line(StartTag);
  for (int32_t V : {UID, Kind, SubType, RegionUID, ActorUID, FactionUID, OtherFactionUID, Turn,
                    Value4, Value1, Value2, DisplayMode, SoundIndex, Value3, Reserved})
    W.Int(V);
  // A text that would read as a record tag would cut the enclosing records short when they
  // are read again: such a text is written empty, as the faction's own text lines do.
  for (const std::string& S : Strings) W.Line(Trim(S).rfind('{', 0) == 0 ? std::string_view() : std::string_view(S));
  W.Line(EndTag);
  return true;
}

bool TGameEvent::UnSerialize(const TStringList& Lines) {
  const char* const Loc = "TGameEvent.UnSerialize";
  try {
    const int32_t N = Lines.Count();
    if (N < 2) {
      Report(Loc, *this, {"Too few entries", N}, sevWarning);
      return false;
    }
    if (N != RecordLines) {
      Report(Loc, *this, {"Wrong nb of records in container data", "found:", N, "expected:", RecordLines},
             sevCritical);
      return false;
    }
    if (Trim(Lines[0]) != StartTag) {
      Report(Loc, *this, {"Wrong start tag, found:", Lines[0], "expected:", StartTag}, sevWarning);
      return false;
    }
    if (Trim(Lines[N - 1]) != EndTag) {
      Report(Loc, *this, {"Wrong end tag, found:", Lines[N - 1], "expected:", EndTag}, sevWarning);
      return false;
    }
    int32_t* Ints[IntCount] = {&UID,   &Kind,   &SubType,     &RegionUID,  &ActorUID,
                               &FactionUID, &OtherFactionUID, &Turn, &Value4, &Value1,
                               &Value2, &DisplayMode, &SoundIndex, &Value3, &Reserved};
    for (int32_t I = 0; I < IntCount; ++I) *Ints[I] = RecordInt(Trim(Lines[1 + I]));
    for (int32_t I = 0; I < StringCount; ++I) {
      std::string S = Trim(Lines[1 + IntCount + I]);
      // A tag-like text is never kept (see Serialize).
      Strings[static_cast<size_t>(I)] = S.rfind('{', 0) == 0 ? std::string() : S;
    }
    MakeGameUID(UID);
    return true;
  } catch (const std::exception& Ex) {
    Log({Loc, "Exception caught:", Ex.what()}, sevCritical, true, false, 0);
    return false;
  }
}
