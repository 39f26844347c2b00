// What the player's commands need of the layers above the game simulation: the window's game
// states, buttons, status line and dialogs (the front end), and the turn host. Both lie above
// this folder and hand the game simulation an implementation of these interfaces; in
// background hosting there is no front end, and the commands leave out what it would show.
#pragma once

#include <cstdint>
#include <string>

// Game states of the front end by number.
constexpr int32_t stNone = 0;
constexpr int32_t stMainMenu = 1;
constexpr int32_t stMilitary = 2;
constexpr int32_t stEconomy = 3;
constexpr int32_t stCommercial = 4;
constexpr int32_t stColonial = 5;
constexpr int32_t stDiplomacy = 6;
constexpr int32_t stFactionPick = 8;
constexpr int32_t stFilePick = 9;
constexpr int32_t stBattleReport = 14;
constexpr int32_t stOptions = 16;
constexpr int32_t stLedger = 17;
constexpr int32_t stTutorWin = 21;
constexpr int32_t stCredits = 23;
constexpr int32_t stProgress = 24;
constexpr int32_t stReplay = 25;
constexpr int32_t stMPStatusWin = 37;
constexpr int32_t stBattleLog = 40;
constexpr int32_t stArmyOutliner = 48;

// The yes/no question that waits for missing orders files.
constexpr int32_t qstWaitForOrders = 7;

// A front-end button as the dispatcher reads it: its action keyword, its state (3 and 4 do
// nothing) and its sound (-1 none).
struct TButtonInfo {
  int32_t UID = -1;
  std::string Action;
  int32_t State = 0;
  int32_t Sound = -1;
};

// The window as the commands reach it.
class TFrontEndLink {
public:
  virtual ~TFrontEndLink() = default;
  virtual void ToState(int32_t State) = 0;
  virtual void OutState(int32_t State) = 0;
  virtual bool IsActive(int32_t State) const = 0;
  virtual bool IsBuildMode() const = 0;
  // Closes the front end that owns the button.
  virtual void Cancel(int32_t ButtonUID) = 0;
  virtual void PlaySound(int32_t Index) = 0;
  // A text on the status line for Ms milliseconds.
  virtual void ShowStatus(const std::string& Text, int32_t Ms) = 0;
  // A message box.
  virtual void ShowMessage(const std::string& Text) = 0;
  // The yes/no dialog with its question kind.
  virtual void AskYesNo(int32_t Kind, const std::string& Text) = 0;
  // The string-edit dialog with its purpose and first text.
  virtual void OpenStringEdit(int32_t Purpose, const std::string& Text) = 0;
  // The button of that UID; nil when the UID is none.
  virtual const TButtonInfo* FetchButton(int32_t UID) const = 0;
  // The Ctrl key is held (from the shared frame record).
  virtual bool CtrlHeld() const = 0;
};

// The turn host as the commands reach it.
class TTurnHostLink {
public:
  virtual ~TTurnHostLink() = default;
  // Starts hosting the loaded game's turn; false when it was aborted.
  virtual bool LoadAndPreHost() = 0;
  // A turn is being resolved.
  virtual bool IsHosting() const = 0;
  // The day of the turn being resolved (0 before the first day).
  virtual int32_t HostDay() const { return 0; }
  // Creates a new game's folder and first files; Folder empty when none could be made.
  virtual void StartNewGameFiles(const std::string& Name, const std::string& OnlineName, std::string& Folder) = 0;
};

// What became of an end of turn.
enum class TEndTurnResult {
  Refused,           // nothing saved: game over, editor mode, or the orders file not written
  Saved,             // the orders file was written; another machine hosts the game
  WaitingForOrders,  // the orders file was written; a player's orders file is still missing
  Hosting,           // the host resolves the turn
  HostingAborted     // hosting started and was aborted
};

// Writes Key = Value into an option file of the Settings folder ("General.opt", "Display.opt"):
// the key's line replaced, or appended when there is none.
void WriteOptionLine(const std::string& File, const std::string& Key, const std::string& Value);
