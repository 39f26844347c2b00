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
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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
class TResearchItem;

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

// A list the engine fills again and again with mostly the same texts (an item's event lines,
// a command's parameters): refilled in place, a text equal to the one at its place left as
// it is, without a checked call per line.
class TRefillList : public TStringList {
public:
  // The list := Texts, without objects; false (nothing changed) on a sorted list or one that
  // owns its objects, which a plain refill would not serve.
  bool Refill(const std::vector<std::string>& Texts);
  // The text at Index, which the caller has checked is below Count.
  const std::string& At(int32_t Index) const { return FItems[static_cast<size_t>(Index)].S; }
  // Empties the list and hands its lines' storage to Room, whose next Refill of an empty list
  // writes into it (an item's engine leaves its script's room to the next one); a list that
  // owns its objects, or longer than Most, is only cleared.
  void LeaveRoom(TRefillList& Room, size_t Most);
  // Takes Room's storage for the next Refill of this list while it is empty.
  void TakeRoom(TRefillList& Room);

private:
  std::vector<TItem> FSpare;
};

// A named list of values (normally decimal UIDs) that creation commands reserve.
class TBindList : public TStringList {
public:
  std::string Name;
};

// The report of the runs: a run writes thousands of lines, one a selected object, and the
// next run writes them again. A clear between two runs keeps the texts' storage, which the
// next run's lines are written into instead of storage allocated for each line.
class TScriptReport : public TStringList {
public:
  // Empties the report as Clear does; the lines' storage is kept for SpareText and AddSpareLine.
  void ClearKeepingRoom();
  // An empty text, with the storage of a line cleared before when one is left. The lines
  // come back in the order they were in: each line tends to find room of its own length.
  std::string SpareText() {
    TItem* Spare = NextSpare();
    if (!Spare) return std::string();
    std::string S = std::move(Spare->S);
    S.clear();
    return S;
  }
  // Adds Text as a line, in the storage SpareText would answer; false (nothing added) on a
  // sorted list, whose lines go where their text puts them. Here, where the commands that
  // write a line for each of thousands of objects add it without a call.
  bool AddSpareLine(std::string_view Text) {
    if (Sorted()) return false;
    // The spare item moves into its place whole, and the text is then appended to its emptied
    // storage: no item is built in between, and an append into room it has is a plain copy,
    // where an assignment takes the general replacement's path.
    if (TItem* Spare = NextSpare()) {
      TItem& Item = FItems.emplace_back(std::move(*Spare));
      Item.Obj = nullptr;
      Item.S.clear();
      Item.S.append(Text.data(), Text.size());
    } else {
      FItems.push_back(TItem{std::string(Text), nullptr});
    }
    return true;
  }
  // Inserts the two lines before the first, in one move of the lines.
  void InsertTwoFirst(std::string First, std::string Second);
  // Empties the report as Clear does and hands the storage of its lines, and of the spare ones
  // left, to Room's spare lines (at most Most of them); a report owning its objects is only
  // cleared.
  void LeaveRoom(TScriptReport& Room, size_t Most);
  // Takes Room's spare lines as its own, which leaves Room with none.
  void TakeRoom(TScriptReport& Room);
  // The lines that hold a warning (ReportLineHoldsWarning): read where they lie, the lines
  // without a "[" passed by after one search of the character.
  int32_t CountWarnings() const;

private:
  // The next spare line to write in, nil when none is left.
  TItem* NextSpare() {
    if (FNextSpare < FSpare.size()) [[likely]]
      return &FSpare[FNextSpare++];
    return FFrontNext < FFrontSpare ? &FSpare[FFrontNext++] : nullptr;
  }
  // The lines of the last clear, taken in their order from FNextSpare on, then those before
  // FFrontSpare from FFrontNext on: the clear hands the lines over whole instead of moving each
  // text. The two lines a frame put first are handed out last, so that every later line finds
  // the storage of the line it was in the report before (a run writes the same lines again).
  std::vector<TItem> FSpare;
  size_t FNextSpare = 0;
  size_t FFrontSpare = 0, FFrontNext = 0;
  size_t FFramed = 0;  // the lines InsertTwoFirst put first since the last clear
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

// The deepest item runs may nest: an item's effect script that sets an item runs that item's
// script inside its own run, and so on down to this depth of item runs. A setting of the
// program's own (tests lower it).
extern int32_t MaxItemRunDepth;
constexpr int32_t DefaultMaxItemRunDepth = 8;
// The depth of item runs under way (0 when none).
int32_t ItemRunDepthNow();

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
  void TriggerCondition(const std::string& FileName, const std::string& AEventName,
                        const std::vector<std::string>& TagList, const std::vector<std::string>& ValueList,
                        const std::string& ReportName) override;

