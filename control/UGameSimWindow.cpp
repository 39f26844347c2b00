// Window and panel commands: button states, scrolling, filters, the mini-map, the ledger's
// pages, the replay controls, the yes/no dialog, the event pop-ups, the patch page and the
// production-turn test.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "control/UGameSim.h"
#include "control/UGameSimWindow.h"
#include "core/UGlobProcCalendar.h"
#include "core/UGlobVar.h"
#include "core/ULocalize.h"
#include "core/UProfiler.h"
#include "core/USettings.h"
#include "core/ZuProcFiles.h"
#include "core/ZuProcUtils.h"
#include "factions/UGameEvent.h"
#include "forces/UGroup.h"
#include "platform/UWebOpen.h"

namespace {

// Returns -1 for a UID outside the block. Callers use the position as the button's number, so the
// order within a block matters.
int32_t PosIn(const std::vector<int32_t>& Block, int32_t UID) {
  const auto It = std::find(Block.begin(), Block.end(), UID);
  return It == Block.end() ? -1 : static_cast<int32_t>(It - Block.begin());
}

void Sound(TGameSim& G, int32_t Index) {
  if (G.FrontEnd) G.FrontEnd->PlaySound(Index);
}

void ToState(TGameSim& G, int32_t State) {
  if (G.FrontEnd) G.FrontEnd->ToState(State);
}

// A localized text on the status line.
void Status(TGameSim& G, const std::string& Key, int32_t Ms) {
  // Goes straight to the front end. Unlike ShowStatusKey it leaves StatusText and StatusEndTick
  // untouched, so IsStatusShown knows nothing of this text.
  std::string Text = LocalText(Key);
  if (Text.empty()) Text = Key;
  if (G.FrontEnd) G.FrontEnd->ShowStatus(Text, Ms);
}

}  // namespace

// ---- button states ----------------------------------------------------------------------------

int32_t TGameSim::GetBtnState(int32_t ButtonUID) {
  // A bad UID or one that is no button gives bsDisabled, so it can't be shown as usable.
  if (ButtonUID < 0) {
    Log({"TGameSim.GetBtnState", "Erroneous Button UID"}, sevCritical, true, false, 0);
    return bsDisabled;
  }
  const TButtonInfo* B = FrontEnd ? FrontEnd->FetchButton(ButtonUID) : nullptr;
  if (!B) {
    Log({"TGameSim.GetBtnState", "Not a Button (UID):", ButtonUID}, sevCritical, true, false, 0);
    return bsDisabled;
  }
  const std::string& A = B->Action;
  const int32_t Owner = Window ? Window->OwnerOf(ButtonUID) : -1;
  TFrontEndView* Panel = Window ? Window->FetchFrontEnd(Owner) : nullptr;
  int32_t State = bsNormal;
  // Ledger pages other than 0 hide their scroll arrows. The owner test keeps the arrows of other
  // panels visible while the ledger is open.
  if (FrontEnd->IsActive(stLedger) && LedgerPage != 0 && (A == "ScrollLeft" || A == "ScrollRight")) {
    TFrontEndView* Ledger = Window ? Window->FrontEndOf(TFrontEndRole::Ledger) : nullptr;
    if (Ledger && Ledger->UID == Owner) State = bsHidden;
  }
  // Hover and pressed looks are laid over the state found so far, never over a disabled or hidden
  // button. It therefore has to run last, once State is settled.
  auto CursorRule = [&]() {
    if (State != bsDisabled && State != bsHidden && HoverUID == ButtonUID)
      State = PressedUID == ButtonUID ? bsPressed : bsHover;
    return State;
  };
  const TFrontEndView* Picker = Window ? Window->FrontEndOf(TFrontEndRole::FilePicker) : nullptr;
  const std::string Caption = Picker ? Picker->Caption : std::string();
  if (A == "ScrollLeft") {
    if (Panel && Panel->Scroll == 0 && State != bsHidden) State = bsDisabled;
    return CursorRule();
  }
  if (A == "ScrollRight") {
    // Disabled once the last item is in view. With 10 lines and 25 items, scroll 15 gives 0 and
    // disables the arrow, while scroll 14 gives -1 and leaves it usable.
    if (Panel && Panel->Scroll + Panel->Lines - Panel->Items >= 0 && State != bsHidden) State = bsDisabled;
    return CursorRule();
  }
  if (A == "SeeAIFiles") return Caption != "LoadGame" ? bsHidden : (ShowAIFiles ? bsPressed : bsNormal);
  if (A == "InternetGame") return bsHidden;
  // Filters 5 and 6 swap the two mini-map buttons, so exactly one of the pair is visible at a
  // time.
  const bool PolView = MapFilter == 5 || MapFilter == 6;
  if (A == "PolMiniMapClick") return PolView ? bsNormal : bsHidden;
  if (A == "MiniMapClick") return PolView ? bsHidden : bsNormal;
  // An open window disables the buttons of other panels. The actions tested above have already
  // returned, so scroll arrows and mini-map buttons keep working behind it; moving this line up
  // would change that.
  if (OpenWindowUID != -1 && Owner != OpenWindowUID) return bsDisabled;
  if (A == "SeeTutoFiles") return Caption == "Replay" ? bsHidden : (SeeTutoFiles ? bsPressed : bsNormal);
  if (A.find("ChangeOptionTab") != std::string::npos)
    return A == "ChangeOptionTab" + std::to_string(OptionTab) ? bsPressed : bsNormal;
  return CursorRule();
}

