// The interpreter of the scenario and event script language: its state (selections, the
// event being parsed, script variables, bind lists), loading a script or one named event of
// an event file, the run of the loaded lines with its framed report, the line dispatcher and
// the commands of events. The game simulation owns one engine for the whole game; research,
// diplomatic and crisis items make a short-lived one per event they trigger.
//
// The run (UScriptRun.cpp), the dispatcher (UScriptDispatch.cpp), the event commands
// (UScriptEvents.cpp) and the parameter services (UScriptParams.cpp) are separate modules
// of this one class.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/UGlobClasses.h"
#include "core/UProfiler.h"
#include "factions/UScriptLink.h"
#include "platform/UObjectList.h"
#include "platform/UStringList.h"

class TGameSim;
class TWorld;
class TFaction;
class TRegion;
class TGroup;
class TUnit;
class TSubUnit;
class TEventState;

// The message of the event being parsed: StartEvent fills it, Actions posts it.
struct TEventMessage {
  std::string Title;  // the event's title
  std::string FlavorText;
  std::string ImageID;
  int32_t DisplayType = 0;   // 0: no message
  int32_t RegionFocus = -1;  // a region UID, -1 none
  int32_t SoundID = -1;
  bool ToAll = false;  // to every faction (no faction selected)
};

// A named list of values (normally decimal UIDs) that creation commands reserve.
class TBindList : public TStringList {
public:
  std::string Name;
};

// The sections of the dispatcher a keyword is run in (bits of TScriptEngine::SectionsOf).
constexpr uint32_t scAnywhere = 1;     // whatever the event state
constexpr uint32_t scInEvent = 2;      // inside an event, whatever its blocks
constexpr uint32_t scConditions = 4;   // in a Conditions block whose conditions hold so far
constexpr uint32_t scAfterConditions = 8;  // the Actions keyword
constexpr uint32_t scActions = 16;     // in a running Actions block

// The most steps one run may take, nested item runs included: every line run, every line an
// include brings in, every replacement of an alias or tag, every object a command visits.
// A run that reaches it stops with one counted error line; its report is still framed and
// saved. A setting of the program's own (tests lower it).
extern int64_t ScriptStepBudget;
constexpr int64_t DefaultScriptStepBudget = 2000000;

// A stack, unit or element the engine has selected, held by the UIDs of the faction, the
// stack, the unit and the element and looked up again at every use: an object freed
// meanwhile, by a command or by the world between two runs, reads as none and is never
// touched.
struct TForceRef {
  int32_t Faction = -1, Group = -1, Unit = -1, SubUnit = -1;
  bool Empty() const { return Faction == -1; }
  bool operator==(const TForceRef&) const = default;
};

class TScriptEngine : public TScriptRunner {
public:
  // Owner is the game simulation that makes the engine; any other world is reported
  // (critical) and the engine then reaches no world.
  explicit TScriptEngine(TWorld* AOwner);
  ~TScriptEngine() override;
  TScriptEngine(const TScriptEngine&) = delete;
  TScriptEngine& operator=(const TScriptEngine&) = delete;

  // The maker the program installs (MakeScriptEngine).
  static std::unique_ptr<TScriptRunner> Make(TWorld& Owner);

  // ---- loading ----
  // Script := the file's lines; false when it cannot be read, or holds more lines than the
  // step budget could ever run (nothing changes then).
  bool LoadFromFile(const std::string& FileName) override;
  // Script := the lines of the first event of that name whose StartEvent line has its seven
  // parameters, through its lone "EndEvent" line; 1 when found whole, else 0 (Script empty).
  uint8_t LoadEventFromFile(const std::string& AEventName, const std::string& FileName);
  // Every occurrence of Tag in Script replaced by Value, left to right; the value put in is
  // not searched again. An empty Tag does nothing.
  void ReplaceTag(const std::string& Tag, const std::string& Value);
  // One event of an event file of the Events folder (FileName: a plain relative name, or any
  // path whose base name is taken), its tags replaced, run with the report ReportName.txt.
  void TriggerEvent(const std::string& FileName, const std::string& AEventName,
                    const std::vector<std::string>& TagList, const std::vector<std::string>& ValueList,
                    const std::string& ReportName) override;

  // ---- the run ----
  // Runs Script; answers the error count. ReportName: its file name (cleaned to plain
  // characters) in the script-report folder; '' saves no report.
  int32_t Parse(const std::string& ReportName) override;
  // Adds "Line <CurLine>: " and the values, each after a blank, to the report; a line
  // holding "=>" saves the report to "ScriptReport.txt" of the script-report folder.
  void AddReportLine(const TLogValues& Values);
  // Takes Steps from the run's budget; false (nothing taken) when they are not left. Commands
  // that walk the world call it for the objects they visit.
  bool Spend(int64_t Steps);
  // Steps left to the run under way (the budget when none runs).
  static int64_t StepsLeft();
  // A run from its start to its end: the outermost one starts the budget afresh, runs
  // nested in it share it. A caller that runs a command outside Parse holds one too.
  class TRunScope {
  public:
    TRunScope();
    ~TRunScope();
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;
  };
  // What a run may leave stale in the world: each faction's views of the regions next to
  // its own, its blockade level, the stacks scripts made; then the region commons.
  void RefreshWorld();

