// The engine object, its state and its loading: a script file, one event of an event file,
// tags replaced, the one-event run of the items, and the report lines of the commands.
#include "scripting/UScriptEngine.h"

#include <atomic>
#include <charconv>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>

#include "control/UGameSim.h"
#include "core/UFileParser.h"
#include "core/UGlobVar.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "factions/UFaction.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "platform/UFileSystem.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "scripting/UScriptFiles.h"

int64_t ScriptStepBudget = DefaultScriptStepBudget;

namespace {

// The budget of the run under way; runs nested in a command (an item's event) draw from the
// same budget as the run that made them.
int64_t StepsLeftNow = DefaultScriptStepBudget;
int32_t RunDepth = 0;

// Calls Each(line) for every line of Data (line ends: CR LF, LF or a lone CR) until it
// answers false.
template <class TEach>
void ForEachLine(std::string_view Data, TEach Each) {
  size_t B = 0;
  while (B < Data.size()) {
    size_t E = Data.find_first_of("\r\n", B);
    if (E == std::string_view::npos) E = Data.size();
    if (!Each(Data.substr(B, E - B))) return;
    if (E < Data.size() && Data[E] == '\r' && E + 1 < Data.size() && Data[E + 1] == '\n') ++E;
    B = E + 1;
  }
}

// The number of lines of a text, as ForEachLine counts them.
int64_t LineCount(std::string_view Data) {
  int64_t N = 0;
  ForEachLine(Data, [&N](std::string_view) {
    ++N;
    return true;
  });
  return N;
}

// The events read by earlier engines: a listing, and every item's run, has an engine of its
// own, and the next one reads the same few events from the same bytes. By the file's path: the bytes
// and the step budget they were read under, and each event's lines by its upper-cased name.
// An event whose reading logged anything is not kept, so that each reading logs it again.
struct TKeptEventFile {
  std::string Data;
  int64_t Budget = 0;
  std::map<std::string, std::vector<std::string>> Events;
};

std::mutex KeptEventsLock;

// Never destroyed: a listing may run while the program ends.
std::map<std::string, TKeptEventFile>& KeptEventFiles() {
  static auto* Files = new std::map<std::string, TKeptEventFile>();
  return *Files;
}

// Warnings of event readings so far: a reading that adds none logged nothing.
std::atomic<uint64_t> EventReadWarnings{0};

void AssignLines(TRefillList& List, const std::vector<std::string>& Lines);

// The lines of the event Wanted as read from Data under the budget of today, when kept: put
// into Script, and into Lines too when asked.
bool FindKeptEvent(const std::string& Path, const std::string& Data, const std::string& Wanted, TRefillList& Script,
                   std::vector<std::string>* Lines) {
  std::lock_guard<std::mutex> Lock(KeptEventsLock);
  const auto F = KeptEventFiles().find(Path);
  if (F == KeptEventFiles().end() || F->second.Budget != ScriptStepBudget || F->second.Data != Data) return false;
  const auto E = F->second.Events.find(Wanted);
  if (E == F->second.Events.end()) return false;
  AssignLines(Script, E->second);
  if (Lines) *Lines = E->second;
  return true;
}

void KeepEvent(const std::string& Path, const std::string& Data, const std::string& Wanted,
               const std::vector<std::string>& Lines) {
  std::lock_guard<std::mutex> Lock(KeptEventsLock);
  TKeptEventFile& F = KeptEventFiles()[Path];
  if (F.Budget != ScriptStepBudget || F.Data != Data) {
    F = TKeptEventFile();
    F.Data = Data;
    F.Budget = ScriptStepBudget;
  }
  F.Events[Wanted] = Lines;
}

// List := Lines, a line equal to the one at its place left alone and any other copied into
// that line's room: a listing's engine loads the same event for every option, and only the
// lines its tags went into differ from the last run's.
void AssignLines(TRefillList& List, const std::vector<std::string>& Lines) {
  if (List.Refill(Lines)) return;
  List.Clear();
  for (const std::string& L : Lines) List.Add(L);
}

// Whether the include and alias passes of a run leave Lines as they are: every line trimmed,
// none naming a file of the extension Ext or ".inc" (the include pass's test) or holding "$"
// (the alias pass's).
bool NothingToExpand(const std::vector<std::string>& Lines, const std::string& Ext) {
  const std::string EventExt = "." + Ext;
  for (const std::string& L : Lines) {
    if (L.empty()) continue;
    if (static_cast<unsigned char>(L.front()) <= ' ' || static_cast<unsigned char>(L.back()) <= ' ') return false;
    if (L.find('$') != std::string::npos || L.find(EventExt) != std::string::npos ||
        L.find(".inc") != std::string::npos)
      return false;
  }
  return true;
}

}  // namespace

