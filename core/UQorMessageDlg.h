// Questions and notices outside the game's own windows: the standard modal message dialog
// with its window caption and button captions in the player's language. In a window the
// dialog is shown; headless its text goes to the log and the default answer is taken at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/UDialogs.h"

// The localized window caption of a dialog type; any value other than 0 to 3 is the custom
// type (no icon).
std::string QorDialogCaption(int32_t DlgType);

// A button of a dialog and the caption it shows.
struct TQorButtonCaption {
  Plat::TMsgDlgButtons Button = 0;
  int32_t ModalResult = Plat::mrNone;
  std::string Caption;     // the localized text of its modal result
  bool Localized = false;  // false: Retry and Help keep the class library's caption
};
// The buttons of the set in the dialog's order, each with its caption.
std::vector<TQorButtonCaption> QorButtonCaptions(Plat::TMsgDlgButtons Buttons);

// Shows the dialog for Msg modally and answers the modal result of the button pressed
// (Cancel when the dialog is closed otherwise).
int32_t QorMessageDlg(const std::string& Msg, int32_t DlgType, Plat::TMsgDlgButtons Buttons);
// QorMessageDlg(Msg, custom, [OK]).
int32_t QorShowMessage(const std::string& Msg);
