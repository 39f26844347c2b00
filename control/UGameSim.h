// The game simulation: the running game's world and what only the game holds beside it. It
// owns the factions and region commons (through its world base), the per-game definition
// lists, the economy module, the weather codes, the event states and the relation and treaty
// matrices; it empties a loaded game, recalculates what a load leaves to compute, and reads
// and writes the "{Gamesim}" game file (control/UGameFile.cpp). It answers the map's
// questions about the running game (terrain overrides, weather) and the economy's (factions,
// commerce ships).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/UGameCommands.h"
#include "control/UGameElt.h"
#include "control/UGameSimWindow.h"
#include "core/UGlobClasses.h"
#include "core/USymMatrix.h"
#include "database/UEcoModule.h"
#include "database/UEcoWorldLink.h"
#include "database/UMerchandise.h"
#include "database/UWorldLink.h"
#include "factions/UFaction.h"
#include "factions/UScriptLink.h"
#include "regions/URegionCommon.h"
#include "regions/UWorld.h"

class TEthnics;
class TReligions;
class TResearchDefs;
class TDiplomacyDefList;
class TRulerDefList;
class TFactionMods;
class TFacAttribDefs;
class TTreatyMatrix;
class TWeather;
class TEventStates;
class TStringList;
class TLineSpan;
class TTagLines;
class TTextWriter;
class TSubUnit;
class TModel;
class TGameEvent;

// The highest turn number a game file may hold: the host raises it once more at the end of
// the turn.
constexpr int32_t MaxGameTurn = 2147483646;

// Kinds of game file (DataType).
constexpr int32_t dtScenario = 0;
constexpr int32_t dtHostFile = 1;
constexpr int32_t dtTurnFile = 2;

// What the file picker shows of a game file without loading it.
struct TScenInfos {
  std::string DisplayName, Description, Side1, Side2, Favored, Leader1, Leader2;
  int32_t Turn = 0, TurnsLeft = 0, FirstTurn = 0;
  std::string TurnDate, LastTurnDate;
};

// The header values of the loaded game (lines 3 to 22 of the game file) and where it came
// from. Kept apart so that a failed load can put the previous ones back whole.
struct TGameHeader {
  int32_t DataType = dtScenario;  // kind of the loaded file
  std::string GameFileName;       // full path of the loaded game file
  int32_t MaxTurn = 0, StartTurn = 0, Seed = 0, TurnsPerYear = 12;
  std::string ScenarioName, ScenDisplayName, ScenText, Side1, Side2, ScenFavored, ScenBGround1,
      ScenBGround2, FileVersion, ReservedHeaderText;
  std::array<int32_t, 4> MapLimits{};  // X1, Y1, X2, Y2 of the playable map
  bool MapUnlimited = true;
};

class TGameSim : public TWorld, public TGameHeader, public TEcoWorld, public TWorldServices {
public:
  // Creates the members in the game's order: merchandises (of MerchFolder), weather codes,
  // event states, ethnic groups, religions, research, diplomatic options, rulers, faction
  // modifiers, faction attributes, the treaty matrix, the region commons of the global map and
  // the economy module. The models and unit definitions it reads are the module's, loaded
  // just before it (LoadGameWorldDefinitions). A definition list whose folder global is empty
  // stays empty.
  explicit TGameSim(const std::string& MerchFolder);
  TGameSim();
  ~TGameSim() override;
  TGameSim(const TGameSim&) = delete;
  TGameSim& operator=(const TGameSim&) = delete;

  // ---- definitions of the game ----
  std::unique_ptr<TMerchandises> Merchandises;
  std::unique_ptr<TEthnics> Ethnics;
  std::unique_ptr<TReligions> Religions;
  std::unique_ptr<TResearchDefs> ResearchDefs;
  std::unique_ptr<TDiplomacyDefList> DiplomacyDefs;
  std::unique_ptr<TRulerDefList> RulerDefs;
  std::unique_ptr<TFactionMods> FactionMods;
  std::unique_ptr<TFacAttribDefs> FacAttribDefs;
  std::unique_ptr<TAgendaDefs> AgendaDefs;  // the computer player's goal kinds