bool TRefillList::Refill(const std::vector<std::string>& Texts) {
  if (Sorted() || OwnsObjects()) return false;
  // An empty list writes into the room it was left; every line is set below.
  if (FItems.empty() && !FSpare.empty()) {
    FItems.swap(FSpare);
    FSpare.clear();
  }
  // Objects are not owned: the lines past the new end simply go.
  if (FItems.size() > Texts.size()) FItems.resize(Texts.size());
  for (size_t I = 0; I < Texts.size(); ++I) {
    if (I == FItems.size()) {
      FItems.push_back(TItem{Texts[I], nullptr});
      continue;
    }
    TItem& Item = FItems[I];
    if (Item.S != Texts[I]) Item.S = Texts[I];
    Item.Obj = nullptr;
  }
  return true;
}

void TRefillList::LeaveRoom(TRefillList& Room, size_t Most) {
  Room.FSpare.clear();
  if (OwnsObjects() || FItems.size() > Most) {
    Clear();
    return;
  }
  // The objects are not the list's: they go with the lines.
  Room.FSpare.swap(FItems);
  FItems.clear();
}

void TRefillList::TakeRoom(TRefillList& Room) {
  FSpare.swap(Room.FSpare);
  Room.FSpare.clear();
}

// ---- construction ---------------------------------------------------------------------------

// Research, diplomatic and crisis items each run their event in an engine of their own,
// hundreds in a turn, mostly the same few lines: an engine leaves its report's storage, its
// cut lines and its lines' parameter lists to the next one, which writes its report into that
// storage and cuts again only the lines whose text differs (RunLines compares the texts and
// the parameters). Bounded; never destroyed: an
// engine may end while the program ends.
struct TScriptEngine::TLeftRoom {
  std::mutex Lock;
  TScriptReport Report;
  std::vector<std::shared_ptr<const TCutLine>> CutLines;
  // The parameter lists of the outermost runs' lines.
  std::vector<std::unique_ptr<TRefillList>> ParamLists;
  // The events condition runs read, each to be confirmed by its file before it is taken.
  std::map<std::string, TReadEvent> ReadEvents;
  // The storage of the last script's lines.
  TRefillList Script;
};

TScriptEngine::TLeftRoom& TScriptEngine::LeftRoom() {
  static auto* Left = new TLeftRoom();
  return *Left;
}

void TScriptEngine::ForgetLeftCutLines() {
  TLeftRoom& Left = LeftRoom();
  std::lock_guard<std::mutex> Guard(Left.Lock);
  Left.CutLines.clear();
}

namespace {
constexpr size_t MaxLeftLines = 1024;
// The most events, and bytes of their files, an engine leaves to the next one.
constexpr size_t MaxLeftEvents = 64, MaxLeftEventBytes = size_t{4} << 20;
}  // namespace

TScriptEngine::TScriptEngine(TWorld* AOwner) {
  Owner = dynamic_cast<TGameSim*>(AOwner);
  if (!Owner) Log({"TScriptEngine.Create", "Owner is not a TGameSim"}, sevCritical, true, false, 0);
  CondState = 0;
  ResetState(true);
  TLeftRoom& Left = LeftRoom();
  std::lock_guard<std::mutex> Guard(Left.Lock);
  Report.TakeRoom(Left.Report);
  FCutLines.swap(Left.CutLines);
  FParamLists.resize(1);
  FParamLists[0].swap(Left.ParamLists);
  FReadEvents.swap(Left.ReadEvents);
  Script.TakeRoom(Left.Script);
}

TScriptEngine::~TScriptEngine() {
  // What is left is only storage: without room to leave it, it goes with the engine.
  try {
    TLeftRoom& Left = LeftRoom();
    std::lock_guard<std::mutex> Guard(Left.Lock);
    Report.LeaveRoom(Left.Report, MaxLeftLines);
    Script.LeaveRoom(Left.Script, MaxLeftLines);
    if (FCutLines.size() <= MaxLeftLines) Left.CutLines.swap(FCutLines);
    if (!FParamLists.empty() && FParamLists[0].size() <= MaxLeftLines) Left.ParamLists.swap(FParamLists[0]);
    // A listing makes an engine for each pair, and each would read its events anew: they are
    // left to the next engine, to be confirmed by their files. A reading that logged is not:
    // the next engine reads, and logs, again.
    size_t Bytes = 0;
    for (auto It = FReadEvents.begin(); It != FReadEvents.end();) {
      if (!It->second.Quiet) {
        It = FReadEvents.erase(It);
        continue;
      }
      It->second.Confirmed = false;
      Bytes += It->second.Data.size();
      ++It;
    }
    if (FReadEvents.size() <= MaxLeftEvents && Bytes <= MaxLeftEventBytes) Left.ReadEvents.swap(FReadEvents);
  } catch (...) {
  }
}