// ---- panels and windows -----------------------------------------------------------------------

void TGameSim::ScrollPanel(int32_t FrontEndUID, int32_t Delta) {
  TFrontEndView* P = Window ? Window->FetchFrontEnd(FrontEndUID) : nullptr;
  if (!P) return;
  // Added in 64 bits so that a large Delta can't overflow before the range is applied.
  int64_t N = static_cast<int64_t>(P->Scroll) + Delta;
  // The lower end is applied before the top. With 10 lines, 25 items and scroll 12, a Delta of 10
  // gives 22, which is cut to 15.
  if (N + P->Lines > P->Items) N = static_cast<int64_t>(P->Items) - P->Lines;
  // A panel holding fewer items than it shows stays at its top.
  if (N < 0) N = 0;
  P->Scroll = static_cast<int32_t>(N);
}

void TGameSim::CancelAction(int32_t ButtonUID) {
  if (FrontEnd) FrontEnd->Cancel(ButtonUID);
}

void TGameSim::ToMainMenu() { ToState(*this, stMainMenu); }

void TGameSim::ShowSubUnitDetail(TSubUnit* SubUnit) {
  // Works as a toggle: the same sub-unit again closes the detail, another one keeps it open or
  // opens it. It must be computed before SelSubUnit is overwritten.
  ModelDetailOpen = !(ModelDetailOpen && SelSubUnit == SubUnit);
  SelSubUnit = SubUnit;
  SelModel = nullptr;
}

void TGameSim::ShowModelDetail(TModel* Model) {
  ModelDetailOpen = !(ModelDetailOpen && SelModel == Model);
  // Only one of SelModel and SelSubUnit is set at a time, here as in ShowSubUnitDetail.
  SelModel = Model;
  SelSubUnit = nullptr;
}

void TGameSim::OnEconFilterClick(int32_t UID) {
  const int32_t P = PosIn(EconFilterBtnUIDs, UID);
  // Positions 0 to 6 become filters 1 to 7. Another position, or a UID not in the block, gives 0.
  EconFilter = P >= 0 && P <= 6 ? P + 1 : 0;
  // The filter changes which rows are listed, so the old scroll position is dropped.
  if (TFrontEndView* Econ = Window ? Window->FrontEndOf(TFrontEndRole::Economy) : nullptr) Econ->Scroll = 0;
  Sound(*this, 1);
}

void TGameSim::OnRecruitFilterClick(int32_t UID) {
  const int32_t P = PosIn(RecruitFilterBtnUIDs, UID);
  // Unlike the economy filter, the position is itself the filter number: 1 to 10 are kept, and
  // button 0 or an unknown UID gives 0.
  RecruitFilter = P >= 1 && P <= 10 ? P : 0;
  Sound(*this, 1);
}

void TGameSim::OnRecruitTabClick(int32_t UID) {
  const int32_t P = PosIn(RecruitTabBtnUIDs, UID);
  // An unknown button leaves the tab alone, with neither the change flag nor a sound.
  if (P < 0) return;
  RecruitTab = P;
  RecruitTabChanged = true;
  Sound(*this, 1);
}