  // ---- the run ----
  // Runs Script; answers the error count. ReportName: its file name (cleaned to plain
  // characters) in the script-report folder; '' saves no report.
  int32_t Parse(const std::string& ReportName) override;
  // Drops the lines earlier runs cut, by this engine and any other: the next run cuts every
  // line afresh.
  void ForgetCutLines();
  // Adds "Line <CurLine>: " and the values, each after a blank, to the report; a line
  // holding "=>" saves the report to "ScriptReport.txt" of the script-report folder.
  void AddReportLine(const TLogValues& Values);
  // "Line <CurLine>:  " (the start of a line and the blank before its first value) written
  // at At, which has room for 24 characters; its length.
  size_t PutReportLineStart(char* At);
  // Adds Line, a whole line that starts as PutReportLineStart writes, as AddReportLine adds
  // its text: copied into the storage of a line cleared before, when there is one (the
  // commands that write a line for each of thousands of objects build each in one room).
  void AddReportBuilt(std::string_view Line);
  // AddReportLine of texts, each after a blank, without a list of values copied: the lines
  // of the event commands that every condition run writes.
  void AddReportTexts(std::initializer_list<std::string_view> Parts);
  // An integer's text as a report value writes it, in Buffer (room for 12).
  static std::string_view NumberText(int32_t Value, char* Buffer);
  // False while the run under way makes no report (an item's run with no script-report
  // folder: its report would go nowhere and nobody reads it); the lines added meanwhile are
  // dropped, and a command may leave out what it looks up only for its report line.
  bool ReportWanted() const { return !FReportOff; }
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
  // The last step of the refresh alone: the current faction's production and stock sums.
  void RefreshCurrentSums();
  // Every faction's region views, counted: a run that made one must be followed by the refresh.
  int64_t ViewCount() const;

  // ---- dispatch ----
  // What a keyword's command, run in an Actions block, may leave for the world refresh to
  // do: anything (the whole refresh), nothing, or the current faction's sums when the
  // faction it acts on (the selected one) is the current faction.
  enum TRefreshNeed : uint8_t { rnWorld, rnNone, rnSelectedFactionSums };
  static TRefreshNeed RefreshNeedOf(const std::string& Key);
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
  // SetSubUnitSel(Element), SetUnitSel(Element->GetUnit()) and SetGroupSel(Element->GetGroup())
  // from one walk up to the stack: commands that select element after element do all three.
  void SetElementSel(TSubUnit* Element);
  TGroup* HQParentSel() const;
  void SetHQParentSel(TGroup* Group);
  // References of objects, and the objects they name now (nil when gone).
  static TForceRef RefOf(TGroup* Group);
  static TForceRef RefOf(TUnit* Unit);
  static TForceRef RefOf(TSubUnit* Element);
  TGroup* ResolveGroup(const TForceRef& Ref) const;
  TUnit* ResolveUnit(const TForceRef& Ref) const;
  TSubUnit* ResolveSubUnit(const TForceRef& Ref) const;
  // ResolveSubUnit of each reference, in one pass: the faction and the stack are looked up
  // once for a run of references that share them (a selection lists a stack's elements
  // one after another).
  std::vector<TSubUnit*> ResolveSubUnits(const std::vector<TForceRef>& Refs) const;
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
  // qualifies. Rule decides what the callers differ on. ForHost: the turn host's placement,
  // which asks once per purchase between script runs: neither RegList nor the report grows
  // (the same draw is made).
  int32_t PickRegionInArea(TStringList& Params, const TRegionPickRule& Rule, bool ForHost);
  // The option words of the area pick: each one found in some parameter, whatever its case.
  struct TAreaPickWords {
    bool CondSkip = false, Squared = false, NotEnemy = false, OpenHarbor = false, OpenHarborWSU = false,
         WarSupplies = false, OwnedVPCities = false, OwnedObjCities = false, OwnedCities = false,
         OwnedCitiesEmptyFirst = false, WildTerrains = false;
  };
  // A candidate region of the area pick and its weight.
  struct TAreaCandidate {
    int32_t Region;
    int64_t Weight;
  };
  // PickRegionInArea once its parameters are read (FactionSel is set): the area UID (-1 for
  // none) and the words.
  int32_t PickInArea(int32_t AreaUID, const TAreaPickWords& W, const TRegionPickRule& Rule, bool ForHost);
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