std::unique_ptr<TScriptRunner> TScriptEngine::Make(TWorld& Owner) {
  return std::make_unique<TScriptEngine>(&Owner);
}

// ---- state ----------------------------------------------------------------------------------

void TScriptEngine::ResetState(bool Full) {
  // BlockCommit and BlockGMEParam wait for the unit creation that consumes them.
  BlockTag.clear();
  BlockCustom = false;
  BlockLoyaltyEth = 100;
  BlockName = "_genName";
  BlockFlavorName.clear();
  BlockSUFlavorNames.clear();
  BlockKind = 0;
  BlockType = BlockCount = BlockHealth = BlockCohesion = -1;
  BlockLevel = 1;
  BlockEntrench = BlockFixType = BlockPosture = 0;
  BlockInCS = false;
  if (!Full) return;
  SetRegionSel(nullptr);
  FGroupSel = FUnitSel = FSubUnitSel = FHQParentSel = TForceRef();
  RegList.Clear();
  SubUnitSelList.clear();
}

void TScriptEngine::ResetAll() {
  ResetState(true);
  PendingBinds.Clear();
}

void TScriptEngine::SetRegionSel(TRegion* Region) {
  // A faction's view is held by the two UIDs it reads back as, whether or not it was the one
  // selected: only a view of no faction and nil look the selection up, to leave it as it is
  // when it reads as that.
  if (const TFaction* F = Region ? Region->GetFaction() : nullptr) {
    FRegionSelFaction = F->UID;
    FRegionSelUID = Region->UID;
    return;
  }
  if (Region == RegionSel()) return;
  FRegionSelFaction = -1;
  FRegionSelUID = -1;
}

TRegion* TScriptEngine::RegionSel() const {
  if (FRegionSelFaction == -1 || !Owner) return nullptr;
  TFaction* F = Owner->GetFactionByUID(FRegionSelFaction, false);
  return F ? F->Regions.Find(FRegionSelUID) : nullptr;
}

// ---- selections of forces -------------------------------------------------------------------

TForceRef TScriptEngine::RefOf(TGroup* Group) {
  TForceRef R;
  if (!Group) return R;
  R.Faction = Group->Faction ? Group->Faction->UID : Group->FactionUID;
  R.Group = Group->UID;
  return R;
}

TForceRef TScriptEngine::RefOf(TUnit* Unit) {
  TForceRef R;
  if (!Unit || !Unit->GetGroup()) return R;
  R = RefOf(Unit->GetGroup());
  R.Unit = Unit->UID;
  return R;
}

TForceRef TScriptEngine::RefOf(TSubUnit* Element) {
  TForceRef R;
  if (!Element || !Element->GetUnit()) return R;
  R = RefOf(Element->GetUnit());
  R.SubUnit = Element->UID;
  return R;
}

TGroup* TScriptEngine::ResolveGroup(const TForceRef& Ref) const {
  if (Ref.Empty() || !Owner) return nullptr;
  TFaction* F = Owner->GetFactionByUID(Ref.Faction, false);
  return F ? F->GetGroupByUID(Ref.Group, true) : nullptr;
}

TUnit* TScriptEngine::ResolveUnit(const TForceRef& Ref) const {
  if (Ref.Empty() || !Owner) return nullptr;
  TFaction* F = Owner->GetFactionByUID(Ref.Faction, false);
  if (!F) return nullptr;
  // Where it was selected, else wherever the faction holds it now.
  if (TGroup* G = F->GetGroupByUID(Ref.Group, true))
    if (TUnit* U = G->GetUnitByUID(Ref.Unit, true)) return U;
  return F->GetUnitByUID(Ref.Unit, true);
}

TSubUnit* TScriptEngine::ResolveSubUnit(const TForceRef& Ref) const {
  if (Ref.Empty() || !Owner) return nullptr;
  TFaction* F = Owner->GetFactionByUID(Ref.Faction, false);
  if (!F) return nullptr;
  if (TGroup* G = F->GetGroupByUID(Ref.Group, true))
    if (TUnit* U = G->GetUnitByUID(Ref.Unit, true))
      if (TSubUnit* E = U->GetByUID(Ref.SubUnit, true)) return E;
  return F->GetSubUnitByUID(Ref.SubUnit, true);
}

