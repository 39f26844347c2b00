// What the window, panel, ledger and game-folder commands read of the window: its front ends
// (panels and windows with their scroll state and place on screen), the owner of a button,
// the cursor and the two dialogs. The window lies above this folder and hands the game
// simulation an implementation; without one (background hosting, tests that need none) the
// commands leave out what they would read or show there.
#pragma once

#include <cstdint>
#include <string>

// A front end (a panel or window of the screen) as the commands read it.
struct TFrontEndView {
  int32_t UID = -1;
  int32_t Scroll = 0;  // index of the first shown line
  int32_t Lines = 0;   // lines the panel shows
  int32_t Items = 0;   // items it holds
  bool Shown = false;
  std::string Caption;  // the file picker's: "NewGame", "LoadGame" or "Replay"
  int32_t X = 0, Y = 0, Width = 0, Height = 0;  // on screen
};

// The front ends the commands look for by role.
enum class TFrontEndRole { Ledger, Economy, MiniMap, Tutorial, FilePicker };

class TWindowLink {
public:
  virtual ~TWindowLink() = default;
  // The front end of that UID or role; nil when there is none.
  virtual TFrontEndView* FetchFrontEnd(int32_t UID) = 0;
  virtual TFrontEndView* FrontEndOf(TFrontEndRole Role) = 0;
  // The UID of the front end that holds the button; -1 when none.
  virtual int32_t OwnerOf(int32_t ButtonUID) const = 0;
  // The cursor on the screen, in pixels.
  virtual void CursorPos(int32_t& X, int32_t& Y) const = 0;
  // The question kind the yes/no dialog was opened with (0 none), and its confirm button.
  virtual int32_t YesNoKind() const = 0;
  virtual bool IsYesButton(int32_t UID) const = 0;
  // The string-edit dialog's validate button, and the purpose it was opened for.
  virtual bool IsStringEditValidate(int32_t UID) const = 0;
  virtual int32_t StringEditPurpose() const = 0;
  virtual void CloseYesNo() = 0;
  // The string-edit dialog's text, and closing the dialog.
  virtual std::string StringEditText() const = 0;
  virtual void ClearStringEditText() = 0;
  virtual void CloseStringEdit() = 0;
  // Windows that show one object of the current faction.
  virtual void OpenCrisisWindow(int32_t CrisisUID, bool Result) = 0;
  virtual void OpenDiploWindow(int32_t ItemUID, bool TradeTreaty) = 0;
  // Music: one piece of the module's list drawn at random (by the presentation's own dice)
  // and played, answering its name; and silence.
  virtual std::string PlayRandomMusic() = 0;
  virtual void StopMusic() = 0;
};

// The yes/no question kinds the window commands answer.
constexpr int32_t qstUninvoked = 0;
constexpr int32_t qstUnknown = 1;
constexpr int32_t qstQuit = 2;
constexpr int32_t qstRestoreTurn = 6;

// What the string-edit dialog was opened for.
constexpr int32_t sepDeleteGame = 3;
constexpr int32_t sepNameGame = 4;
constexpr int32_t sepRestoreTurn = 6;
constexpr int32_t sepNewGameName = 8;
constexpr int32_t sepClose = 9;
constexpr int32_t sepGroupName = 10;

// Game states opened by the window commands.
constexpr int32_t stEventWin = 15;
constexpr int32_t stStringEdit = 19;
constexpr int32_t stScoreWin = 20;
constexpr int32_t stMultiChoice = 34;
constexpr int32_t stMultiplayerMenu = 35;

// Button states of TGameSim::GetBtnState.
constexpr int32_t bsPressed = 0;
constexpr int32_t bsNormal = 1;
constexpr int32_t bsHover = 2;
constexpr int32_t bsDisabled = 3;
constexpr int32_t bsHidden = 4;