void TGameSim::OnMiniMapClick() {
  const TFrontEndView* M = Window ? Window->FrontEndOf(TFrontEndRole::MiniMap) : nullptr;
  // The size test also protects the divisions by width and height below.
  if (!M || M->Width <= 0 || M->Height <= 0) return;
  int32_t CX = 0, CY = 0;
  Window->CursorPos(CX, CY);
  if (CX < M->X || CX > M->X + M->Width || CY < M->Y || CY > M->Y + M->Height) return;
  // Scales the cursor's offset to the full map, multiplying first in 64 bits to keep precision and
  // avoid overflow. On a mini-map 200 wide, an offset of 50 gives a quarter of sysGameSimWidth.
  int32_t X = static_cast<int32_t>(static_cast<int64_t>(sysGameSimWidth) * (CX - M->X) / M->Width);
  int32_t Y = static_cast<int32_t>(static_cast<int64_t>(sysGameSimHeight) * (CY - M->Y) / M->Height);
  if (!LimitMapScn) {
    // std::clamp needs a lower bound that is not above the upper one. The inner max ensures this
    // even when the map limits are reversed.
    const int32_t LX = std::clamp(X, MapLimits[0], std::max(MapLimits[0], MapLimits[2]));
    const int32_t LY = std::clamp(Y, MapLimits[1], std::max(MapLimits[1], MapLimits[3]));
    if (LX != X || LY != Y) Status(*this, "strMapJumpBounded", 0);
    X = LX;
    Y = LY;
  }
  MapViewX = X;
  MapViewY = Y;
}

void TGameSim::OnFilterClick(const std::string& Keyword) {
  int32_t N = -1;
  try {
    N = FirstNumber(Keyword);
  } catch (const std::exception&) {
    // A keyword from which no number can be read leaves the filter as it is.
    return;
  }
  if (N < 1 || N > 6) return;
  // Clicking the active filter again switches it off: with filter 3 on, a further 3 gives 0.
  MapFilter = MapFilter == N ? 0 : N;
  // Filter 4 falls back to 0 when there is no commercial view to show.
  if (MapFilter == 4 && !HasCommercialView) MapFilter = 0;
}

void TGameSim::OpenGeneralOptions() { ToState(*this, stOptions); }

void TGameSim::OpenLedger(const std::string& Keyword) {
  if (TFrontEndView* L = Window ? Window->FrontEndOf(TFrontEndRole::Ledger) : nullptr) L->Scroll = 0;
  // Only the last character is read, so pages 0 to 9 can be reached this way and a keyword ending
  // in 12 opens page 2. Without a final digit the page stays.
  if (!Keyword.empty() && Keyword.back() >= '0' && Keyword.back() <= '9') SetLedgerPage(Keyword.back() - '0');
  ToState(*this, stLedger);
}

void TGameSim::StepLedgerPage(int32_t Delta) { SetLedgerPage(LedgerPage + Delta); }

void TGameSim::OpenStringEdit() { ToState(*this, stStringEdit); }
void TGameSim::ShowCredits() { ToState(*this, stCredits); }
void TGameSim::ShowProgress() { ToState(*this, stProgress); }

bool TGameSim::OpenPatchPage() {
  if (!sysSimpleUpdate) return false;
  // Changes the stored setting itself, so the address keeps its forward slashes for later calls
  // and for the log line.
  ReplaceChar(sysPatchURL, '\\', '/');
  // Any module's option file can set the address: only a web page is opened, never a
  // program or a local file.
  if (!Plat::OpenWebAddress(sysPatchURL)) {
    Log({"TGameSim.OpenPatchPage", "Not an https address, not opened:", sysPatchURL}, sevWarning, true, false, 0);
    return false;
  }
  return true;
}