std::vector<TSubUnit*> TScriptEngine::ResolveSubUnits(const std::vector<TForceRef>& Refs) const {
  std::vector<TSubUnit*> R(Refs.size(), nullptr);
  if (!Owner) return R;
  // The last faction, stack and unit looked up: the world does not change during the pass,
  // and a selection lists a unit's elements one after another.
  TFaction* F = nullptr;
  TGroup* G = nullptr;
  TUnit* U = nullptr;
  int32_t FactionUID = -1, GroupUID = -1, UnitUID = -1;
  bool HaveFaction = false, HaveGroup = false, HaveUnit = false;
  for (size_t I = 0; I < Refs.size(); ++I) {
    const TForceRef& Ref = Refs[I];
    if (Ref.Empty()) continue;
    if (!HaveFaction || Ref.Faction != FactionUID) {
      F = Owner->GetFactionByUID(Ref.Faction, false);
      FactionUID = Ref.Faction;
      HaveFaction = true;
      HaveGroup = false;
    }
    if (!F) continue;
    if (!HaveGroup || Ref.Group != GroupUID) {
      G = F->GetGroupByUID(Ref.Group, true);
      GroupUID = Ref.Group;
      HaveGroup = true;
      HaveUnit = false;
    }
    TSubUnit* E = nullptr;
    if (G) {
      if (!HaveUnit || Ref.Unit != UnitUID) {
        U = G->GetUnitByUID(Ref.Unit, true);
        UnitUID = Ref.Unit;
        HaveUnit = true;
      }
      if (U) E = U->GetByUID(Ref.SubUnit, true);
    }
    R[I] = E ? E : F->GetSubUnitByUID(Ref.SubUnit, true);
  }
  return R;
}

TGroup* TScriptEngine::GroupSel() const { return ResolveGroup(FGroupSel); }
void TScriptEngine::SetGroupSel(TGroup* Group) { FGroupSel = RefOf(Group); }
TUnit* TScriptEngine::UnitSel() const { return ResolveUnit(FUnitSel); }
void TScriptEngine::SetUnitSel(TUnit* Unit) { FUnitSel = RefOf(Unit); }
TSubUnit* TScriptEngine::SubUnitSel() const { return ResolveSubUnit(FSubUnitSel); }
void TScriptEngine::SetSubUnitSel(TSubUnit* Element) { FSubUnitSel = RefOf(Element); }

void TScriptEngine::SetElementSel(TSubUnit* Element) {
  TUnit* U = Element ? Element->GetUnit() : nullptr;
  TGroup* G = U ? U->GetGroup() : nullptr;
  FGroupSel = RefOf(G);
  // As RefOf makes them: a unit without a stack is no reference, and its element's holds
  // the element's UID alone.
  FUnitSel = FSubUnitSel = TForceRef();
  if (G) {
    FUnitSel = FGroupSel;
    FUnitSel.Unit = U->UID;
    FSubUnitSel = FUnitSel;
  }
  if (U) FSubUnitSel.SubUnit = Element->UID;
}
TGroup* TScriptEngine::HQParentSel() const { return ResolveGroup(FHQParentSel); }
void TScriptEngine::SetHQParentSel(TGroup* Group) { FHQParentSel = RefOf(Group); }

std::vector<TSubUnit*> TScriptEngine::SubUnitSelObjects() const {
  std::vector<TSubUnit*> R;
  for (const TForceRef& Ref : SubUnitSelList)
    if (TSubUnit* E = ResolveSubUnit(Ref)) R.push_back(E);
  return R;
}

bool TScriptEngine::IsMapRegion(int32_t RegionUID) const {
  return Owner && Owner->RegionCmns && RegionUID >= 0 && RegionUID < Owner->RegionCmns->Count();
}

void TScriptEngine::WorldReplaced() {
  ResetState(true);
  // Reserved UIDs came from the old world's counter, which the new world starts again: kept,
  // they would be handed out a second time.
  PendingBinds.Clear();
  BindLists.Clear();
  FactionSel = nullptr;
  CommonSel = false;
  EventName.clear();
  InConditions = InActions = false;
  CondState = 0;
  EventOccurs = 1;
  CurEventState = nullptr;
}

// ---- loading --------------------------------------------------------------------------------

bool TScriptEngine::LoadFromFile(const std::string& FileName) {
  std::string Data;
  if (!Plat::ReadFile(FileName, Data)) return false;
  const int64_t Lines = LineCount(Data);
  if (Lines > ScriptStepBudget) {
    Log({"TScriptEngine.LoadFromFile", "Script refused, it holds", Lines, "lines, more than its step budget of",
         ScriptStepBudget, "could run:", FileName},
        sevWarning, true, false, 0);
    return false;
  }
  Script.Clear();
  Script.Reserve(static_cast<size_t>(Lines));
  ForEachLine(Data, [this](std::string_view L) {
    Script.Add(std::string(L));
    return true;
  });
  return true;
}

uint8_t TScriptEngine::LoadEventFromFile(const std::string& AEventName, const std::string& FileName) {
  Script.Clear();
  std::string Data;
  if (!Plat::ReadFile(FileName, Data)) {
    UnreadEventFile(FileName);
    return 0;
  }
  return LoadEventFromData(AEventName, FileName, Data);
}

