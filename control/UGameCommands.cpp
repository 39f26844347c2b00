// The player's commands: the dispatcher of clicks and button keywords, new game, load, save,
// continue and quit, the view switches, the multi-selection of units and the end of the turn
// up to the start of hosting.
#include "control/UGameCommands.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "control/UGameFile.h"
#include "control/UGameSim.h"
#include "core/UApplication.h"
#include "core/UGlobProc.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/UQorZip.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "factions/UPlayerPassword.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "platform/UFileSystem.h"
#include "platform/UStringList.h"

namespace {

// The writing turn of a faction record: line 16 of an orders file.
constexpr int32_t OrdersTurnLine = 16;

std::string FolderOf(const std::string& FileName) {
  const size_t At = FileName.find_last_of("\\/");
  return At == std::string::npos ? std::string() : FileName.substr(0, At);
}

std::string NameOf(const std::string& FileName) {
  const size_t At = FileName.find_last_of("\\/");
  return At == std::string::npos ? FileName : FileName.substr(At + 1);
}

// The game's name: the file name without folder, extension and "~" with the faction's
// identifier.
std::string GameBaseOf(const std::string& FileName) {
  std::string N = NameOf(FileName);
  const size_t Dot = N.rfind('.');
  if (Dot != std::string::npos && Dot > 0) N.resize(Dot);
  const size_t Tilde = N.rfind('~');
  return Tilde == std::string::npos ? N : N.substr(0, Tilde);
}

std::string WithExtension(const std::string& FileName, const std::string& Ext) {
  const size_t Sep = FileName.find_last_of("\\/");
  const size_t Dot = FileName.rfind('.');
  const std::string Stem = Dot == std::string::npos || (Sep != std::string::npos && Dot < Sep) ? FileName : FileName.substr(0, Dot);
  return Stem + "." + Ext;
}

void Pause(int32_t Ms) {
  if (Ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
}

}  // namespace

// Writes Key = Value into an option file of the Settings folder: the key's line replaced, or
// appended when there is none.
void WriteOptionLine(const std::string& File, const std::string& Key, const std::string& Value) {
  if (SettingsFolder.empty()) return;
  const std::string FileName = SettingsFolder + "\\" + File;
  TStringList L;
  if (Plat::FileExists(FileName)) L.LoadFromFile(FileName);
  std::string Line = Key;
  if (Line.size() < 17) Line.resize(17, ' ');
  Line += "= " + Value;
  bool Found = false;
  for (int32_t I = 0; I < L.Count() && !Found; ++I) {
    const std::string T = Trim(L[I]);
    const size_t Eq = T.find('=');
    if (Eq != std::string::npos && SameText(Trim(T.substr(0, Eq)), Key)) {
      L.SetStrings(I, Line);
      Found = true;
    }
  }
  if (!Found) L.Add(Line);
  if (!Plat::WriteFileReplacing(FileName, L.Text()))
    Log({"TGameSim.WriteOption", "The option file could not be written:", FileName}, sevWarning);
}

// ---- status and names ------------------------------------------------------------------------

namespace {

// A localized text on the status line; in background hosting on the main log.
void Status(TGameSim& G, const std::string& Key, int32_t Ms, const std::string& Value = std::string()) {
  std::string Text = LocalText(Key);
  if (Text.empty()) Text = Key;
  if (!Value.empty()) Text = FillPlaceholders(Text, {Value});
  if (G.FrontEnd) G.FrontEnd->ShowStatus(Text, Ms);
  else Log({"TGameSim", Text}, sevReport);
}

}  // namespace

std::string TGameSim::HostFileOfGame() const {
  const std::string Folder = FolderOf(GameFileName);
  return (Folder.empty() ? std::string() : Folder + "\\") + GameBaseOf(GameFileName) + "." + ExtHost;
}

std::string TGameSim::OrdersFileOf(const TFaction& F) const {
  const std::string Folder = FolderOf(GameFileName);
  return (Folder.empty() ? std::string() : Folder + "\\") + GameBaseOf(GameFileName) + "~" + F.GetFileID() + "." + ExtOrders;
}

// ---- the dispatcher -------------------------------------------------------------------------------

void TGameSim::DispatchEvent(int32_t UID) {
  struct TLast {
    TGameSim& G;
    int32_t UID;
    ~TLast() { G.LastDispatchedUID = UID; }
  } Last{*this, UID};
  const TButtonInfo* Button = FrontEnd ? FrontEnd->FetchButton(UID) : nullptr;
  // While a turn is resolved only the cancel and battle-log buttons work.
  if (TurnHost && TurnHost->IsHosting()) {
    if (!Button) return;
    if (Button->Action == "CancelAction") {
      FrontEnd->Cancel(UID);
      FrontEnd->PlaySound(Button->Sound);
    } else if (Button->Action == "ToBattleLog") {
      FrontEnd->ToState(stBattleLog);
      FrontEnd->PlaySound(Button->Sound);
    }
    return;
  }
  // (The panels' and windows' blocks of system UIDs come before the buttons with their own
  // handlers.)
  if (DispatchWindowBlocks(UID)) return;
  if (!Button || Button->State == 3 || Button->State == 4) return;
  FrontEnd->PlaySound(Button->Sound);
  const std::string& A = Button->Action;
  auto In = [&A](const char* Key) { return A.find(Key) != std::string::npos; };
  // The first chain: one keyword acts.
  if (A == "NewGame") NewGame();
  else if (A == "GeneralOptions") OpenGeneralOptions();
  else if (A == "LoadGame") LoadGame();
  else if (A == "SaveGame") SaveGame(FrontEnd->CtrlHeld());
  else if (A == "QuitGame") QuitGame();
  else if (A == "ContinueGame") ContinueGame();
  else if (A == "SwitchMilitary") SwitchMilitary();
  else if (A == "SwitchEconomy") SwitchEconomy();
  else if (A == "SwitchDiplomacy") SwitchDiplomacy();
  else if (A == "EndTurn") {
    if (OnlineGame) EndTurnOnline();
    else EndTurn();
  } else if (A == "ScrollLeft") ScrollPanel(Window ? Window->OwnerOf(UID) : -1, -1);
  else if (A == "ScrollRight") ScrollPanel(Window ? Window->OwnerOf(UID) : -1, 1);
  else if (A == "SeeAIFiles") {
    ShowAIFiles = !ShowAIFiles;
    FileEntryUIDs.clear();
    FileEntryNames.clear();
    WriteOptionLine("Display.opt", "SeeAIFiles", ShowAIFiles ? "1" : "0");
  } else if (A == "SeeTutoFiles") {
    SeeTutoFiles = !SeeTutoFiles;
    WriteOptionLine("Display.opt", "SeeTutoFiles", SeeTutoFiles ? "1" : "0");
  } else if (A == "SwitchMessages") {
    // Does nothing.
  } else if (A == "ToMainMenu") ToMainMenu();
  else if (In("ToLedger")) OpenLedger(A);
  else if (In("ToBuildMode")) FrontEnd->ToState(stMilitary);
  else if (A == "CancelAction") CancelAction(UID);
  // The second chain runs whatever the first did.
  if (A == "MiniMapClick" || A == "PolMiniMapClick") OnMiniMapClick();
  else if (In("ToFilter")) OnFilterClick(A);
  else if (A == "StringEditOpen") OpenStringEdit();
  else if (In("ChangeOptionTab")) OnChangeOptionTab(A);
  else if (A == "Credits") ShowCredits();
  else if (A == "Update") OpenPatchPage();
  else if (A == "Progress") ShowProgress();
  else if (A == "Replay") OpenReplayPicker();
  else if (A == "PrevPageLedger") StepLedgerPage(-1);
  else if (A == "NextPageLedger") StepLedgerPage(1);
  else if (A == "ToBattleLog") FrontEnd->ToState(stBattleLog);
}

void TGameSim::OnMultiSelect(int32_t UnitUID) {
  TUnit* U = CurrentFaction ? CurrentFaction->GetUnitByUID(UnitUID, true) : nullptr;
  if (!U) {
    Log({"TGameSim.OnMultiSelect", "UID", UnitUID, "is not a unit for faction",
         CurrentFaction ? CurrentFaction->GetName() : std::string()},
        sevError);
    return;
  }
  if (SelectedUnits.empty()) {
    Log({"TGameSim.OnMultiSelect", "Erroneous logic, there must be at least one unit selected when accessing this function"},
        sevError);
    return;
  }
  const auto It = std::find(SelectedUnits.begin(), SelectedUnits.end(), U);
  if (It == SelectedUnits.end()) SelectedUnits.push_back(U);
  else if (SelectedUnits.size() > 1) SelectedUnits.erase(It);
}

// ---- new game ---------------------------------------------------------------------------------------

namespace {

// The picked file-picker entry's file; empty after the report when there is none.
std::string PickedFile(const TGameSim& G, const char* Label) {
  if (G.PickedFileUID == MinInt) {
    Log({Label, "Erroneous logic, AfterModalResult called with no ModalResult set."}, sevCritical);
    return std::string();
  }
  for (size_t I = 0; I < G.FileEntryUIDs.size() && I < G.FileEntryNames.size(); ++I)
    if (G.FileEntryUIDs[I] == G.PickedFileUID) return G.FileEntryNames[I];
  Log({Label, "No file found."}, sevCritical);
  return std::string();
}

}  // namespace

void TGameSim::NewGame() {
  PickerMode = "NewGame";
  DataType = dtScenario;
  if (FrontEnd) FrontEnd->ToState(stFilePick);
}

void TGameSim::OnNewGame_FilePicked() {
  const char* const Label = "TGameSim.OnNewGame_FilePicked";
  try {
    const std::string File = PickedFile(*this, Label);
    if (File.empty()) return;
    GameInProgress = false;
    TStringList L;
    if (!LoadGameText(File, "{Gamesim}", L)) return;
    Log({Label, "Scenario file loaded, # of entries:", L.Count()}, sevReport);
    if (!UnSerialize(L)) return;
    DataType = dtScenario;
    GameFileName = File;
    PickerParam = File;
    if (Language == 4 || Language == 6) {
      if (FrontEnd) {
        FrontEnd->OutState(stFilePick);
        FrontEnd->ToState(stFactionPick);
      }
      return;
    }
    if (FrontEnd) {
      FrontEnd->OpenStringEdit(8, GameBaseOf(File));
      FrontEnd->OutState(stFilePick);
    }
  } catch (const std::exception& E) {
    Log({Label, "Exception caught:", E.what()}, sevCritical);
  }
}

void TGameSim::OnNewGame_FactionPicked() {
  const char* const Label = "TGameSim.OnNewGame_FactionPicked";
  try {
    if (PickedFileUID == MinInt) {
      Log({Label, "Erroneous logic, AfterModalResult called with no ModalResult set."}, sevCritical);
      return;
    }
    CurrentFaction = Factions->GetFactionByUID(PickedFileUID, false);
    for (int32_t I = 0; I < Factions->Count(); ++I) {
      TFaction* F = Factions->Get(I);
      F->AILevel = F == CurrentFaction ? 0 : DiffLevel;
    }
    if (CurrentFaction) CurrentFaction->IntLine[47] = 1;  // the host flag
    if (!EditorMode) {
      const std::string Scenario = PickerParam;
      PickerParam.clear();
      std::string Folder;
      if (TurnHost && CurrentFaction)
        TurnHost->StartNewGameFiles(Scenario, CurrentFaction->TextLine[tlGameKey], Folder);
      if (Folder.empty()) {
        Log({Label, "Unable to get save directory"}, sevCritical);
        return;
      }
      GameFileName = Folder + "\\" + GameBaseOf(Scenario) + "~" + CurrentFaction->GetFileID() + "." + ExtTurn;
      DataType = dtTurnFile;
      CurrentGameFolder = Folder + "\\";
      TurnFactionUID = CurrentFaction->UID;
    }
    LastPlayedGame = GameFileName;
    WriteOptionLine("General.opt", "LastPlayedGame", LastPlayedGame);
    if (FrontEnd) {
      FrontEnd->OutState(stFactionPick);
      if (!TexAtStart || MapUnlimited) {
        FrontEnd->OutState(stMainMenu);
        FrontEnd->ToState(stMilitary);
      } else {
        FrontEnd->ToState(stProgress);
      }
    }
    if (!TexAtStart || MapUnlimited) GameInProgress = true;
    if (CurrentFaction) {
      CurrentFaction->UpdateRelationLists();
      CurrentFaction->CalcTradeAreas();
      CurrentFaction->CalcMarketsDemand();
      CurrentFaction->CalcPopBuyAllMarkets();
      CurrentFaction->UpdateFreeStock();
    }
  } catch (const std::exception& E) {
    Log({Label, "Exception caught:", E.what()}, sevCritical);
  }
}

// ---- load --------------------------------------------------------------------------------------------

void TGameSim::LoadGame() {
  if (EditorMode) Status(*this, "strNotInEditMode", 1000);
  PickerMode = "LoadGame";
  DataType = dtTurnFile;
  if (FrontEnd) FrontEnd->ToState(stFilePick);
}

bool TGameSim::OnLoadGame_FilePicked(const std::string& FileName) {
  const char* const Label = "TGameSim.OnLoadGame_FilePicked";
  // However the load ends, the last played game is the game loaded now (or still the last).
  struct TLastPlayed {
    TGameSim& G;
    ~TLastPlayed() {
      LastPlayedGame = G.GameFileName;
      WriteOptionLine("General.opt", "LastPlayedGame", LastPlayedGame);
    }
  } LastPlayed{*this};
  try {
    const std::string File = FileName.empty() ? PickedFile(*this, Label) : FileName;
    if (File.empty()) return false;
    TStringList L;
    if (!LoadGameText(File, "{Gamesim}", L)) return false;
    Log({File, " :Turn file loaded, # of entries:", L.Count()}, sevReport);
    if (!UnSerialize(L)) return false;
    // The player's password, against its stored hash, whether the file was zipped or not.
    if (CurrentFaction && !CurrentFaction->TextLine[tlPassword].empty() &&
        !CheckPassword(Password, CurrentFaction->TextLine[tlPassword])) {
      std::string Text = LocalText("strZipWarningMessage");
      if (Text.empty()) Text = "strZipWarningMessage";
      Text = FillPlaceholders(Text, {std::string()});
      if (FrontEnd) FrontEnd->ShowMessage(Text);
      else Log({Label, "strZipWarningMessage", File}, sevWarning);
      Flush();
      if (FrontEnd) FrontEnd->ToState(stFilePick);
      return false;
    }
    // A turn file is the game of the window; a host file or scenario (the background host
    // passes them) keeps its kind: its own world is hosted.
    const std::string Ext = NameOf(File).rfind('.') == std::string::npos ? std::string() : File.substr(File.rfind('.') + 1);
    DataType = SameText(Ext, ExtScenario) ? dtScenario : SameText(Ext, ExtHost) ? dtHostFile : dtTurnFile;
    GameFileName = DataType == dtTurnFile ? WithExtension(File, ExtTurn) : File;
    CurrentGameFolder = FolderOf(GameFileName) + "\\";
    TurnFactionUID = CurrentFaction ? CurrentFaction->UID : -1;
    if (CurrentFaction) {
      CurrentFaction->AILevel = 0;
      // The player's own orders of this turn, when he gave some already: only into a turn
      // file's world (a host file's or scenario's world is hosted as it was loaded, and its
      // orders reach it through the host's merge), and only the record of his faction.
      const std::string Orders = WithExtension(GameFileName, ExtOrders);
      TStringList O;
      // Nothing an orders file makes the readers report ends the run.
      TReportSeverityCap Cap(sevWarning);
      if (DataType == dtTurnFile && Plat::FileExists(Orders) && LoadGameText(Orders, "{Faction}", O) &&
          O.Count() > OrdersTurnLine && StrToIntSafe(Trim(O[OrdersTurnLine]), true, 0) == TurnNumber &&
          TFaction::PeekUID(O) == CurrentFaction->UID) {
        CurrentFaction->UnSerialize(O);
        if (!CurrentFaction->TextLine[tlPassword].empty() &&
            !CheckPassword(Password, CurrentFaction->TextLine[tlPassword])) {
          if (FrontEnd) FrontEnd->ShowMessage(FillPlaceholders(LocalText("strZipWarningMessage"), {std::string()}));
          Flush();
          if (FrontEnd) FrontEnd->ToState(stFilePick);
          return false;
        }
        CurrentFaction->CalcTradeAreas();
        CurrentFaction->CalcMarketsDemand();
        CurrentFaction->CalcPopBuyAllMarkets();
        CurrentFaction->UpdateFreeStock();
        CalcRegionCommons(16);
      }
    }
    if (!BackgroundHosting && FrontEnd) {
      FrontEnd->OutState(stFilePick);
      if (!TexAtStart || MapUnlimited) {
        FrontEnd->OutState(stMainMenu);
        FrontEnd->ToState(stMilitary);
        GameInProgress = true;
      } else {
        FrontEnd->ToState(stProgress);
      }
    }
    return true;
  } catch (const std::exception& E) {
    Log({Label, "Exception caught:", E.what()}, sevCritical);
    return false;
  }
}

void TGameSim::OpenReplayPicker() {
  PickerMode = "Replay";
  if (FrontEnd) FrontEnd->ToState(stFilePick);
}

// ---- save, continue, quit ------------------------------------------------------------------------------

bool TGameSim::SaveGame(bool AskName) {
  if (!IsLoaded) return false;
  if (EditorMode) {
    if (DataType == -1 || DataType == -2) {
      Status(*this, "strMustBeScnOrHst", 1000);
      return false;
    }
    TStringList L;
    const std::string File = ScensFolder + "\\" + GameBaseOf(GameFileName) + "." + ExtScenario;
    return Serialize(L, nullptr) && SaveGameText(File, L, false);
  }
  // The record of the faction whose turn file this is, whatever is selected since.
  TFaction* F = TurnFactionUID >= 0 ? Factions->GetFactionByUID(TurnFactionUID, false) : nullptr;
  if (!F) F = CurrentFaction;
  if (!F) return false;
  F->AILevel = 0;
  TStringList L;
  F->Serialize(L);
  if (L.Count() < 3) {
    Status(*this, "strSaveTooSmall", 3000);
    return false;
  }
  const std::string File = OrdersFileOf(*F);
  const bool Zip = UseZip && !EditorMode;
  if (!SaveGameText(File, L, Zip)) {
    Pause(SaveRetryDelayMs);
    if (!SaveGameText(File, L, Zip)) {
      Status(*this, "strSaveLocked", 3000);
      return false;
    }
  }
  if (AskName && FrontEnd) FrontEnd->OpenStringEdit(4, std::string());
  else Status(*this, "strSaveFinish", 3000, File);
  FileListRefresh = true;
  return true;
}

void TGameSim::ContinueGame() {
  if (GameInProgress) {
    if (FrontEnd) FrontEnd->ToState(stMilitary);
  } else if (!LastPlayedGame.empty() && Plat::FileExists(LastPlayedGame)) {
    OnLoadGame_FilePicked(LastPlayedGame);
  }
  if (CurrentFaction) {
    OnlineGame = !CurrentFaction->TextLine[tlGameKey].empty();
    if (OnlineGame && FrontEnd) FrontEnd->ToState(stMPStatusWin);
  }
}

void TGameSim::QuitGame() {
  // (The closing splash is shown by the window.)
  WriteOptionLine("General.opt", "SplishDone", Dice(10) == 1 ? "False" : "True");
  Application.Terminate();
}

void TGameSim::SwitchMilitary() {
  if (FrontEnd) FrontEnd->ToState(stMilitary);
}

void TGameSim::SwitchEconomy() {
  SelectedGroup = nullptr;
  SelectedUnits.clear();
  if (FrontEnd) FrontEnd->ToState(stEconomy);
}

void TGameSim::SwitchDiplomacy() {
  SelectedGroup = nullptr;
  SelectedUnits.clear();
  if (FrontEnd) FrontEnd->ToState(stDiplomacy);
}

// ---- the end of the turn ------------------------------------------------------------------------------

TEndTurnResult TGameSim::EndTurn() {
  SelectedGroup = nullptr;
  SelectedUnits.clear();
  WaitingForOrdersOf = -1;
  if (IsGameOver() != 0) return TEndTurnResult::Refused;
  if (EditorMode) {
    Status(*this, "strCantEndTurn", 3000);
    return TEndTurnResult::Refused;
  }
  // The player's orders are those of the turn file he plays. A host file or scenario that the
  // background host was given is nobody's view of the turn: saving its current faction's
  // record would overwrite the orders file that faction's player sent.
  const bool PlayersTurn = !BackgroundHosting || DataType == dtTurnFile;
  if (PlayersTurn && !SaveGame(false)) return TEndTurnResult::Refused;
  if (!BackgroundHosting && FrontEnd) {
    FrontEnd->OutState(stTutorWin);
    if (!FrontEnd->IsActive(stMilitary)) FrontEnd->ToState(stMilitary);
  }
  // Without the host file another machine hosts the game.
  if (!Plat::FileExists(HostFileOfGame())) return TEndTurnResult::Saved;
  if (StartTurn != TurnNumber && !EndTurnConfirmed && !IsTutorial && AIActivated) {
    for (int32_t I = 0; I < Factions->Count(); ++I) {
      const TFaction* F = Factions->Get(I);
      if (F->AILevel != 0 || F->IntLine[16] == 1 || Plat::FileExists(OrdersFileOf(*F))) continue;
      WaitingForOrdersOf = F->UID;
      Log({"TGameSim.EndTurn", "Waiting for the orders of", F->GetName(), OrdersFileOf(*F)}, sevReport);
      if (FrontEnd) FrontEnd->AskYesNo(qstWaitForOrders, F->GetName());
      return TEndTurnResult::WaitingForOrders;
    }
  }
  if (FrontEnd) {
    if (FrontEnd->IsActive(stMilitary) && FrontEnd->IsBuildMode()) FrontEnd->ToState(stMilitary);
    FrontEnd->OutState(stArmyOutliner);
  }
  TEndTurnResult Result = TEndTurnResult::HostingAborted;
  if (TurnHost && TurnHost->LoadAndPreHost()) Result = TEndTurnResult::Hosting;
  MapRedraw = true;
  FileListRefresh = true;
  PickerParam.clear();
  BattlePauseIndex = PauseAfterBattle ? 0 : -1;
  EndTurnConfirmed = false;
  return Result;
}

void TGameSim::EndTurnOnline() {}