void TGameSim::OnReplayControl(int32_t Position) {
  switch (Position) {
    // Control 0 jumps to the last day and control 1 to day 0. The step controls 2 and 5 may go one
    // further on each side, from -1 to DaysPerTurn + 1.
    case 0: ReplayDay = DaysPerTurn; break;
    case 1: ReplayDay = 0; break;
    case 2: ReplayDay = std::min(ReplayDay + 1, DaysPerTurn + 1); break;
    case 3: ReplayPlayMode = 0; break;
    case 4: ReplayPlayMode = 1; break;
    case 5: ReplayDay = std::max(ReplayDay - 1, -1); break;
    case 6: ReplayPlayMode = 2; break;
    default: break;
  }
}

void TGameSim::OnYesNoDialogValidate() {
  // Without a window the kind is qstUninvoked, so only that case has to test Window. The other
  // cases are reached only with a window and use it directly.
  const int32_t Kind = Window ? Window->YesNoKind() : qstUninvoked;
  switch (Kind) {
    case qstUninvoked:
      Log({"TGameSim.OnYesNoDialogValidate", "YesNo Dialog visible, but in uninvoked state"}, sevError, true, false, 0);
      if (Window) Window->CloseYesNo();
      break;
    case qstUnknown:
      Log({"TGameSim.OnYesNoDialogValidate", "YesNo Dialog visible, but in unknown state"}, sevError, true, false, 0);
      Window->CloseYesNo();
      break;
    case qstQuit: QuitGame(); break;
    case qstRestoreTurn:
      // Passes the row of the picked file in the list, or -1 when PickedFileUID is not one of its
      // entries.
      RestorePreviousTurn(PosIn(FileEntryUIDs, PickedFileUID));
      Window->CloseYesNo();
      break;
    case qstWaitForOrders:
      // The confirmation is recorded and the dialog closed before the turn is ended, so both are
      // already in place when EndTurn or EndTurnOnline runs.
      EndTurnConfirmed = true;
      Window->CloseYesNo();
      if (OnlineGame) EndTurnOnline();
      else EndTurn();
      break;
    default: break;
  }
}

// ---- messages -----------------------------------------------------------------------------------

int32_t TGameSim::GetMessageColor(const TGameEvent& Message) { return Message.DisplayMode == 2 ? 1 : 0; }

void TGameSim::OpenEventPopup(TGameEvent* M) {
  // Only events of display mode 2 pop up, and never over an open window; others are dropped here
  // without a sound.
  if (!M || OpenWindowUID != -1 || M->DisplayMode != 2) return;
  if (TurnHost && TurnHost->IsHosting() && TurnHost->HostDay() == 0) return;
  if (FrontEnd && FrontEnd->IsActive(stTutorWin)) FrontEnd->OutState(stTutorWin);
  if (M->SoundIndex != -1) Sound(*this, M->SoundIndex);
  // Set before the change of state, so the window that opens can already find its event.
  CurrentEvent = M;
  const int32_t S = M->SubType;
  if (S >= 23 && S <= 25) {
    // The report opens only if the event's attachment could be read into BattleSummary. Otherwise
    // the sound has been played and CurrentEvent set, but no window appears.
    if (CurrentFaction && CurrentFaction->BattleSummary.UnSerialize(M->Attachment())) ToState(*this, stBattleReport);
  } else if (S == 65 || S == 66) {
    ToState(*this, stScoreWin);
  } else if (S == 67) {
    if (TFrontEndView* T = Window ? Window->FrontEndOf(TFrontEndRole::Tutorial) : nullptr)
      T->Scroll = std::max(0, SelMessageIndex);
    ToState(*this, stTutorWin);
  } else if ((S >= 166 && S <= 168) || (S >= 175 && S <= 177)) {
    // The event stores only the crisis UID, so the window opens just when the crisis can still be
    // found. The flag is false for 166 to 168 and true for 175 to 177.
    if (CurrentFaction && Window && CurrentFaction->Crises.GetCrisisByUID(M->Value2))
      Window->OpenCrisisWindow(M->Value2, S >= 175);
  } else if (S == 184) {
    ToState(*this, stMultiChoice);
  } else if (S == 185 || S == 199) {
    // As with crises, the pending item must still exist. Subtype 199 opens the same window as 185
    // but with the flag set.
    if (CurrentFaction && Window && CurrentFaction->PendingItems.FindByUID(M->Value2))
      Window->OpenDiploWindow(M->Value2, S == 199);
  } else {
    ToState(*this, stEventWin);
  }
}

// ---- turns --------------------------------------------------------------------------------------