  // ---- dispatch ----
  static bool IsKeyword(const std::string& Key);
  // Runs the handler of Key for where the line stands; its error count, 0 when none ran.
  int32_t ExecuteLine(const std::string& Key, const std::string& AParams);
  // The sections (sc... bits) in which the keyword runs a command; 0 when none.
  static uint32_t SectionsOf(const std::string& Key);

  // ---- state ----
  void ResetState(bool Full);
  void ResetAll();
  // The selected region view, looked up again from its faction and region UIDs.
  TRegion* RegionSel() const;
  void SetRegionSel(TRegion* Region);
  void WorldReplaced() override;
  // The selected stack, unit, element and remembered GHQ stack, each looked up again.
  TGroup* GroupSel() const;
  void SetGroupSel(TGroup* Group);
  TUnit* UnitSel() const;
  void SetUnitSel(TUnit* Unit);
  TSubUnit* SubUnitSel() const;
  void SetSubUnitSel(TSubUnit* Element);
  TGroup* HQParentSel() const;
  void SetHQParentSel(TGroup* Group);
  // References of objects, and the objects they name now (nil when gone).
  static TForceRef RefOf(TGroup* Group);
  static TForceRef RefOf(TUnit* Unit);
  static TForceRef RefOf(TSubUnit* Element);
  TGroup* ResolveGroup(const TForceRef& Ref) const;
  TUnit* ResolveUnit(const TForceRef& Ref) const;
  TSubUnit* ResolveSubUnit(const TForceRef& Ref) const;
  // The sub-units of SubUnitSelList that still exist, in list order.
  std::vector<TSubUnit*> SubUnitSelObjects() const;
  // True when the map holds a region of that UID.
  bool IsMapRegion(int32_t RegionUID) const;

  // ---- faction and region selection (results: errors reported) ----
  int32_t SelectFaction(TStringList& Params);
  int32_t SelectRegion(TStringList& Params);
  int32_t SelectRegInArea(TStringList& Params);
  int32_t AddToRegList(TStringList& Params);
  int32_t PickFromRegList(TStringList& Params);
  // The weighted region pick in an area for FactionSel: the candidates enter RegList, the
  // drawn one becomes RegionSel; RegionSel and RegList stay as they were when nothing
  // qualifies. Rule decides what the callers differ on.
  int32_t PickRegionInArea(TStringList& Params, const TRegionPickRule& Rule);
  TRegion* SelectRegionInArea(TFaction& Faction, int32_t AreaUID, const std::string& Words,
                              const TRegionPickRule& Rule) override;

  // ---- group and unit selection and removal ----
  int32_t SelectGroup(TStringList& Params);
  int32_t SelMostNumGroup(TStringList& Params);
  int32_t SelectUnit(TStringList& Params);
  int32_t SelUnqUnit(TStringList& Params);
  int32_t SelUnitsInArea(TStringList& Params);
  int32_t RemoveCuUnit(TStringList& Params);
  int32_t RemoveUnqUnit(TStringList& Params);

  // ---- sub-unit selection and removal ----
  int32_t SelectSubUnits(TStringList& Params);
  int32_t SelUnqSubUnit(TStringList& Params);
  int32_t RemoveCuSubUnit(TStringList& Params);
  int32_t RemoveSubUnits(TStringList& Params);

  // ---- events (results: errors reported) ----
  int32_t StartEvent(TStringList& Params);
  int32_t EndEvent(TStringList& Params);
  int32_t Conditions(TStringList& Params);
  int32_t Actions(TStringList& Params);
  int32_t ResetSelUnit(TStringList& Params);
  void CheckOccurrences();

  // ---- diplomacy ----
  // The answer of a diplomatic option's condition event: the option may be offered.
  int32_t EnableDiploItem(TStringList& Params);
  // A new crisis, its UID drawn from the game's list, copied into the parties' lists.
  int32_t CreateCrisis(TStringList& Params);