  // ---- the loaded game beside the world base (which holds the factions, region commons,
  // relations and the current faction) ----
  std::unique_ptr<TWeather> Weather;
  std::unique_ptr<TEventStates> EventStates;
  std::unique_ptr<TTreatyMatrix> Treaties;
  std::unique_ptr<TEcoModule> EcoModule;
  // The game's script engine (nil while the program installed no maker): it runs the
  // scenario's set-up and event scripts.
  std::unique_ptr<TScriptRunner> ScriptEngine;
  bool IsLoaded = false;
  bool IsLoading = false;
  bool OnlineGame = false;
  TIntList PlayableRegions;
  TIntList ExportedRegions;

  // ---- life of a game ----
  // Empties the loaded game: the next game UID is 1,000,001 again, no faction, no current
  // faction, region commons without views, not loaded.
  void Flush();
  // Resets the state of the windows; the world is left untouched.
  void ResetVariables();
  // Recalculations after a file was read; marks the game loaded and reseeds the generator
  // with Seed (Turn when Seed is 0 or less).
  void FinalizeLoading();
  // Bit 16 or 4: every region common rebuilt from the factions' views.
  void CalcRegionCommons(uint8_t Flags);
  // The current faction's production, structure production and region stocks summed anew, as
  // the commons' rebuild ends; nothing without a current faction.
  void CalcCurrentFactionSums();
  // A new faction of the definition with that tag (case-sensitive), added to the game and,
  // while "rulDiplomacyMode" > 0, to the relation and treaty matrices; false for no tag.
  bool AddFactionByTag(const std::string& Tag);
  // The image set and offset of a zoom in per cent.
  static void GetZoomImageSet(int32_t Zoom, std::string& Suffix, int32_t& Offset);

  // ---- the game file (control/UGameFile.cpp) ----
  // Clears List and writes the whole file: a host file or scenario with Faction nil, else
  // that faction's turn file.
  bool Serialize(TStringList& List, TFaction* Faction);
  // The same text written into W; when it fails, what W holds is dropped.
  bool Serialize(TTextWriter& W, TFaction* Faction);
  // Reads a whole file (unzipped already). The file is read into a fresh world that replaces
  // the loaded one only when the whole file was read; otherwise the loaded game, its rules
  // and the UID counters stay as they were. Blank lines around the file are dropped from List.
  bool UnSerialize(TStringList& List);
  // The same on lines kept elsewhere (the file's bytes), which stay untouched.
  bool UnSerialize(TLineSpan List);
  std::string SerializeGameRules() const;
  void UnSerializeGameRules(const std::string& Line);
  // Writes the game to FileName (zipped while "UseZip" is on and "EditorMode" off), beside
  // the old file and then renamed over it. Faction as for Serialize.
  bool SaveToFile(const std::string& FileName, TFaction* Faction);
  // Reads FileName (zipped or not) with UnSerialize; sets GameFileName on success.
  bool LoadFromFile(const std::string& FileName);
  // The picker's header of a file; leaves the loaded game alone.
  void ReadGameFileInfos(const std::string& FileName, TScenInfos& Infos) const;
  static bool IsValidGameFile(const std::string& FileName);
  static bool IsAiFile(const std::string& FileName);
  // The integer of line 1; MinInt when it is none.
  static int32_t GetFileFactionUID(const TStringList& List);

  // Header line 23 of the game file: always written; read only while "rulCommerceMode" is 2.
  std::string PriceListLine() const;
  void ReadPriceListLine(const std::string& S);