  // ---- region setters, population, pools and stocks, trade transactions ----
  int32_t SetControl(TStringList& Params);
  int32_t SetLoyalty(TStringList& Params);
  int32_t SetLoyaltyEth(TStringList& Params);
  int32_t SetCivLevel(TStringList& Params);
  int32_t SetTransport(TStringList& Params);
  int32_t SetRegionStyle(TStringList& Params);
  int32_t SetFacStyle(TStringList& Params);
  int32_t SetVP(TStringList& Params);
  int32_t SetBlockState(TStringList& Params);
  int32_t SetDevelopment(TStringList& Params);
  int32_t SetPlannedCityName(TStringList& Params);
  int32_t SetColonialPen(TStringList& Params);
  int32_t SetColonialStatus(TStringList& Params);
  int32_t SetPopTotalRaw(TStringList& Params);
  int32_t PopMilitancyPerc(TStringList& Params);
  int32_t PopEducationPerc(TStringList& Params);
  int32_t PopContentPerc(TStringList& Params);
  int32_t ChgPopMilitancy(TStringList& Params);
  int32_t ChgPopEducation(TStringList& Params);
  int32_t ChgPopContent(TStringList& Params);
  int32_t SetAristosPercRaw(TStringList& Params);
  int32_t SetUpperPercRaw(TStringList& Params);
  int32_t SetMiddlePercRaw(TStringList& Params);
  int32_t SetWorkersPercRaw(TStringList& Params);
  int32_t SetPeasantsPercRaw(TStringList& Params);
  int32_t SetServilesPercRaw(TStringList& Params);
  int32_t ChgAristosCount(TStringList& Params);
  int32_t ChgUpperCount(TStringList& Params);
  int32_t ChgMiddleCount(TStringList& Params);
  int32_t ChgWorkersCount(TStringList& Params);
  int32_t ChgPeasantsCount(TStringList& Params);
  int32_t ChgServilesCount(TStringList& Params);
  int32_t ChgPopMilitancyEx(TStringList& Params);
  int32_t ChgPopEducationEx(TStringList& Params);
  int32_t ChgPopContentEx(TStringList& Params);
  int32_t ChgPopDataByEthnic(TStringList& Params);
  int32_t ChgPopDataByReligion(TStringList& Params);
  int32_t ChgPopulation(TStringList& Params);
  int32_t ChgPopReligions(TStringList& Params);
  int32_t ChgPopEthnics(TStringList& Params);
  int32_t ChangeSupply(TStringList& Params);
  int32_t ChangeAssetsProd(TStringList& Params);
  int32_t ChangeResStock(TStringList& Params);
  int32_t ChangeRailPool(TStringList& Params);
  int32_t ChangeRiverPool(TStringList& Params);
  int32_t ChangeMoneyPool(TStringList& Params);
  int32_t ChangeWSUPool(TStringList& Params);
  int32_t ChangeConscriptPool(TStringList& Params);
  int32_t ChangePriceInc(TStringList& Params);
  int32_t ChangeFacMorale(TStringList& Params);
  int32_t ChgFacEngagementPts(TStringList& Params);
  int32_t ChangeUnitPool(TStringList& Params);
  int32_t EvalPrisoners(TStringList& Params);  // a condition
  int32_t ChangeSellTransaction(TStringList& Params);
  int32_t ChangeBuyTransaction(TStringList& Params);
  int32_t ChangeIntrProd(TStringList& Params);
  // The ethnic loyalty of the creation block (LoyaltyEth); no command reads it yet.
  int32_t BlockLoyaltyEth = 100;
  // ---- creation blocks, Apply, unit subcommands, structures, scenario set-up, date and
  // chance conditions (results: errors reported) ----
  int32_t CreateObject(const std::string& Tag, TStringList& Params);
  int32_t CreateGroup(TStringList& Params);
  int32_t CreateUnit(TStringList& Params);
  int32_t CustomUnit(TStringList& Params);
  int32_t CreateSubUnit(TStringList& Params);
  int32_t CreateStruc(TStringList& Params);
  int32_t CreatePop(TStringList& Params);
  int32_t SetName(TStringList& Params);
  int32_t FlavorName(TStringList& Params);
  int32_t SUFlavorName(TStringList& Params);
  int32_t SetKind(TStringList& Params);
  int32_t SetType(TStringList& Params);
  int32_t SetHealth(TStringList& Params);
  int32_t SetCohesion(TStringList& Params);
  int32_t SetLevel(TStringList& Params);
  int32_t NumCreate(TStringList& Params);
  int32_t Entranch(TStringList& Params);
  int32_t InCS(TStringList& Params);
  int32_t FixType(TStringList& Params);
  int32_t SetCommit(TStringList& Params);
  int32_t GMEParam(TStringList& Params);
  int32_t Apply(TStringList& Params);
  int32_t ApplyCreateGroup();
  int32_t ApplyCreateUnit();
  int32_t ApplyCreateSubUnit();
  int32_t ApplyCreateStruc();
  // The UID of the next creation: the first reserved one, else a fresh game UID.
  int32_t TakeCreationUID();
  // The subcommand BlockCommit asks for after a unit of Group was made; errors reported.
  // Stop: an error that ends the unit's creation.
  int32_t RunUnitSubcommand(TGroup& Group, bool& Stop);
  int32_t ScenName(TStringList& Params);
  int32_t ScenDispName(TStringList& Params);
  int32_t CreateFaction(TStringList& Params);
  int32_t MapOffSets(TStringList& Params);
  int32_t MapBounds(TStringList& Params);
  int32_t ScenTurns(TStringList& Params);
  int32_t ScenStart(TStringList& Params);
  int32_t ScenEnd(TStringList& Params);
  int32_t ChgScenEnd(TStringList& Params);
  int32_t SetTurnsPerYear(TStringList& Params);  // the keyword TurnsPerYear
  int32_t Posture(TStringList& Params);
  int32_t FixedDate(TStringList& Params);
  int32_t MinDate(TStringList& Params);
  int32_t MaxDate(TStringList& Params);
  int32_t Probability(TStringList& Params);
  int32_t TurnIndex(TStringList& Params);
  int32_t CheckAILevel(TStringList& Params);
  int32_t CheckIsPlayer(TStringList& Params);
  int32_t EvalEvent(TStringList& Params);
  // The creation block's parameters besides BlockTag and BlockCustom.
  std::string BlockName = "_genName", BlockFlavorName, BlockSUFlavorNames, BlockGMEParam;
  int32_t BlockKind = 0, BlockType = -1, BlockCount = -1, BlockHealth = -1, BlockCohesion = -1,
          BlockLevel = 1, BlockEntrench = 0, BlockFixType = 0, BlockPosture = 0, BlockCommit = 0;
  bool BlockInCS = false;
  // ---- messages, pop-ups and occurrence commands; counting, unit, region and comparison
  // conditions (results: errors reported) ----
  int32_t GenMsg(TStringList& Params);
  int32_t GenTextMsg(TStringList& Params);
  int32_t GenMCEvent(TStringList& Params);
  int32_t PopUpText(TStringList& Params);
  int32_t PopUpAdvText(TStringList& Params);
  int32_t ChgEvtOccurs(TStringList& Params);
  int32_t SetEvtOccurs(TStringList& Params);
  int32_t CountCtrlAreas(TStringList& Params);
  int32_t CountVP(TStringList& Params);
  int32_t CountUnits(TStringList& Params);
  int32_t CountUnitDef(TStringList& Params);
  int32_t EvalUnqUnit(TStringList& Params);
  int32_t PickUnit(TStringList& Params);
  int32_t EvalRgnOwned(TStringList& Params);
  int32_t NotEnemy(TStringList& Params);
  int32_t EvalRgnVP(TStringList& Params);
  int32_t EvalRgnObj(TStringList& Params);
  int32_t EvalRgnStruc(TStringList& Params);
  int32_t EvalBlockade(TStringList& Params);
  int32_t EvalLoyalty(TStringList& Params);
  int32_t EvalControl(TStringList& Params);
  int32_t EvalMorale(TStringList& Params);
  int32_t EvalMoney(TStringList& Params);
  int32_t EvalBattles(TStringList& Params);
  int32_t EvalSubUnitCount(TStringList& Params);
  int32_t EvalEngagementPts(TStringList& Params);
  int32_t EvalResource(TStringList& Params);
  int32_t EvalConscript(TStringList& Params);
  int32_t EvalRgnWeather(TStringList& Params);
  int32_t EvalWSU(TStringList& Params);
  int32_t EvalVP(TStringList& Params);
  int32_t EvalForeignEntry(TStringList& Params);
  int32_t EvalTechKnown(TStringList& Params);
  // The condition's verdict for the report: "True" while the conditions still hold.
  const char* CondResult() const { return CondState == 2 ? "True" : "False"; }
  // ---- national character and behaviour: attributes, research, national regions, resource
  // sites, auto-raise, behaviour settings, computer player settings, leaders, taxes,
  // graphics and game rules (results: errors reported) ----
  int32_t SetFactionAttribute(TStringList& Params);
  int32_t SetTechDiscovery(TStringList& Params);
  int32_t AddNationalRegions(TStringList& Params);
  int32_t RemNationalRegions(TStringList& Params);
  int32_t AddClaimedRegions(TStringList& Params);
  int32_t RemClaimedRegions(TStringList& Params);
  int32_t ChgResSites(TStringList& Params);
  int32_t DiscoverResSites(TStringList& Params);
  int32_t Alliance(TStringList& Params);
  int32_t Remplacement(TStringList& Params);
  int32_t ChgAutoRaise(TStringList& Params);
  int32_t SetAutoRaise(TStringList& Params);
  int32_t AutoRaiseOn(TStringList& Params);
  int32_t SetTrsAssetsInfos(TStringList& Params);
  int32_t SetRevoltersInfos(TStringList& Params);
  int32_t SetUprisingInfos(TStringList& Params);
  int32_t SetScorchEarthInfos(TStringList& Params);
  int32_t SetNavalPool(TStringList& Params);
  int32_t SetBlockades(TStringList& Params);
  int32_t AddHarborNoBlock(TStringList& Params);
  int32_t AddHarborBlockaded(TStringList& Params);
  int32_t SetCapitals(TStringList& Params);
  int32_t SetMoraleLevels(TStringList& Params);
  int32_t ChgMoraleLevels(TStringList& Params);
  int32_t SetFacMaxEntrench(TStringList& Params);
  int32_t ChgFacRelationships(TStringList& Params);
  int32_t SetFacRelationships(TStringList& Params);
  int32_t ChangeForeignEntry(TStringList& Params);
  int32_t AISetPoolRatio(TStringList& Params);
  int32_t SetUnitPoolInfos(TStringList& Params);
  int32_t AIChgAggro(TStringList& Params);
  int32_t AIChgLocalInterest(TStringList& Params);
  int32_t AISetLandBuild(TStringList& Params);
  int32_t AISetNavBuild(TStringList& Params);
  int32_t SetCombiUnits(TStringList& Params);
  int32_t SetFormedCmdMax(TStringList& Params);
  int32_t MakeTechKnown(TStringList& Params);
  int32_t AddRulerToFac(TStringList& Params);
  int32_t ChangeLeadersPool(TStringList& Params);
  int32_t AddProvLeaders(TStringList& Params);
  int32_t RemProvLeaders(TStringList& Params);
  int32_t SetAllFacTaxes(TStringList& Params);
  int32_t SetTaxes(TStringList& Params);
  int32_t AddDynGraphic(TStringList& Params);
  int32_t RemDynGraphic(TStringList& Params);
  int32_t ChgFactionTag(TStringList& Params);
  int32_t ChgGameRules(TStringList& Params);
  int32_t MsgNeedRegion(TStringList& Params);
  // An item's effects, its script run when Run: an item set by an item's script nests a run
  // in the one under way; past MaxItemRunDepth the script is not run and one error counts.
  int32_t ApplyItemEffects(TResearchItem& Item, bool Run, const std::string& Command);
  int32_t ChangeRegionList(TStringList& Params, const char* Cmd, bool Claimed, bool Add);
  int32_t SetRegionPairs(TStringList& Params, int32_t Member);
  int32_t ChangeMoraleLevels(TStringList& Params, bool Add);
  int32_t ChangeRelationships(TStringList& Params, bool Add);
  int32_t AIPairs(TStringList& Params, int32_t Member);
  int32_t AISetBuild(TStringList& Params, bool Naval);
  int32_t ChangeProvLeaders(TStringList& Params, bool Add);
  int32_t ChangeTaxes(TStringList& Params, bool All);
  int32_t SetLimitsText(TStringList& Params, bool Combi);
  // ---- game actors, garrisons and knowledge (ChgOption, EvalReplacement, AddGarrison,
  // ClearGarrisons, ChgOneTurnMod, SetUnknownRegions, SetKnownRegions, SetRegionsAllKnown);
  // selection and actor conditions (EvalRegionSel .. EvalSubUnitSel, ActorEnabled,
  // ActorDisabled, ActorUnderUse, CheckOption); faction modifiers, prisoners, supply
  // modifiers and sub-unit count (FacModifierExists, AddFacModifiers, RemFacModifiers,
  // ChgPrisoners, SetSupplyMod, SubUnitCount); treaties (EvalDIAttribute, AddDIToAllFac);
  // victory terms and scenario texts (SetWinLevel .. ScenFavored). Results: errors reported.
  int32_t ChgOption(TStringList& Params);
  int32_t EvalReplacement(TStringList& Params);
  int32_t AddGarrison(TStringList& Params);
  int32_t ClearGarrisons(TStringList& Params);
  int32_t ChgOneTurnMod(TStringList& Params);
  int32_t SetUnknownRegions(TStringList& Params);
  int32_t SetKnownRegions(TStringList& Params);
  int32_t SetRegionsAllKnown(TStringList& Params);
  int32_t EvalRegionSel(TStringList& Params);
  int32_t EvalFactionSel(TStringList& Params);
  int32_t EvalGroupSel(TStringList& Params);
  int32_t EvalUnitSel(TStringList& Params);
  int32_t EvalSubUnitSel(TStringList& Params);
  int32_t ActorEnabled(TStringList& Params);
  int32_t ActorDisabled(TStringList& Params);
  int32_t ActorUnderUse(TStringList& Params);
  int32_t CheckOption(TStringList& Params);
  int32_t FacModifierExists(TStringList& Params);
  int32_t AddFacModifiers(TStringList& Params);
  int32_t RemFacModifiers(TStringList& Params);
  int32_t ChgPrisoners(TStringList& Params);
  int32_t SetSupplyMod(TStringList& Params);
  int32_t SubUnitCount(TStringList& Params);
  int32_t EvalDIAttribute(TStringList& Params);
  int32_t AddDIToAllFac(TStringList& Params);
  int32_t SetWinLevel(TStringList& Params);
  int32_t ChangeVPCount(TStringList& Params);
  int32_t RulSuddenDeath(TStringList& Params);
  int32_t RulPettyWar(TStringList& Params);
  int32_t SetFacPassive(TStringList& Params);
  int32_t SetFacUnselect(TStringList& Params);
  int32_t IsTutorial(TStringList& Params);
  int32_t LoyaltyRule(TStringList& Params);
  int32_t Objectives(TStringList& Params);
  int32_t ChgObjective(TStringList& Params);
  int32_t WinParams(TStringList& Params);
  int32_t WinParamsVP(TStringList& Params);
  int32_t LoseParams(TStringList& Params);
  int32_t LoseParamsVP(TStringList& Params);
  int32_t ScenVictoryCond(TStringList& Params);
  int32_t ScenText(TStringList& Params);
  int32_t Side1(TStringList& Params);
  int32_t Side2(TStringList& Params);
  int32_t ScenBackGround1(TStringList& Params);
  int32_t ScenBackGround2(TStringList& Params);
  int32_t ScenDuration(TStringList& Params);
  int32_t ScenFavored(TStringList& Params);
  // The scenario's duration in words (ScenDuration): kept for the game's life, never written.
  std::string DurationText;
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
  // The regions ChangeUnitType and ChangeStrucType convert in: "REG" the selected region,
  // "AREA <uid>" the faction's views of that area's regions, neither every view it has.
  // The scope is read first; the regions are listed once the command's checks have passed.
  struct TRegionScope {
    enum { All, Region, Area } Kind = All;
    int32_t AreaUID = 0;
  };
  TRegionScope ReadRegionScope(const TStringList& Params);
  std::vector<TRegion*> ScopeRegions(const TRegionScope& Scope, TFaction& F) const;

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
  // The same by each faction's definition in turn, Tag trimmed already.
  TFaction* FindFactionByTagOfEach(const std::string& Tag) const;