void TScriptEngine::UnreadEventFile(const std::string& FileName) {
  if (Plat::FileExists(FileName))
    Log({"TScriptEngine.LoadEventFromFile", "Cannot read the event file:", FileName}, sevWarning, true, false, 0);
}

uint8_t TScriptEngine::LoadEventFromData(const std::string& AEventName, const std::string& FileName,
                                         const std::string& Data) {
  Script.Clear();
  const std::string Wanted = UpperCase(AEventName);
  bool Copying = false, Closed = false, TooLong = false;
  int32_t Index = -1;
  TStringList Params;
  ForEachLine(Data, [&](std::string_view View) {
    ++Index;
    std::string L(View);
    if (Copying) {
      if (Script.Count() >= ScriptStepBudget) {
        TooLong = true;
        return false;
      }
      Script.Add(L);
      Closed = SameText(L, "EndEvent");
      return !Closed;
    }
    if (!SameText(TFileParser::GetKeyOfLine(L), "StartEvent")) return true;
    SplitToListBySet(TFileParser::GetValueOfLine(L), Params, ";|", true);
    if (Params.Count() != 7) {
      ++EventReadWarnings;
      Log({"TScriptEngine.LoadEventFromFile: Start event command with erroneous number of params, found:", "File:",
           FileName, "Line:", Index},
          sevWarning, false, false, 0);
      return true;
    }
    if (UpperCase(Params[0]) != Wanted) return true;
    Copying = true;
    Script.Add(L);
    return true;
  });
  if (!Copying) return 0;
  if (TooLong) {
    Script.Clear();
    Log({"TScriptEngine.LoadEventFromFile", "Event refused, it holds more lines than its step budget of",
         ScriptStepBudget, "could run:", AEventName, "File:", FileName},
        sevWarning, true, false, 0);
    return 0;
  }
  if (!Closed) {
    Script.Clear();
    Log({"TScriptEngine.LoadEventFromFile: \"StartEvent\" was found but no \"EndEvent\"", "File:", FileName,
         "Event:", AEventName},
        sevWarning, false, false, 0);
    return 0;
  }
  return 1;
}

void TScriptEngine::ReplaceTag(const std::string& Tag, const std::string& Value) {
  if (Tag.empty()) return;
  // Kept from call to call: the lines of a listing's runs take the same tags each time.
  std::string& Out = FTagBuffer;
  for (int32_t I = 0; I < Script.Count(); ++I) {
    const std::string& L = Script[I];
    size_t At = L.find(Tag);
    if (At == std::string::npos) continue;
    Out.clear();
    size_t From = 0;
    // Left to right; the value put in is passed over, so a value holding the tag ends.
    while (At != std::string::npos) {
      if (!Spend(1)) break;
      Out.append(L, From, At - From);
      Out += Value;
      From = At + Tag.size();
      At = L.find(Tag, From);
    }
    Out.append(L, From, std::string::npos);
    Script.SetStrings(I, Out);
    if (At != std::string::npos) return;  // the budget is used up
  }
}

void TScriptEngine::TriggerEvent(const std::string& FileName, const std::string& AEventName,
                                 const std::vector<std::string>& TagList,
                                 const std::vector<std::string>& ValueList, const std::string& ReportName) {
  RunItemEvent(FileName, AEventName, TagList, ValueList, ReportName, false);
}

void TScriptEngine::TriggerCondition(const std::string& FileName, const std::string& AEventName,
                                     const std::vector<std::string>& TagList,
                                     const std::vector<std::string>& ValueList, const std::string& ReportName) {
  RunItemEvent(FileName, AEventName, TagList, ValueList, ReportName, true);
}

