// A window for the window, ledger and folder commands: buttons with their owners, front ends
// with their scroll state, the dialogs, and a record of what the commands asked of it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "control/UGameCommands.h"
#include "control/UGameSimWindow.h"

namespace windowtest {

// Answers both links from memory: calls that act on the window are appended to lists or counted,
// and questions are answered from maps and fields the test fills in beforehand. Some actions also
// change later answers, as when ToState and OutState keep Active in step for IsActive. A test
// builds the window with AddView and AddButton, fills Roles itself where a command looks up a
// front end by role, runs the command and then reads the records.
class TTestWindow : public TFrontEndLink, public TWindowLink {
public:
  // ---- what the commands did ----
  std::vector<int32_t> States, OutStates, Sounds, Cancelled;
  std::vector<std::string> Shown;
  std::vector<std::pair<int32_t, bool>> Crises, DiploItems;
  int32_t MusicStarts = 0, MusicStops = 0;
  int32_t YesNoCloses = 0, StringEditCloses = 0;
  // ---- what the window holds ----
  std::set<int32_t> Active;
  std::map<int32_t, TButtonInfo> Buttons;
  std::map<int32_t, int32_t> Owners;
  std::map<int32_t, TFrontEndView> Views;
  std::map<TFrontEndRole, int32_t> Roles;
  int32_t CX = 0, CY = 0, Kind = 0, Purpose = 0;
  int32_t YesUID = 800001, ValidateUID = 800002;
  std::string EditText;

  // TFrontEndLink
  void ToState(int32_t S) override {
    // States keeps order and repeats while Active is a set: entering state 5 twice gives two
    // entries here, yet one OutState(5) makes it inactive.
    States.push_back(S);
    Active.insert(S);
  }
  void OutState(int32_t S) override {
    OutStates.push_back(S);
    Active.erase(S);
  }
  bool IsActive(int32_t S) const override { return Active.count(S) > 0; }
  bool IsBuildMode() const override { return false; }
  void Cancel(int32_t UID) override { Cancelled.push_back(UID); }
  void PlaySound(int32_t I) override { Sounds.push_back(I); }
  // Status lines and messages go into one list, so a test sees their relative order but not which
  // call brought a text.
  void ShowStatus(const std::string& T, int32_t) override { Shown.push_back(T); }
  void ShowMessage(const std::string& T) override { Shown.push_back(T); }
  // The kind stays set until CloseYesNo puts it back to 0; the question's text is not recorded.
  void AskYesNo(int32_t K, const std::string&) override { Kind = K; }
  void OpenStringEdit(int32_t, const std::string&) override {}
  const TButtonInfo* FetchButton(int32_t UID) const override {
    const auto It = Buttons.find(UID);
    return It == Buttons.end() ? nullptr : &It->second;
  }
  bool CtrlHeld() const override { return false; }

  // TWindowLink
  TFrontEndView* FetchFrontEnd(int32_t UID) override {
    // The pointer leads into the map itself, so what a command changes through it shows up in
    // Views. Adding further views does not move the entry.
    const auto It = Views.find(UID);
    return It == Views.end() ? nullptr : &It->second;
  }
  TFrontEndView* FrontEndOf(TFrontEndRole Role) override {
    const auto It = Roles.find(Role);
    // Two lookups, role to UID and UID to view: a role whose UID is not in Views answers null too.
    return It == Roles.end() ? nullptr : FetchFrontEnd(It->second);
  }
  int32_t OwnerOf(int32_t ButtonUID) const override {
    const auto It = Owners.find(ButtonUID);
    // An unknown button answers -1, the same as a button added without an owner.
    return It == Owners.end() ? -1 : It->second;
  }
  void CursorPos(int32_t& X, int32_t& Y) const override {
    X = CX;
    Y = CY;
  }
  int32_t YesNoKind() const override { return Kind; }
  bool IsYesButton(int32_t UID) const override { return UID == YesUID; }
  bool IsStringEditValidate(int32_t UID) const override { return UID == ValidateUID; }
  int32_t StringEditPurpose() const override { return Purpose; }
  void CloseYesNo() override {
    ++YesNoCloses;
    Kind = 0;
  }
  std::string StringEditText() const override { return EditText; }
  void ClearStringEditText() override { EditText.clear(); }
  void CloseStringEdit() override { ++StringEditCloses; }
  void OpenCrisisWindow(int32_t UID, bool Result) override { Crises.push_back({UID, Result}); }
  void OpenDiploWindow(int32_t UID, bool Trade) override { DiploItems.push_back({UID, Trade}); }
  std::string PlayRandomMusic() override {
    ++MusicStarts;
    return "Overture";
  }
  void StopMusic() override { ++MusicStops; }

  // ---- building the window ----
  int32_t AddView(const TFrontEndView& V) {
    // Numbers follow the map's size, 700001 and then 700002, so they stay unique only while no
    // view is erased.
    const int32_t UID = 700001 + static_cast<int32_t>(Views.size());
    Views[UID] = V;
    // Set after the copy, so that the view's UID agrees with its key whatever V carried.
    Views[UID].UID = UID;
    return UID;
  }
  int32_t AddButton(const std::string& Action, int32_t Owner = -1) {
    const int32_t UID = 500001 + static_cast<int32_t>(Buttons.size());
    Buttons[UID] = TButtonInfo{UID, Action, 0, -1};
    Owners[UID] = Owner;
    return UID;
  }
};

}  // namespace windowtest