  // ---- TEcoWorld ----
  // Also the world model's merchandises; its economy module below.
  TMerchandises* GetMerchandises() const override { return Merchandises.get(); }
  TEcoModule* GetEcoModule() const override { return EcoModule.get(); }
  // ---- factions: the definitions their national values read, and the last turn ----
  TFactionMods* GetFactionMods() const override { return FactionMods.get(); }
  TFacAttribDefs* GetFacAttribDefs() const override { return FacAttribDefs.get(); }
  TRulerDefList* GetRulerDefs() const override { return RulerDefs.get(); }
  TResearchDefs* GetResearchDefs() const override { return ResearchDefs.get(); }
  TAgendaDefs* GetAgendaDefs() const override { return AgendaDefs.get(); }
  int32_t GetLastTurn() const override { return MaxTurn; }
  int32_t GetStartTurn() const override { return StartTurn; }
  int32_t GetTurnsPerYear() const override { return TurnsPerYear; }
  TDiplomacyDefList* GetDiplomacyDefs() const override { return DiplomacyDefs.get(); }
  TTreatyMatrix* GetTreaties() const override { return Treaties.get(); }
  // ---- battle services: the event states the factions' attack rules read ----
  bool GetEventState(const std::string& Name, int32_t& Current, int32_t& Maximum) override;
  void SetEventStateMaximum(const std::string& Name, int32_t Maximum) override;
  void AddEventState(const std::string& Name, int32_t Current, int32_t Maximum) override;
  // ---- end of battle services ----
  int32_t FactionCount() const override { return Factions->Count(); }
  TFaction* GetFaction(int32_t Index) const override { return Factions->Get(Index); }
  TFaction* GetFactionByUID(int32_t UID, bool Report) const override {
    return Factions->GetFactionByUID(UID, Report);
  }
  int32_t GetFactionUID(const TFaction* F) const override { return F ? F->UID : -1; }
  int32_t GetFactionKind(const TFaction* F) const override { return F ? F->GetFactionKind() : 0; }
  TMerchandises* GetFactionMerchandises(const TFaction* F) const override;
  void GetSoldResList(TFaction* F, TEcoResourceRefs& List, int32_t AreaUID, bool Trim, bool Clear,
                      bool Extra) override;
  bool HoldsTradeArea(const TFaction* F, const TArea* Area) const override {
    return F && F->HoldsTradeArea(Area);
  }
  void GetCommerceShipFactions(int32_t RegionUID, TFactionRefs& List, bool Clear) override;
  int32_t GetCommerceShipsNb(TFaction* F, int32_t RegionUID) override;

  // ---- scenario creation in the editor (control/UGameSimScript.cpp) ----
  // With "EditorMode" on, once per program run: runs "Script.ini", or each ".ini" script
  // that "scriptbatch.ini" lists, from the module's Scripts folder; a script without error
  // leaves its scenario loaded, and a batch saves each one. True when a scenario was built.
  bool CheckScript();
  bool ScriptChecked = false;
  bool ScenarioCreated = false;

  // ---- the player's commands (control/UGameCommands.cpp) ----
  // The window and the turn host, not owned; nil while there is none (no window in
  // background hosting, no host in a game built by hand).
  TFrontEndLink* FrontEnd = nullptr;
  TTurnHostLink* TurnHost = nullptr;
  uint8_t MouseButton = 0;          // of the current click: 0 left, 1 right
  int32_t PickedFileUID = INT32_MIN;  // the picker's chosen entry or faction; MinInt none
  std::vector<int32_t> FileEntryUIDs;      // the file picker's entries: their system UIDs
  std::vector<std::string> FileEntryNames;  // and their full file names
  std::string PickerMode, PickerParam;      // the picker's mode and its parameter
  std::string GameName;                     // typed for a new game
  bool GameInProgress = false;
  bool EndTurnConfirmed = false;
  bool ShowAIFiles = false;
  bool MapRedraw = false, FileListRefresh = false;
  int32_t BattlePauseIndex = -1;  // the next message to watch for a battle pause; -1 none
  int32_t LastDispatchedUID = -1;
  // The faction whose turn file is loaded: the orders save writes its record, whatever the
  // editor selects since.
  int32_t TurnFactionUID = -1;
  // The first faction whose orders file the end of the turn waited for; -1 none.
  int32_t WaitingForOrdersOf = -1;
  // The selection of the map: a group and units of it.
  TGroup* SelectedGroup = nullptr;
  std::vector<TUnit*> SelectedUnits;
  // Milliseconds before the one retry of a failed orders save.
  int32_t SaveRetryDelayMs = 1000;

  void DispatchEvent(int32_t UID);
  void OnMultiSelect(int32_t UnitUID);
  void NewGame();
  void OnNewGame_FilePicked();
  void OnNewGame_FactionPicked();
  void LoadGame();
  // FileName empty: the picked entry. False when no game was loaded.
  bool OnLoadGame_FilePicked(const std::string& FileName);
  void OpenReplayPicker();
  // False when nothing was saved.
  bool SaveGame(bool AskName);
  void ContinueGame();
  void QuitGame();
  void SwitchMilitary();
  void SwitchEconomy();
  void SwitchDiplomacy();
  TEndTurnResult EndTurn();
  void EndTurnOnline();
  // The game-folder file names of the loaded game: its host file, and a faction's orders file.
  std::string HostFileOfGame() const;
  std::string OrdersFileOf(const TFaction& F) const;

