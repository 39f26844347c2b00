// Modal message boxes. A window installs an answerer that shows them; without one (headless:
// background hosting, tests, benchmarks) a box hands its text to the headless sink (the log)
// and takes its default answer at once, never blocking. Tests script the answers with
// TScriptedAnswerer.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace Plat {

// Dialog types, with the values of the class library's message-dialog types.
enum TMsgDlgType : int32_t {
  mtWarning = 0,
  mtError = 1,
  mtInformation = 2,
  mtConfirmation = 3,
  mtCustom = 4
};

// A set of buttons.
using TMsgDlgButtons = uint32_t;
constexpr TMsgDlgButtons mbYes = 1u << 0;
constexpr TMsgDlgButtons mbNo = 1u << 1;
constexpr TMsgDlgButtons mbOK = 1u << 2;
constexpr TMsgDlgButtons mbCancel = 1u << 3;
constexpr TMsgDlgButtons mbAbort = 1u << 4;
constexpr TMsgDlgButtons mbRetry = 1u << 5;
constexpr TMsgDlgButtons mbIgnore = 1u << 6;
constexpr TMsgDlgButtons mbAll = 1u << 7;
constexpr TMsgDlgButtons mbNoToAll = 1u << 8;
constexpr TMsgDlgButtons mbYesToAll = 1u << 9;
constexpr TMsgDlgButtons mbHelp = 1u << 10;

// Modal results.
constexpr int32_t mrNone = 0;
constexpr int32_t mrOk = 1;
constexpr int32_t mrCancel = 2;
constexpr int32_t mrAbort = 3;
constexpr int32_t mrRetry = 4;
constexpr int32_t mrIgnore = 5;
constexpr int32_t mrYes = 6;
constexpr int32_t mrNo = 7;
constexpr int32_t mrAll = 8;
constexpr int32_t mrNoToAll = 9;
constexpr int32_t mrYesToAll = 10;

struct TDialogRequest {
  std::string Caption;   // window caption ('' for a plain box: the program's title)
  std::string Text;
  TMsgDlgType Type = mtCustom;
  TMsgDlgButtons Buttons = mbOK;
  int32_t DefaultAnswer = mrOk;
  // Captions given for some buttons (the player's language); the others keep the
  // dialog's own.
  std::vector<std::pair<TMsgDlgButtons, std::string>> ButtonCaptions;
};

// The default button of a standard dialog: OK, else Yes, else the first of the set in the
// order of the button constants; Cancel for an empty set.
int32_t DefaultAnswer(TMsgDlgButtons Buttons);
// English name of a modal result ("Yes", "No" ...), for logs.
std::string AnswerName(int32_t Answer);

// Shows dialogs and answers the modal result of the button pressed.
class TDialogAnswerer {
public:
  virtual ~TDialogAnswerer() = default;
  virtual int32_t Answer(const TDialogRequest& Request) = 0;
};

// The answerer in use; nullptr means headless.
void SetDialogAnswerer(TDialogAnswerer* Answerer);
TDialogAnswerer* DialogAnswerer();

// Where headless boxes put their text; without a sink they write to standard error.
using THeadlessDialogSink = void (*)(const TDialogRequest& Request, int32_t Answer);
void SetHeadlessDialogSink(THeadlessDialogSink Sink);

// A modal message dialog; answers the modal result.
int32_t MessageDlg(const std::string& Text, const std::string& Caption, TMsgDlgType Type,
                   TMsgDlgButtons Buttons,
                   std::vector<std::pair<TMsgDlgButtons, std::string>> ButtonCaptions = {});
// A plain box with the text and an OK button.
int32_t ShowMessage(const std::string& Text);

// Answers from a script, in order; once the script is used up, the default answer. Every
// request is kept for inspection.
class TScriptedAnswerer : public TDialogAnswerer {
public:
  void Push(int32_t Answer) { FScript.push_back(Answer); }
  int32_t Answer(const TDialogRequest& Request) override;
  std::vector<TDialogRequest> Requests;

private:
  std::deque<int32_t> FScript;
};

}  // namespace Plat