  // ---- forces and structures: loyalty, fixing, movement, attack rules, unit conversion and
  // upgrades, obsolete generations, structure and actor pools, unit state, sub-units altered
  // at random ----
  int32_t ChgGroupFixing(TStringList& Params);
  int32_t SetFixing(TStringList& Params);
  int32_t AddSubFacRgn(TStringList& Params);
  int32_t RemSubFacRgn(TStringList& Params);
  int32_t ChangeLoyaltyFac(TStringList& Params);
  int32_t ChangeLoyalty(TStringList& Params);
  int32_t AddLoyFacCoeff(TStringList& Params);
  int32_t MoveUnit(TStringList& Params);
  int32_t OnAttack(TStringList& Params);
  int32_t ChangeUnitType(TStringList& Params);
  int32_t UpgradeUnit(TStringList& Params);
  int32_t ObsoleteModelGen(TStringList& Params);
  int32_t ObsoleteStrucGen(TStringList& Params);
  int32_t IsObsoleteModelGen(TStringList& Params);
  int32_t IsObsoleteStrucGen(TStringList& Params);
  int32_t ChangeStrucPool(TStringList& Params);
  int32_t ChangeStrucType(TStringList& Params);
  int32_t ChangeStrucLevel(TStringList& Params);
  int32_t RemoveStructure(TStringList& Params);
  int32_t ChangeActorPool(TStringList& Params);
  int32_t AddXpToGroup(TStringList& Params);
  int32_t AddXpToUnit(TStringList& Params);
  int32_t ChgGroupHealth(TStringList& Params);
  int32_t ChgUnitHealth(TStringList& Params);
  int32_t ChgGroupCoh(TStringList& Params);
  int32_t ChgUnitCoh(TStringList& Params);
  int32_t SetBuildFlag(TStringList& Params);
  int32_t SetPromFlag(TStringList& Params);
  int32_t SetLeaderActivity(TStringList& Params);
  int32_t AltercuSubUnit(TStringList& Params);

  // ---- parameter values ----
  // The variable index that Text names ("esvIntVar" at its very start, then the first run of
  // digits, at most 99); -1 when none.
  static int32_t IntVarIndex(const std::string& Text);
  static bool IsIntVar(const std::string& Text) { return IntVarIndex(Text) != -1; }
  // The variable's value; the lowest 32-bit integer when Text names none.
  int32_t GetIntVar(const std::string& Text) const;
  void SetIntVar(const std::string& Text, int32_t Value);
  void AddBindList(const std::string& Name, const std::vector<std::string>& Values);
  // Values := the values bound to Name (the first list of that exact name), then, at the end,
  // those bound to each of them that is no integer, and so on; each name is expanded once.
  // Values stays as it was when Name is bound to nothing.
  void GetBindValues(const std::string& Name, std::vector<std::string>& Values);
  // The first value bound to Name (0 when it is no number); -1 when none is bound.
  int32_t GetBindValue(const std::string& Name) const;
  // The first parameter whose trimmed text holds Name (letters in any case), trimmed; ''.
  static std::string FindParam(const std::string& Name, const TStringList& Params);
  // Words[1] .. Words[32] := the second to 33rd blank-separated words of Text.
  void SplitParamWords(const std::string& Text);
  // Kind := 0 Land, 2 Nav (any case), or a number 0 .. 2; else an error line (1).
  int32_t ParseKind(const std::string& Text, int32_t& Kind);
  // The first faction of the game whose tag, upper-cased, equals Text trimmed and
  // upper-cased; nil when none.
  TFaction* FindFactionByTag(const std::string& Text) const;

  // ---- fields ----
  TGameSim* Owner = nullptr;
  TStringList Script;
  TStringList Report;
  int32_t CurLine = 0;
  TStringList PendingBinds;
  TObjectList<TBindList> BindLists;
  // The event being parsed.
  std::string EventName;
  bool InConditions = false;
  bool InActions = false;
  uint8_t CondState = 0;  // 0 started or running, 2 conditions hold so far, 1 stopped
  int32_t EventOccurs = 0;
  TEventState* CurEventState = nullptr;
  std::array<std::string, 33> Words;  // slots 1 .. 32
  TEventMessage EventMsg;
  int32_t EvalTurn = 0;
  // The creation block being filled.
  std::string BlockTag;
  bool BlockCustom = false;
  bool NeedRegion = false;
  bool CommonSel = false;
  std::array<int32_t, 100> esvIntVar{};
  TFaction* FactionSel = nullptr;
  TIntList RegList;
  // Elements selected, in order; one may stand twice, and one freed since reads as none.
  std::vector<TForceRef> SubUnitSelList;

private:
  // The selected region: the faction of the view and its region.
  int32_t FRegionSelFaction = -1, FRegionSelUID = -1;
  TForceRef FGroupSel, FUnitSel, FSubUnitSel, FHQParentSel;
  // Removes the element from its unit and frees it, the unit and the stack when they become
  // empty; the selections follow. The label for the report.
  void RemoveSubUnitObject(TSubUnit* Element, std::string& Label);
  // Sets the unit, stack, faction and region selections from the unit (its stack's region
  // as the stack's faction sees it); appends the region to RegList when Append.
  void SelectAroundUnit(TUnit* Unit, bool Append);
  // Report lines at the last save on an error line (the saves grow apart as it grows).
  int32_t FSavedLines = 0;
  // The key of the line being run, for the report of an exception.
  std::string FCurKey;
  // The steps of Parse.
  void SaveDump(const std::string& FileName) const;
  void ExpandIncludes();
  void ExpandScriptAliases();
  void RunLines(int32_t& Errors);
  void FrameAndSave(int32_t Errors, const std::string& ReportName);
};

// The file of the script-report folder that a report name stands for: its last path part
// with every character other than letters, digits, blank, "_", "-" and "." made "_" (a
// leading "." too), at most 200 characters; '' for an empty name.
std::string ScriptReportPath(const std::string& ReportName);