void TScriptEngine::RunItemEvent(const std::string& FileName, const std::string& AEventName,
                                 const std::vector<std::string>& TagList,
                                 const std::vector<std::string>& ValueList, const std::string& ReportName,
                                 bool Condition) {
  const char* const Here = "TScriptEngine.TriggerEvent";
  int32_t Step = 10;
  TRunScope Run;
  try {
    if (TagList.size() != ValueList.size()) {
      Log({Here, "The TagList has a different length than the replace list!", FileName}, sevCritical, true, false, 0);
      return;
    }
    Step = 20;
    if (FileName.empty() || AEventName.empty()) return;
    // A value goes into the script's lines: one holding a separator of the language would
    // change what they say. The values the last condition run of the same names kept its
    // lines with passed this test: a listing gives them again for every option of a pair.
    const bool LastValues = Condition && FLastRead && FLastRead->TagSteps >= 0 && FileName == FLastFile &&
                            AEventName == FLastEvent && FLastRead->Values == ValueList;
    if (!LastValues)
      for (const std::string& V : ValueList)
        if (V.find_first_of(";|=$\r\n") != std::string::npos) {
          Log({Here, "Tag value refused, it holds a separator of the script:", V, "Event:", AEventName, "File:",
               FileName},
              sevWarning, true, false, 0);
          return;
        }
    const TReadEvent* const ValuesOf = LastValues ? FLastRead : nullptr;
    // A listing runs the same few events for every pair: each is found and read once. A file
    // that is missing, cannot be read or lacks the event is tried (and logged) again each time.
    // The same names as the last condition's find the same event.
    const auto KeyOf = [&] { return FileName + '\n' + UpperCase(Trim(AEventName)); };
    const auto NoteLast = [&](TReadEvent* Event) {
      FLastFile = FileName;
      FLastEvent = AEventName;
      FLastRead = Event;
    };
    TReadEvent* Kept = nullptr;
    if (Condition && FLastRead && FileName == FLastFile && AEventName == FLastEvent) {
      Kept = FLastRead;
    } else if (Condition) {
      FLastRead = nullptr;
      const auto Read = FReadEvents.find(KeyOf());
      if (Read != FReadEvents.end()) {
        Kept = &Read->second;
        NoteLast(Kept);
      }
    }
    // An event read under another step budget is read again: the budget decides whether its
    // lines are taken at all.
    if (Kept && Kept->Budget != ScriptStepBudget) {
      FReadEvents.erase(KeyOf());
      Kept = FLastRead = nullptr;
    }
    // An event an earlier engine read is taken when the file gives the same path and bytes
    // again; else it is read anew from what the file gave.
    std::string Why, Path, Data;
    int32_t Found = 0;
    bool HaveRead = false;
    if (Kept && !Kept->Confirmed) {
      Found = scriptfiles::ReadEventFile(FileName, Path, Why, Data);
      HaveRead = true;
      if (Found > 0 && Path == Kept->Path && Data == Kept->Data) {
        Kept->Confirmed = true;
      } else {
        FReadEvents.erase(KeyOf());
        Kept = FLastRead = nullptr;
      }
    }
    const bool Fresh = !Kept;
    if (!Kept) {
      const std::string Name = Trim(AEventName);
      const std::string Wanted = UpperCase(Name);
      const std::string Key = FileName + '\n' + Wanted;
      if (!HaveRead) Found = scriptfiles::ReadEventFile(FileName, Path, Why, Data);
      if (Found == 0) {
        if (!Why.empty())
          Log({Here, Why, FileName}, sevWarning, true, false, 0);
        else
          Log({Here, "Cannot find event file:", FileName}, sevReport, true, false, 0);
        return;
      }
      if (Found < 0) {
        Script.Clear();
        UnreadEventFile(Path);
        return;
      }
      // Every item's run makes an engine of its own and reads its event again: the lines are
      // taken as an earlier reading of the same bytes left them.
      std::vector<std::string> Lines;
      bool Quiet = true;
      if (!FindKeptEvent(Path, Data, Wanted, Script, Condition ? &Lines : nullptr)) {
        const uint64_t Warned = EventReadWarnings;
        if (LoadEventFromData(Name, Path, Data) != 1) return;
        Lines = Script.Lines();
        Quiet = EventReadWarnings == Warned;
        if (Quiet) KeepEvent(Path, Data, Wanted, Lines);
      }
      if (Condition) {
        Kept = &FReadEvents[Key];
        *Kept = TReadEvent();
        Kept->Lines = std::move(Lines);
        Kept->Budget = ScriptStepBudget;
        Kept->Path = std::move(Path);
        Kept->Data = std::move(Data);
        Kept->Quiet = Quiet;
        NoteLast(Kept);
      }
    }
    // The same tags and values put into the same lines give the same lines, for the same
    // steps: taken as kept while the budget holds them all (each replacement then succeeds).
    bool Plain = false;
    if (Kept && Kept->TagSteps >= 0 && Kept->TagSteps <= StepsLeft() && Kept->Tags == TagList &&
        ((!Fresh && Kept == ValuesOf) || Kept->Values == ValueList)) {
      AssignLines(Script, Kept->Tagged);
      Spend(Kept->TagSteps);
      Plain = Kept->TaggedPlain && Kept->PlainExt == ExtScript;
    } else {
      if (Kept && !Fresh) AssignLines(Script, Kept->Lines);
      const int64_t Before = StepsLeft();
      for (size_t I = 0; I < TagList.size(); ++I) ReplaceTag(TagList[I], ValueList[I]);
      // A budget used up stops a replacement half way (and leaves nothing): such lines are not kept.
      if (Kept && StepsLeft() > 0) {
        Kept->Tags = TagList;
        Kept->Values = ValueList;
        // Into the room of the last pair's lines: a listing gives each pair its values.
        Kept->Tagged.resize(static_cast<size_t>(Script.Count()));
        for (int32_t I = 0; I < Script.Count(); ++I) Kept->Tagged[static_cast<size_t>(I)] = Script.At(I);
        Kept->TagSteps = Before - StepsLeft();
        Kept->PlainExt = ExtScript;
        Kept->TaggedPlain = NothingToExpand(Kept->Tagged, ExtScript);
        Plain = Kept->TaggedPlain;
      }
    }
    struct TFlagScope {
      bool& Flag;
      bool Old;
      ~TFlagScope() { Flag = Old; }
    } Scope{FConditionRun, FConditionRun}, ItemScope{FItemRun, FItemRun}, ReportScope{FReportOff, FReportOff};
    FConditionRun = Condition;
    FItemRun = true;
    // The engine is the item's own: with no folder to save its report in, nobody reads it.
    FReportOff = ReportFolder.empty();
    // A sorted script's lines are not where they were put.
    FScriptPlain = Plain && !Script.Sorted();
    // The report's name is made in the room of the last one: a listing runs an event per
    // option. A run nested in this one finds no room left and makes its own.
    std::string Name = std::move(FReportNameRoom);
    Name.assign(ReportName).append(".txt");
    Parse(Name);
    FReportNameRoom = std::move(Name);
  } catch (const std::exception& E) {
    // An item's script never ends the program.
    Log({Here, "Exception caught:", E.what(), "DebugStep:", Step}, sevError, true, false, 0);
  }
}