  // ---- the map's selection, counters, drag and drop, the stack panel's orders, unit
  // combination and the region-click orders (control/UGameSimSelection.cpp,
  // UGameSimDragDrop.cpp, UGameSimPanel.cpp, UGameSimCombine.cpp, UGameSimRegionOrders.cpp) ----
  // The map view and its panels; nil headless.
  TMapViewLink* MapView = nullptr;
  TUnit* CurUnit = nullptr;
  TStructure* SelStructure = nullptr;
  TRegion* SelRegion = nullptr;
  TSubUnit* SelSubUnit = nullptr;
  int32_t SubUnitCycle = -1, DragUID = -1, OpenWindowUID = -1, HoverUID = -1, PressedUID = -1;
  int32_t LastSelectedUID = -1, MouseRegionUID = -1, CursorMapX = 0, CursorMapY = 0;
  int32_t SelMessageIndex = -1, MapViewX = 0, MapViewY = 0;
  // The status line: its text and the tick at which its own duration ends.
  std::string StatusText;
  int64_t StatusEndTick = 0;
  static constexpr int64_t StatusGrace = 2000;
  static constexpr int32_t GridSize = 10;
  // Counter sizes in map pixels, land and naval (set by the presentation).
  int32_t LandCounterW = 0, LandCounterH = 0, NavalCounterW = 0, NavalCounterH = 0;
  // -1 none, -999 waiting for the map click, else the clicked region; kind 0 none,
  // 1 strategic redeployment, 2 distant unload.
  int32_t RegionOrderTarget = -1;
  uint8_t RegionOrderKind = 0;
  // Blocks of system UIDs of the panels these commands answer.
  std::vector<int32_t> StackRowUIDs, MessageRowUIDs, BuildItemUIDs, StrucActivateUIDs,
      StrucUpgrade1UIDs, StrucUpgrade2UIDs, PostureBtnUIDs, ROEBtnUIDs, SpecOrderBtnUIDs;
  // The message list's entries shown in MessageRowUIDs' rows, and the build panel's items
  // (structure definition UIDs of the templates, unit definition UIDs of the raise list).
  std::vector<int32_t> ShownMessageIndexes, BuildStrucDefs, BuildUnitDefs;
  bool DropInProgress = false;

  void ShowMessage(const std::string& Text, int64_t DurationMs);
  // A localized text (Key), its placeholders filled with Values, on the status line.
  void ShowStatusKey(const std::string& Key, int64_t DurationMs,
                     const std::vector<std::string>& Values = {});
  // Whether the status text is still shown at that tick; ClearStatus drops it once it is not.
  bool IsStatusShown(int64_t Tick) const;
  void ClearStatus(int64_t Tick);
  // The faction whose game file is loaded: an override of the selection (editor, all-AI)
  // never makes another faction the player's for good.
  void RestoreTurnFaction();
  // Reserves the blocks of system UIDs above (once).
  void BindSelectionSysUIDs();

  bool CanSelectGameElt(const TGameElt& Elt);
  int32_t SelectGameElt(const TGameElt& Elt);
  // The press of the front end: the guard, the selection, the switch to the military state;
  // the UID a drag may carry, -1 none.
  int32_t PressGameElt(const TGameElt& Elt);
  void UnSelectGameElt();
  void UnSelectStructure() { SelStructure = nullptr; }
  TGroup* GetSelGroup() const { return SelectedGroup; }
  void SetSelGroup(TGroup* Group);
  TStructure* GetSelStructure() const { return SelStructure; }
  void SetSelStructure(TStructure* S) { if (SelStructure != S) SelStructure = S; }
  TRegion* GetSelRegion() const { return SelRegion; }
  void SetSelRegion(TRegion* R) { if (SelRegion != R) SelRegion = R; }
  void SelectSingleUnit(TUnit* Unit);
  int32_t GetSelUnitCount() const { return static_cast<int32_t>(SelectedUnits.size()); }
  TUnit* GetSelUnits(int32_t Index) const;
  int32_t IndexOfSelUnit(const TUnit* Unit) const;
  void SetDragUID(int32_t UID) { DragUID = UID; }
  void SetOpenWindow(int32_t UID);

  TGroup* GetGroupFromGME(const TGameElt& Elt) const;
  TUnit* GetUnitFromGME(const TGameElt& Elt) const;
  TSubUnit* GetSubUnitFromGME(const TGameElt& Elt) const;
  const TModel* GetModelFromGME(const TGameElt& Elt) const;
  TStructure* GetStrucFromGME(const TGameElt& Elt) const;