int32_t TGameSim::IsGameOver() const { return TWorld::IsGameOver(); }

bool TGameSim::IsProductionTurn() const { return IsProductionTurnNumber(TurnNumber); }

// ---- the dispatcher's blocks ---------------------------------------------------------------------

bool TGameSim::DispatchWindowBlocks(int32_t UID) {
  // The blocks are tried in turn and the first that holds the UID acts. True means the press was
  // used up; false at the end tells the caller that no block here wanted it.
  if (PosIn(OptionBtnUIDs, UID) >= 0) {
    OnOptionClick(UID);
    return true;
  }
  if (PosIn(EconFilterBtnUIDs, UID) >= 0) {
    OnEconFilterClick(UID);
    return true;
  }
  if (PosIn(RecruitFilterBtnUIDs, UID) >= 0) {
    OnRecruitFilterClick(UID);
    return true;
  }
  if (PosIn(RecruitTabBtnUIDs, UID) >= 0) {
    OnRecruitTabClick(UID);
    return true;
  }
  if (Window && Window->IsYesButton(UID)) {
    OnYesNoDialogValidate();
    return true;
  }
  if (Window && Window->IsStringEditValidate(UID)) {
    OnStringEditValidate();
    return true;
  }
  const bool InLedger = FrontEnd && FrontEnd->IsActive(stLedger);
  // Actor buttons count only while the ledger is active; at other times the UID goes on to the
  // blocks below.
  if (InLedger && IsActorButtonUID(UID)) {
    OnActorRequestClick(UID);
    return true;
  }
  if (PosIn(CycleBtnUIDs, UID) >= 0) {
    OnCycleChoiceClick(UID);
    return true;
  }
  // Position 0 of this block is not taken as an answer, hence the comparison with 1, not 0. Its
  // UID falls through to the tests below.
  if (PosIn(ChoiceBtnUIDs, UID) >= 1) {
    OnMultiChoiceAnswer(UID);
    return true;
  }
  if (FrontEnd && FrontEnd->IsActive(stReplay) && PosIn(ReplayCtrlUIDs, UID) >= 0) {
    // The control under the cursor is the one that acts.
    OnReplayControl(PosIn(ReplayCtrlUIDs, HoverUID));
    Sound(*this, 1);
    return true;
  }
  return false;
}

namespace {
// A name the player types for a stack: longer ones are refused rather than cut.
constexpr size_t MaxGroupNameLength = 200;
}  // namespace

void TGameSim::OnStringEditValidate() {
  if (!Window) return;
  // The row of the picked file, or -1 when none is picked. The delete, rename and restore cases
  // pass it on as it is.
  const int32_t Entry = PosIn(FileEntryUIDs, PickedFileUID);
  switch (Window->StringEditPurpose()) {
    case sepDeleteGame: DeleteGameFolder(Entry); break;
    case sepNameGame:
      GameName = Window->StringEditText();
      CopyOrRenameGame(Entry);
      break;
    case sepRestoreTurn: RestorePreviousTurn(Entry); break;
    case sepNewGameName:
      // The text must be read before ClearStringEditText empties the field. The name then waits in
      // GameName while the player picks a faction.
      GameName = Window->StringEditText();
      Window->ClearStringEditText();
      Window->CloseStringEdit();
      ToState(*this, stFactionPick);
      break;
    case sepClose: Window->CloseStringEdit(); break;
    case sepGroupName: {
      const std::string Text = Window->StringEditText();
      // The size counts bytes, so a name with multi-byte characters reaches the limit sooner. A
      // size of 200 is accepted, 201 refused.
      if (Text.size() > MaxGroupNameLength) {
        // The dialog stays open for a shorter name; the stack keeps its name.
        Log({"TGameSim.OnStringEditValidate", "Group name of", static_cast<int32_t>(std::min<size_t>(Text.size(), INT32_MAX)),
             "characters refused"},
            sevWarning, true, false, 0);
        break;
      }
      // The name is set only when the text differs from the current one, and the dialog closes
      // either way, even with no stack selected.
      if (SelectedGroup && Text != SelectedGroup->GetName()) SelectedGroup->SetPlayerName(Text);
      Window->CloseStringEdit();
      break;
    }
    default: break;
  }
}