// ---- budget ---------------------------------------------------------------------------------

TScriptEngine::TRunScope::TRunScope() {
  if (RunDepth++ == 0) StepsLeftNow = ScriptStepBudget;
}

TScriptEngine::TRunScope::~TRunScope() {
  if (--RunDepth == 0) StepsLeftNow = ScriptStepBudget;
}

bool TScriptEngine::Spend(int64_t Steps) {
  if (Steps <= StepsLeftNow) {
    StepsLeftNow -= Steps;
    return true;
  }
  StepsLeftNow = 0;
  return false;
}

int64_t TScriptEngine::StepsLeft() { return StepsLeftNow; }

// ---- report ---------------------------------------------------------------------------------

namespace {

// "Line <n>: " written at Start (room for 24); its length.
size_t PutLineStart(char* Start, int32_t Line) {
  std::memcpy(Start, "Line ", 5);
  const auto [End, Ec] = std::to_chars(Start + 5, Start + 16, Line);
  size_t N = Ec == std::errc() ? static_cast<size_t>(End - Start) : 5;
  Start[N++] = ':';
  Start[N++] = ' ';
  return N;
}

}  // namespace

std::string TScriptEngine::ReportLineStart(size_t Extra) {
  // Sized once and put in with one append: a condition run per option and pair writes a few
  // such lines each time, and some commands a line for each of thousands of objects.
  char Start[24];
  const size_t N = PutLineStart(Start, CurLine);
  std::string Text = Report.SpareText();
  Text.reserve(N + Extra);
  Text.append(Start, N);
  return Text;
}

void TScriptEngine::AddReportLine(const TLogValues& Values) {
  if (FReportOff) return;
  size_t Size = 0;
  for (const TLogValue& V : Values) Size += 1 + V.Text().size();
  std::string Text = ReportLineStart(Size);
  for (const TLogValue& V : Values) {
    Text += ' ';
    Text += V.Text();
  }
  KeepReportLine(std::move(Text));
}

size_t TScriptEngine::PutReportLineStart(char* At) {
  // The builder keeps what is written here for the many lines a command writes at one line.
  const size_t N = PutLineStart(At, CurLine);
  At[N] = ' ';
  return N + 1;
}

namespace {

// Whether the text holds "=>": a search for its first character, the builder's lines rarely
// holding one, without the general search's set-up for every line.
bool HoldsFaultMark(std::string_view Text) {
  const char* At = Text.data();
  const char* const End = At + Text.size();
  while (End - At >= 2) {
    const char* Eq = static_cast<const char*>(std::memchr(At, '=', static_cast<size_t>(End - At - 1)));
    if (!Eq) return false;
    if (Eq[1] == '>') return true;
    At = Eq + 1;
  }
  return false;
}

}  // namespace

void TScriptEngine::AddReportBuilt(std::string_view Line) {
  if (FReportOff) return;
  const bool Fault = HoldsFaultMark(Line);
  // A sorted report has no spare line to give: the line is added where its text puts it.
  if (Report.AddSpareLine(Line)) ReportLineAdded(Fault);
  else KeepReportLine(std::string(Line));
}