  // ---- fields ----
  TGameSim* Owner = nullptr;
  TRefillList Script;
  TScriptReport Report;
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
  // The host's placement words as last read (it asks with the same words purchase after
  // purchase), and the area pick's candidate lists, kept to be filled again.
  std::string FPlacementText;
  TAreaPickWords FPlacementWords;
  bool FPlacementRead = false;
  std::vector<TAreaCandidate> FPickCandidates, FPickSaved;
  // Report lines at the last save on an error line (the saves grow apart as it grows).
  int32_t FSavedLines = 0;
  // The run under way makes no report (ReportWanted).
  bool FReportOff = false;
  // "Line <CurLine>: " in a text reserved for Extra more characters.
  std::string ReportLineStart(size_t Extra);
  // Adds a line made by ReportLineStart, saving the report when it holds "=>".
  void KeepReportLine(std::string&& Text);
  // After a line was added: saves the report when the line was a fault ("=>").
  void ReportLineAdded(bool Fault);
  // The key of the line being run, for the report of an exception.
  std::string FCurKey;
  // Condition runs: the events already read (file path and event name to their lines). Any
  // run: whether it ran a command that may change what the refresh reads, and one that
  // changed values of the current faction that only its sums read.
  bool FConditionRun = false;
  // An item's run (of an engine made for it), condition or not.
  bool FItemRun = false;
  bool FWorldTouched = false;
  bool FSumsTouched = false;
  // Whether some faction holds a stack a script made (the refresh brings each up to date).
  bool AnyScriptGroup() const;
  // An event read by a condition run: its lines, and those lines with the tags of the last
  // run put in, kept with the tags and values and the steps their replacements took (a
  // listing runs the same event with the same values for every option of a pair).
  struct TReadEvent {
    std::vector<std::string> Lines;
    std::vector<std::string> Tags, Values, Tagged;
    int64_t TagSteps = -1;  // below 0 while no tagged lines are kept
    int64_t Budget = 0;     // the step budget the lines were read under
    // The tagged lines are trimmed and name no event or include file (of the extension
    // PlainExt) and no alias: the run's include and alias passes would leave them as they are.
    bool TaggedPlain = false;
    std::string PlainExt;
    // The file's path and bytes it was read from, and whether the reading logged nothing: an
    // engine leaves such events to the next one, which takes each as read once the file
    // gives the same path and bytes again (Confirmed), and reads it anew otherwise.
    std::string Path, Data;
    bool Quiet = false;
    bool Confirmed = true;
  };
  std::map<std::string, TReadEvent> FReadEvents;
  // The last condition's file and event names as given, and the event they found.
  std::string FLastFile, FLastEvent;
  TReadEvent* FLastRead = nullptr;
  // Set by an item's run for the Parse that follows it: the script's lines need neither
  // the include nor the alias pass.
  bool FScriptPlain = false;
  // ReplaceTag's line under construction.
  std::string FTagBuffer;
  // The storage of the last item run's report name, for the next one.
  std::string FReportNameRoom;
  void RunItemEvent(const std::string& FileName, const std::string& AEventName,
                    const std::vector<std::string>& TagList, const std::vector<std::string>& ValueList,
                    const std::string& ReportName, bool Condition);
  // LoadEventFromFile from the file's bytes, and its warning for a file that exists but
  // cannot be read.
  uint8_t LoadEventFromData(const std::string& AEventName, const std::string& FileName, const std::string& Data);
  static void UnreadEventFile(const std::string& FileName);
  // The steps of Parse.
  void SaveDump(const std::string& FileName) const;
  void ExpandIncludes();
  void ExpandScriptAliases();
  void RunLines(int32_t& Errors);
  void FrameAndSave(int32_t Errors, const std::string& ReportName);