  int32_t GetSlotIndex(TFaction* Faction, TRegion* Region, int32_t Kind, int32_t MapMode) const;
  // With a map view, the faction's display slot of the region for that kind of counter;
  // without one (headless) the region's centre, so that hosting writes the same files.
  void GetCoo(int32_t FactionUID, int32_t RegionUID, int32_t& X, int32_t& Y, int32_t Kind) override;
  static void SnapToGrid(int32_t& X, int32_t& Y);
  static int32_t GetGridDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  bool IsRegionInView(int32_t RegionUID, int32_t ViewX1, int32_t ViewY1, int32_t ViewX2, int32_t ViewY2) const;
  bool IsExportedRegion(int32_t RegionUID) const { return ExportedRegions.Contains(RegionUID, false); }
  bool HasSlotForKind(int32_t MapMode, int32_t Kind) const;
  TStructure* GetExportedStructureByUID(int32_t UID) const;
  static int32_t IndexOfSysUID(const std::vector<int32_t>& Block, int32_t UID);
  int32_t GetFileIndexByUID(int32_t UID) const { return IndexOfSysUID(FileEntryUIDs, UID); }

  bool CanDragGameElt(const TGameElt& Elt) const;
  bool DropGameObject(const TGameElt& Dragged, const TGameElt& Target);
  bool UnifiedDrop(const TGameElt& Dragged, const TGameElt& Target);
  bool DropStructure(const TGameElt& Dragged, const TGameElt& Target);
  bool DropUnit(const TGameElt& Dragged, const TGameElt& Target);

  void OnPostureClick(int32_t Position);
  void OnROEClick(int32_t Position);
  void OnSpecOrderClick(int32_t ButtonUID);
  void SelectPrevGroup();
  void SelectNextGroup();
  void ToggleSentry();

  bool CanCombineSelUnits();
  void CombineSelUnits();
  bool CanSplitSelUnit();
  void SplitSelUnit();
  void GetCombineHint(std::string& Text);

  void OnFinalizeStratRedeployOrder();
  void OnRollBackStratRedeployOrder();
  void OnFinalizeDistantUnloadOrder();
  void ReembarkLandGroup(TGroup* Land, TGroup* Fleet);
  // The map click while a region-click order waits: Region becomes the target and the order
  // is finished.
  void ExportRegionFirstClick(int32_t Region);
  // ---- end of the map's selection and orders ----

  // ---- TWorldServices ----
  const std::vector<int32_t>& TerrainOverrides(int32_t RegionUID) const override;
  // The weather model's code; fair for a region outside the map.
  int32_t GetWeather(int32_t RegionUID) const override;

  // ---- map services (control/UGameSimMap.cpp) ----
  // 0 <= X <= "sysGameSimWidth" and 0 <= Y <= "sysGameSimHeight".
  static bool IsInsideMap(int32_t X, int32_t Y);
  // True when fog of war hides the region from the current faction: never while "FoWActivated"
  // is off or "EditorMode" on, always without a current faction; otherwise the region common's
  // fog state, computed once from the faction's detection there.
  bool IsRegionFogged(int32_t RegionUID);

  // ---- window and panel commands, option toggles, game folder commands, ledger requests
  // and region-file edits (control/UGameSimWindow.cpp, UGameSimOptions.cpp,
  // UGameSimFolders.cpp, UGameSimLedger.cpp, UGameSimRegionEdit.cpp) ----
  // The window's front ends and dialogs (control/UGameSimWindow.h); not owned, nil without.
  TWindowLink* Window = nullptr;
  // Window state beside the selection's (the map's clicks set that too).
  TModel* SelModel = nullptr;
  bool ModelDetailOpen = false;
  // Blocks of system UIDs of the panels' buttons, filled when the window binds them.
  std::vector<int32_t> OptionBtnUIDs, EconFilterBtnUIDs, RecruitFilterBtnUIDs, RecruitTabBtnUIDs,
      ReplayCtrlUIDs, CycleBtnUIDs, ChoiceBtnUIDs, ReplActorBtnUIDs, Actor5101BtnUIDs, Actor5102BtnUIDs,
      HistOptionBtnUIDs;
  std::array<std::string, 100> HistOptionNames;
  int32_t OptionTab = 0;
  int32_t MapFilter = 0, EconFilter = 0, RecruitFilter = 0, RecruitTab = 0;
  bool RecruitTabChanged = false;
  TGameEvent* CurrentEvent = nullptr;
  int32_t ReplayDay = -1, ReplayPlayMode = 0;
  int32_t LedgerPage = 0;
  std::array<int32_t, 4> CycleValues{}, CycleCounts{};
  // Module switches of the presentation: the commercial view, the 3D map and the
  // redeployment rule (on in this build).
  bool HasCommercialView = true, Has3DButton = true, HasRedeployButton = true;