void TScriptEngine::AddReportTexts(std::initializer_list<std::string_view> Parts) {
  if (FReportOff) return;
  char Start[24];
  const size_t N = PutLineStart(Start, CurLine);
  size_t Size = N;
  for (std::string_view P : Parts) Size += 1 + P.size();
  std::string Text = Report.SpareText();
  Text.reserve(Size);
  Text.append(Start, N);
  for (std::string_view P : Parts) {
    Text += ' ';
    Text.append(P);
  }
  KeepReportLine(std::move(Text));
}

std::string_view TScriptEngine::NumberText(int32_t Value, char* Buffer) {
  const auto [End, Ec] = std::to_chars(Buffer, Buffer + 12, Value);
  return std::string_view(Buffer, Ec == std::errc() ? static_cast<size_t>(End - Buffer) : 0);
}

void TScriptReport::ClearKeepingRoom() {
  if (OwnsObjects()) {
    Clear();
    return;
  }
  // Nothing written since the last clear, or since the room was taken: the spare lines stay.
  if (FItems.empty()) return;
  // What the run before left unused goes: the room kept is at most one report's lines. The
  // lines' objects are not the report's: they go with the lines.
  FSpare.swap(FItems);
  FItems.clear();
  FFrontSpare = std::min(FFramed, FSpare.size());
  FNextSpare = FFrontSpare;
  FFrontNext = 0;
  FFramed = 0;
}

void TScriptReport::LeaveRoom(TScriptReport& Room, size_t Most) {
  if (OwnsObjects()) {
    Clear();
    return;
  }
  std::vector<TItem>& To = Room.FSpare;
  To.clear();
  Room.FNextSpare = Room.FFrontSpare = Room.FFrontNext = Room.FFramed = 0;
  // Nothing written since the room was taken (a run that made no report): the spare lines go
  // back whole, in their order, instead of line by line.
  if (FItems.empty() && FNextSpare == FFrontSpare && FFrontNext == 0) {
    To.swap(FSpare);
    if (To.size() > Most) To.resize(Most);
  } else {
    To.swap(FItems);
    for (size_t I = FNextSpare; I < FSpare.size() && To.size() < Most; ++I) To.push_back(std::move(FSpare[I]));
    for (size_t I = FFrontNext; I < FFrontSpare && To.size() < Most; ++I) To.push_back(std::move(FSpare[I]));
    if (To.size() > Most) To.resize(Most);
  }
  FSpare.clear();
  FNextSpare = FFrontSpare = FFrontNext = FFramed = 0;
}

void TScriptReport::TakeRoom(TScriptReport& Room) {
  FSpare.swap(Room.FSpare);
  FNextSpare = Room.FNextSpare;
  FFrontSpare = Room.FFrontSpare;
  FFrontNext = Room.FFrontNext;
  Room.FSpare.clear();
  Room.FNextSpare = Room.FFrontSpare = Room.FFrontNext = 0;
}

int32_t TScriptReport::CountWarnings() const {
  int32_t N = 0;
  for (const TItem& I : FItems)
    if (std::memchr(I.S.data(), '[', I.S.size()) && ReportLineHoldsWarning(I.S)) ++N;
  return N;
}

void TScriptReport::InsertTwoFirst(std::string First, std::string Second) {
  if (Sorted()) {  // refused as Insert refuses it
    Insert(0, Second);
    Insert(0, First);
    return;
  }
  TItem Two[2] = {TItem{std::move(First), nullptr}, TItem{std::move(Second), nullptr}};
  FItems.insert(FItems.begin(), std::make_move_iterator(Two), std::make_move_iterator(Two + 2));
  FFramed = 2;
}

void TScriptEngine::KeepReportLine(std::string&& Text) {
  if (FReportOff) return;
  const bool Fault = HoldsFaultMark(Text);
  Report.Add(std::move(Text));
  ReportLineAdded(Fault);
}

void TScriptEngine::ReportLineAdded(bool Fault) {
  // A fault saves the report at once, so that it shows how far the run got. The saves
  // spread out as the report grows: a run of many faults writes in all at most twice the
  // report's lines.
  if (!Fault || Report.Count() < 2 * FSavedLines) return;
  FSavedLines = Report.Count();
  const std::string Path = ScriptReportPath("ScriptReport.txt");
  if (!Path.empty()) scriptfiles::WriteReportFile(Path, Report.Text());
}

std::string ScriptReportPath(const std::string& ReportName) {
  if (ReportName.empty() || ReportFolder.empty()) return "";
  const size_t Sep = ReportName.find_last_of("\\/");
  std::string Name = Sep == std::string::npos ? ReportName : ReportName.substr(Sep + 1);
  if (Name.size() > 200) Name.resize(200);
  for (char& C : Name) {
    const bool Plain = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == ' ' ||
                       C == '_' || C == '-' || C == '.';
    if (!Plain) C = '_';
  }
  if (Name.empty()) return "";
  if (Name[0] == '.') Name[0] = '_';
  return ReportFolder + "\\" + Name;
}
