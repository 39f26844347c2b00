#include "factions/UGameEvent.h"

#include <exception>

#include "core/UGlobProc.h"
#include "core/UObjectPool.h"
#include "core/UProfiler.h"
#include "core/ZuProcUtils.h"
#include "database/UMap.h"
#include "factions/UFaction.h"
#include "platform/UTextWriter.h"
#include "regions/URegion.h"
#include "regions/UStructures.h"
#include "regions/UWorld.h"

QOR_POOLED_CLASS(TGameEvent)

namespace {

const char* const StartTag = "{Event}";
const char* const EndTag = "{/Event}";
const char* const InvalidString = "InvalidString";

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

// A text as one line of the block: a line break would split it and shift every line after
// it, so each becomes a blank; a text that would then read as a record tag would cut the
// enclosing records short when they are read again, so it is written empty, as the
// faction's own text lines are.
std::string_view RecordText(const std::string& S, std::string& Scratch) {
  std::string_view T = S;
  if (S.find_first_of("\r\n") != std::string::npos) {
    Scratch = S;
    for (char& C : Scratch)
      if (C == '\r' || C == '\n') C = ' ';
    T = Scratch;
  }
  size_t First = 0;
  while (First < T.size() && static_cast<unsigned char>(T[First]) <= ' ') ++First;
  return First < T.size() && T[First] == '{' ? std::string_view() : T;
}

const TRegionDef* RegionDefOf(int32_t RegionUID) {
  return RegionDefs && RegionUID >= 0 && RegionUID < RegionDefs->Count() ? RegionDefs->Get(RegionUID)
                                                                         : nullptr;
}

// The faction of that UID in the world; nil when there is none. A message naming a faction
// the game does not hold (a stale or crafted record) is an error, not a reason to stop.
TFaction* FactionOf(const TWorld* World, int32_t UID, const char* Location) {
  TFaction* F = World && World->Factions ? World->Factions->GetFactionByUID(UID, false) : nullptr;
  if (!F) Log({Location, "The faction of UID", UID, "was not found"}, sevError, true, false, 0);
  return F;
}

// The name of a faction UID taken as in range from 0 to 2,000,000.
std::string RangedFactionName(const TWorld* World, int32_t UID, const char* Location) {
  if (UID < 0 || UID > 2000000) return InvalidString;
  return TGameEvent::FactionName(World, UID, Location);
}

}  // namespace

void InitGameEventStruc(TGameEventStruc& Rec) { Rec = TGameEventStruc(); }

void MakeEventSafe(std::string& S) {
  for (char& C : S) {
    if (C == '|') C = '/';
    else if (C == '&') C = '+';
    else if (C == '\xA4' || C == '\r' || C == '\n') C = ' ';
  }
}

std::string EventSafeName(const std::string& Name) {
  std::string S = Name;
  MakeEventSafe(S);
  return S;
}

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
  // Most messages carry few texts; the others stay as they start, empty.
  for (size_t I = 0; I < Rec.Strings.size(); ++I)
    if (!Rec.Strings[I].empty()) Strings[I] = Rec.Strings[I];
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
  std::string Scratch;
  for (const std::string& S : Strings) W.Line(RecordText(S, Scratch));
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
    // A block of another length comes from a damaged or crafted file: the message is
    // refused, and the record that holds it reads on.
    if (N != RecordLines) {
      Report(Loc, *this, {"Wrong nb of records in container data", "found:", N, "expected:", RecordLines},
             sevError);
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
      if (S.rfind('{', 0) == 0) S.clear();
      if (!S.empty() || Strings.Any()) Strings[static_cast<size_t>(I)] = std::move(S);
    }
    MakeGameUID(UID);
    // Kept, and shown as an unknown message.
    if (!HasTextRule(SubType)) Report(Loc, *this, {"Unknown event subtype"}, sevWarning);
    return true;
  } catch (const std::exception& Ex) {
    Log({Loc, "Exception caught:", Ex.what()}, sevCritical, true, false, 0);
    return false;
  }
}

// ---- names and place -------------------------------------------------------------------------

std::string TGameEvent::FactionName(const TWorld* World, int32_t UID, const char* Location) {
  const TFaction* F = FactionOf(World, UID, Location);
  return F ? F->GetName() : std::string(InvalidString);
}

std::string TGameEvent::GetRegionName() const {
  const TRegionDef* D = RegionDefOf(RegionUID);
  return D ? D->Name : std::string(InvalidString);
}

std::string TGameEvent::GetPlaceName(const TWorld* World) const {
  if (!RegionDefOf(RegionUID)) return InvalidString;
  const TFaction* F = FactionOf(World, FactionUID, "TGameEvent.GetPlaceName");
  const TRegion* V = F ? F->Regions.Find(RegionUID) : nullptr;
  const TStructure* S = V && V->RegionStructures ? V->RegionStructures->GetMainStruc() : nullptr;
  return S && !S->IsHarbor() ? S->Name : GetRegionName();
}

std::string TGameEvent::GetOtherFactionName(const TWorld* World) const {
  return RangedFactionName(World, OtherFactionUID, "TGameEvent.GetOtherFactionName");
}

std::string TGameEvent::GetValue2FactionName(const TWorld* World) const {
  return RangedFactionName(World, Value2, "TGameEvent.GetValue2FactionName");
}

int32_t TGameEvent::GetRegionX() const {
  const TRegionDef* D = RegionDefOf(RegionUID);
  return D ? D->XC : -1;
}

int32_t TGameEvent::GetRegionY() const {
  const TRegionDef* D = RegionDefOf(RegionUID);
  return D ? D->YC : -1;
}