  // A line as the run cuts it: its key, what kind of line it is, its parameters and the entry
  // of its key in each section of the dispatcher (nil where the section lacks it). A run cuts
  // a line again only when its text is not the text it was cut from: the same event runs for
  // every option of a listing, its includes, tags and aliases put in anew each time.
  using TLineHandler = int32_t (TScriptEngine::*)(TStringList& Params);
  struct TCutLine {
    std::string Text;  // the line it was cut from
    std::string Key;   // the key, or the line when it holds no "=", trimmed
    enum TKind : uint8_t { Blank, Command, Silent, Unknown } Kind = Blank;
    std::vector<std::string> Params;
    // Anywhere, in an event, in Conditions, after them, in Actions.
    std::array<const TLineHandler*, 5> Entries{};
    // What the key's command leaves for the refresh when run in an Actions block: nothing
    // for a condition or selection and the listing's answer.
    TRefreshNeed Need = rnWorld;
  };
  static void CutLine(const std::string& Line, TCutLine& Cut);
  // The line cut, as any engine cut that text before (kept by text across engines, so that
  // the engine a listing makes for each pair finds its events' lines cut), else cut now.
  static std::shared_ptr<const TCutLine> KeptCut(const std::string& Line);
  struct TKeptCuts;
  static TKeptCuts& KeptCuts();
  // Entries and Need of the key.
  static void ResolveKey(const std::string& Key, TCutLine& Cut);
  // Runs the command of the cut key for where the line stands; its error count, 0 when none ran.
  int32_t Dispatch(const TCutLine& Cut, TStringList& Params);
  // The commands' parameter lists, by depth of nested runs and by line (RunLines).
  std::vector<std::vector<std::unique_ptr<TRefillList>>> FParamLists;
  int32_t FRunLinesDepth = 0;
  // The run's lines as last cut, by line.
  std::vector<std::shared_ptr<const TCutLine>> FCutLines;
  // What an engine leaves to the next one made (its report's storage, its cut lines and its
  // parameter lists).
  struct TLeftRoom;
  static TLeftRoom& LeftRoom();
  static void ForgetLeftCutLines();
};

// The file of the script-report folder that a report name stands for: its last path part
// with every character other than letters, digits, blank, "_", "-" and "." made "_" (a
// leading "." too), at most 200 characters; '' for an empty name.
std::string ScriptReportPath(const std::string& ReportName);

// Whether a report line holds "[WARNING]" in any letter case (the framed report counts them).
bool ReportLineHoldsWarning(const std::string& Line);
