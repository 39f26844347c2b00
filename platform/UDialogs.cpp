/*
 * Turns a message box call into a request and finds its answer. An installed answerer decides
 * alone; otherwise the default answer is returned, after the text has gone to the sink or to
 * standard error. Answerer and sink are plain globals without locking, and the answerer is not
 * owned, so it must be unset before it is destroyed.
 */
#include "platform/UDialogs.h"

#include <cstdio>

namespace Plat {

namespace {
TDialogAnswerer* GAnswerer = nullptr;
THeadlessDialogSink GSink = nullptr;

int32_t ResultOf(TMsgDlgButtons Button) {
  switch (Button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    default: return mrNone;
  }
}
}  // namespace

int32_t DefaultAnswer(TMsgDlgButtons Buttons) {
  if (Buttons & mbOK) return mrOk;
  if (Buttons & mbYes) return mrYes;
  // Walks the bits upwards: No with Cancel is 2 + 8, so bit 2 is met first and gives mrNo. The
  // loop stops at mbYesToAll, so a set of mbHelp alone falls through to mrCancel.
  for (TMsgDlgButtons B = 1; B <= mbYesToAll; B <<= 1)
    if (Buttons & B) return ResultOf(B);
  return mrCancel;
}

std::string AnswerName(int32_t Answer) {
  static const char* Names[] = {"None", "OK",  "Cancel", "Abort",    "Retry",    "Ignore",
                                "Yes",  "No",  "All",    "NoToAll",  "YesToAll"};
  // The names are indexed by modal result, so they must follow the order of the mr constants. A
  // value outside, such as 11, comes back as "11".
  if (Answer >= 0 && Answer <= mrYesToAll) return Names[Answer];
  return std::to_string(Answer);
}

void SetDialogAnswerer(TDialogAnswerer* Answerer) { GAnswerer = Answerer; }
TDialogAnswerer* DialogAnswerer() { return GAnswerer; }
void SetHeadlessDialogSink(THeadlessDialogSink Sink) { GSink = Sink; }

int32_t MessageDlg(const std::string& Text, const std::string& Caption, TMsgDlgType Type,
                   TMsgDlgButtons Buttons,
                   std::vector<std::pair<TMsgDlgButtons, std::string>> ButtonCaptions) {
  TDialogRequest R;
  R.ButtonCaptions = std::move(ButtonCaptions);
  R.Caption = Caption;
  R.Text = Text;
  R.Type = Type;
  R.Buttons = Buttons;
  R.DefaultAnswer = DefaultAnswer(Buttons);
  if (GAnswerer) return GAnswerer->Answer(R);
  if (GSink) {
    GSink(R, R.DefaultAnswer);
  } else {
    std::fprintf(stderr, "%s%s%s [%s]\n", Caption.c_str(), Caption.empty() ? "" : ": ", Text.c_str(),
                 AnswerName(R.DefaultAnswer).c_str());
  }
  return R.DefaultAnswer;
}

int32_t ShowMessage(const std::string& Text) { return MessageDlg(Text, std::string(), mtCustom, mbOK); }

int32_t TScriptedAnswerer::Answer(const TDialogRequest& Request) {
  // Recorded before the script is consulted, so requests answered by default are kept too.
  Requests.push_back(Request);
  if (FScript.empty()) return Request.DefaultAnswer;
  int32_t A = FScript.front();
  FScript.pop_front();
  return A;
}

}  // namespace Plat