  int32_t GetBtnState(int32_t ButtonUID);
  void ScrollPanel(int32_t FrontEndUID, int32_t Delta);
  void CancelAction(int32_t ButtonUID);
  void ToMainMenu();
  void ShowSubUnitDetail(TSubUnit* SubUnit);
  void ShowModelDetail(TModel* Model);
  void OnEconFilterClick(int32_t UID);
  void OnRecruitFilterClick(int32_t UID);
  void OnRecruitTabClick(int32_t UID);
  void OnMiniMapClick();
  void OnFilterClick(const std::string& Keyword);
  void OpenGeneralOptions();
  void OpenLedger(const std::string& Keyword);
  void StepLedgerPage(int32_t Delta);
  void OpenStringEdit();
  void ShowCredits();
  void ShowProgress();
  // False when nothing was opened: the option is off, or the address is no https address.
  bool OpenPatchPage();
  void OnReplayControl(int32_t Position);
  void OnYesNoDialogValidate();
  // 1 for a message that opens a window (display mode 2), else 0.
  static int32_t GetMessageColor(const TGameEvent& Message);
  void OpenEventPopup(TGameEvent* Message);
  bool IsProductionTurn() const;
  // 4 when the game is over (the last turn passed, or a faction won or lost), else 0.
  int32_t IsGameOver() const;
  // Options window.
  void OnOptionClick(int32_t ButtonUID);
  void OnChangeOptionTab(const std::string& Keyword);
  // Game folders of the file picker. Each answers whether it changed anything.
  bool DeleteGameFolder(int32_t EntryIndex);
  bool RestorePreviousTurn(int32_t EntryIndex);
  bool CopyOrRenameGame(int32_t EntryIndex);
  // Ledger and multiple-choice answers.
  bool IsActorButtonUID(int32_t UID) const;
  void OnActorRequestClick(int32_t UID);
  void OnCycleChoiceClick(int32_t UID);
  void OnMultiChoiceAnswer(int32_t UID);
  void SetLedgerPage(int32_t Page);
  void ResetCycleChoices();
  // Region-file edits of the editor on the region under the mouse.
  void MoveRegionCoo(int32_t Index, int32_t Key);
  void MoveRegionDoodad(int32_t Index, int32_t Key);
  void SetRegionSprFacing(int32_t Value);
  // The dispatcher's cases for the blocks of these panels' buttons; true when the UID was one.
  bool DispatchWindowBlocks(int32_t UID);
  // The string-edit dialog validated: the game-folder command or name it was opened for.
  void OnStringEditValidate();

private:
  struct TLoadState;
  std::vector<int32_t> FNoOverrides;

  void DefaultMapLimits();
  void CheckAreas() const;
  // The lines of a game being read and the records cut out of them: a list's lines, or a
  // file's text whose records are cut into lines only as each is read (control/UGameFile.cpp).
  class TGameLines;
  // UnSerialize on Lines: the checks, then ReadGame on the fresh world.
  bool UnSerializeLines(TGameLines& Lines);
  bool ReadGame(TGameLines& Lines, int32_t& Step);
  void TakeAside(TLoadState& Old);
  void PutBack(TLoadState& Old);
  void SerializeHeader(TTextWriter& W, const TFaction* Faction) const;
  // The nested records, by their owners' writers and readers.
  bool SerializeFactionRecord(TFaction& F, TTextWriter& W);
  bool SerializeRegionRecord(TRegionCmn& R, TTextWriter& W);
  bool ReadFactionRecord(TLineSpan Lines, const TTagLines* Tags);
  bool ReadRegionRecord(TLineSpan Lines);
};

// Supply modifiers of the whole game in per cent (header line 22), 100 each by default.
extern int32_t GlobSupplyModProd;
extern int32_t GlobSupplyModCons;

// The one game simulation; nil while no game exists (at start-up, in the main menu).
extern std::unique_ptr<TGameSim> GameSim;

// Builds the game simulation and points the world's, the map's and the economy's links at it.
// Its freeing is a program-end step that runs before the module data's (it stands on the
// definitions).
TGameSim* CreateGameSim();
constexpr int32_t GameSimEndLevel = 6;
// Frees it and clears the links.
void FreeGameSim();
