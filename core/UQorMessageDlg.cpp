/*
 * Builds the game's standard message dialogs: a message, a type number and a set of button flags
 * go in, and the modal result of the answer comes out. A table ties button flags to modal results
 * and text keys; the caption list is filtered from it by the requested set, and the dialog call
 * passes on just the entries that have a localized text. No state is kept between calls, so
 * captions are looked up anew for each dialog.
 */
#include "core/UQorMessageDlg.h"

#include "core/ULocalize.h"

namespace {

struct TButtonInfo {
  Plat::TMsgDlgButtons Button;
  int32_t ModalResult;
  const char* Key;  // nullptr: no localized caption
};

// In the order of the class library's button set.
const TButtonInfo ButtonInfos[] = {
    {Plat::mbYes, Plat::mrYes, "strBtnYesCaption"},
    {Plat::mbNo, Plat::mrNo, "strBtnNoCaption"},
    {Plat::mbOK, Plat::mrOk, "strBtnOkCaption"},
    {Plat::mbCancel, Plat::mrCancel, "strBtnCancelCaption"},
    {Plat::mbAbort, Plat::mrAbort, "strBtnAbortCaption"},
    {Plat::mbRetry, Plat::mrRetry, nullptr},
    {Plat::mbIgnore, Plat::mrIgnore, "strBtnIgnoreCaption"},
    {Plat::mbAll, Plat::mrAll, "strBtnAllCaption"},
    {Plat::mbNoToAll, Plat::mrNoToAll, "strBtnNoToAllCaption"},
    {Plat::mbYesToAll, Plat::mrYesToAll, "strBtnYesToAllCaption"},
    {Plat::mbHelp, Plat::mrNone, nullptr},
};

Plat::TMsgDlgType TypeOf(int32_t DlgType) {
  // The range test must precede the cast: it relies on the four stock types being consecutive, so
  // 7 or -1 ends as mtCustom and not as an enum value without a name.
  return DlgType >= Plat::mtWarning && DlgType <= Plat::mtConfirmation ? static_cast<Plat::TMsgDlgType>(DlgType)
                                                                      : Plat::mtCustom;
}

}  // namespace

std::string QorDialogCaption(int32_t DlgType) {
  switch (TypeOf(DlgType)) {
    case Plat::mtWarning: return LocalText("strDlgWarningCaption");
    case Plat::mtError: return LocalText("strDlgErrorCaption");
    case Plat::mtInformation: return LocalText("strDlgInformationCaption");
    case Plat::mtConfirmation: return LocalText("strDlgConfirmationCaption");
    default: return LocalText("strDlgMessageCaption");
  }
}

std::vector<TQorButtonCaption> QorButtonCaptions(Plat::TMsgDlgButtons Buttons) {
  std::vector<TQorButtonCaption> R;
  for (const TButtonInfo& B : ButtonInfos) {
    // Buttons is a bit set, so mbYes | mbNo keeps two rows, and the table's order, not the
    // caller's, decides theirs.
    if (!(Buttons & B.Button)) continue;
    TQorButtonCaption C;
    C.Button = B.Button;
    C.ModalResult = B.ModalResult;
    C.Localized = B.Key != nullptr;
    if (B.Key) C.Caption = LocalText(B.Key);
    R.push_back(std::move(C));
  }
  return R;
}

int32_t QorMessageDlg(const std::string& Msg, int32_t DlgType, Plat::TMsgDlgButtons Buttons) {
  std::vector<std::pair<Plat::TMsgDlgButtons, std::string>> Captions;
  for (const TQorButtonCaption& B : QorButtonCaptions(Buttons))
    if (B.Localized) Captions.emplace_back(B.Button, B.Caption);
  int32_t R = Plat::MessageDlg(Msg, QorDialogCaption(DlgType), TypeOf(DlgType), Buttons, std::move(Captions));
  // A dialog closed without a button (its close box, Escape) answers Cancel.
  return R == Plat::mrNone ? Plat::mrCancel : R;
}

int32_t QorShowMessage(const std::string& Msg) { return QorMessageDlg(Msg, Plat::mtCustom, Plat::mbOK); }
