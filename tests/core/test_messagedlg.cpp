// Message dialogs: the localized window caption by dialog type, the localized button captions
// by modal result, the answers, and the headless form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ULocalize.h"
#include "core/UQorMessageDlg.h"
#include "test_zip_util.h"

namespace {

using namespace ZipTestUtil;

// Answers dialogs by itself, with OK unless a test pushes something else, and keeps the requests
// so a test can look at what would have been shown. The captions come from the global texts, so
// these are cleared before and after a test.
class MessageDlgTest : public TAnsweredTest {
protected:
  MessageDlgTest() : TAnsweredTest(Plat::mrOk) {}
  void SetUp() override {
    TAnsweredTest::SetUp();
    ClearLocalTexts();
  }
  void TearDown() override {
    ClearLocalTexts();
    TAnsweredTest::TearDown();
  }

  // Each key gets its own name in angle brackets as text, so a wrong caption shows at once which
  // key was read. Retry and Help have no key here.
  static void LoadCaptions() {
    for (const char* K : {"strDlgWarningCaption", "strDlgErrorCaption", "strDlgInformationCaption",
                          "strDlgConfirmationCaption", "strDlgMessageCaption", "strBtnOkCaption", "strBtnCancelCaption",
                          "strBtnAbortCaption", "strBtnIgnoreCaption", "strBtnYesCaption", "strBtnNoCaption",
                          "strBtnAllCaption", "strBtnNoToAllCaption", "strBtnYesToAllCaption"})
      SetLocalText(K, std::string("<") + K + ">");
  }
};

TEST_F(MessageDlgTest, WindowCaptionByDialogType) {
  LoadCaptions();
  // Type is a plain number as a caller may pass it, Shown the dialog kind that must come out. 9
  // and -1 lie outside the kinds and fall back to the custom dialog.
  struct TCase {
    int32_t Type;
    const char* Key;
    Plat::TMsgDlgType Shown;
  };
  const TCase Cases[] = {
      {0, "strDlgWarningCaption", Plat::mtWarning},
      {1, "strDlgErrorCaption", Plat::mtError},
      {2, "strDlgInformationCaption", Plat::mtInformation},
      {3, "strDlgConfirmationCaption", Plat::mtConfirmation},
      {4, "strDlgMessageCaption", Plat::mtCustom},
      {9, "strDlgMessageCaption", Plat::mtCustom},
      {-1, "strDlgMessageCaption", Plat::mtCustom},
  };
  for (const TCase& C : Cases) {
    // Emptied per row, so that element 0 is the request of this row.
    Answers.Requests.clear();
    EXPECT_EQ(QorMessageDlg("Text", C.Type, Plat::mbOK), Plat::mrOk);
    ASSERT_EQ(Answers.Requests.size(), 1u);
    EXPECT_EQ(Answers.Requests[0].Caption, std::string("<") + C.Key + ">") << C.Type;
    EXPECT_EQ(Answers.Requests[0].Type, C.Shown) << C.Type;
    EXPECT_EQ(Answers.Requests[0].Text, "Text");
  }
}

TEST_F(MessageDlgTest, ButtonCaptionsByModalResult) {
  LoadCaptions();
  // Sets each bit of the mask, including any that stand for no button; the eleven entries wanted
  // show that such bits add nothing.
  std::vector<TQorButtonCaption> B = QorButtonCaptions(~Plat::TMsgDlgButtons{0});
  struct TWant {
    int32_t Result;
    std::string Caption;
    bool Localized;
  };
  // The order counts: buttons come in the order of this list, which is not that of their modal
  // results.
  const std::vector<TWant> Want = {
      {Plat::mrYes, "<strBtnYesCaption>", true},         {Plat::mrNo, "<strBtnNoCaption>", true},
      {Plat::mrOk, "<strBtnOkCaption>", true},           {Plat::mrCancel, "<strBtnCancelCaption>", true},
      {Plat::mrAbort, "<strBtnAbortCaption>", true},     {Plat::mrRetry, "", false},
      {Plat::mrIgnore, "<strBtnIgnoreCaption>", true},   {Plat::mrAll, "<strBtnAllCaption>", true},
      {Plat::mrNoToAll, "<strBtnNoToAllCaption>", true}, {Plat::mrYesToAll, "<strBtnYesToAllCaption>", true},
      {Plat::mrNone, "", false},  // Help
  };
  // Stops here on a wrong size, as the loop indexes both lists.
  ASSERT_EQ(B.size(), Want.size());
  for (size_t I = 0; I < Want.size(); ++I) {
    EXPECT_EQ(B[I].ModalResult, Want[I].Result) << I;
    EXPECT_EQ(B[I].Caption, Want[I].Caption) << I;
    EXPECT_EQ(B[I].Localized, Want[I].Localized) << I;
  }
}

TEST_F(MessageDlgTest, CrashReportOfferAnswersYesNoOrIgnore) {
  LoadCaptions();
  const Plat::TMsgDlgButtons Buttons = Plat::mbYes | Plat::mbNo | Plat::mbIgnore;
  std::vector<TQorButtonCaption> B = QorButtonCaptions(Buttons);
  ASSERT_EQ(B.size(), 3u);
  EXPECT_EQ(B[0].Caption, "<strBtnYesCaption>");
  EXPECT_EQ(B[1].Caption, "<strBtnNoCaption>");
  EXPECT_EQ(B[2].Caption, "<strBtnIgnoreCaption>");
  // Queued answers are used up in this order, one per dialog.
  for (int32_t A : {Plat::mrYes, Plat::mrNo, Plat::mrIgnore}) Answers.Push(A);
  // 6, 7 and 5 are the Windows values of Yes, No and Ignore, so a changed constant would fail
  // here.
  EXPECT_EQ(QorMessageDlg("Mail?", Plat::mtConfirmation, Buttons), 6);
  EXPECT_EQ(QorMessageDlg("Mail?", Plat::mtConfirmation, Buttons), 7);
  EXPECT_EQ(QorMessageDlg("Mail?", Plat::mtConfirmation, Buttons), 5);
  const std::vector<std::pair<Plat::TMsgDlgButtons, std::string>> Captions = {
      {Plat::mbYes, "<strBtnYesCaption>"}, {Plat::mbNo, "<strBtnNoCaption>"}, {Plat::mbIgnore, "<strBtnIgnoreCaption>"}};
  for (const Plat::TDialogRequest& R : Answers.Requests) {
    EXPECT_EQ(R.Caption, "<strDlgConfirmationCaption>");
    EXPECT_EQ(R.Buttons, Buttons);
    EXPECT_EQ(R.ButtonCaptions, Captions);  // the dialog shows the player's language
  }
  // Closed without a button: Cancel.
  Answers.Push(Plat::mrNone);
  // Cancel is returned though the dialog offers no such button, so a caller has to expect it
  // besides the three.
  EXPECT_EQ(QorMessageDlg("Mail?", Plat::mtConfirmation, Buttons), Plat::mrCancel);
}

TEST_F(MessageDlgTest, BeforeTheStringsAreLoadedCaptionsAreEmpty) {
  // Without texts the dialog is still shown and answered. The OK is the fixture's default answer,
  // though only Yes and No are offered.
  EXPECT_EQ(QorMessageDlg("Early", Plat::mtError, Plat::mbYes | Plat::mbNo), Plat::mrOk);
  EXPECT_EQ(Answers.Requests.at(0).Caption, "");
  for (const TQorButtonCaption& B : QorButtonCaptions(Plat::mbYes | Plat::mbNo)) EXPECT_EQ(B.Caption, "");
}

TEST_F(MessageDlgTest, ShowMessageIsACustomDialogWithOk) {
  LoadCaptions();
  EXPECT_EQ(QorShowMessage("Note"), Plat::mrOk);
  ASSERT_EQ(Answers.Requests.size(), 1u);
  EXPECT_EQ(Answers.Requests[0].Type, Plat::mtCustom);
  EXPECT_EQ(Answers.Requests[0].Buttons, Plat::mbOK);
  EXPECT_EQ(Answers.Requests[0].Caption, "<strDlgMessageCaption>");
}

TEST_F(MessageDlgTest, HeadlessTheTextIsLoggedAndTheDefaultTakenAtOnce) {
  LoadCaptions();
  // With no answerer there is nobody to press a button, so the calls below must return without
  // waiting.
  TAnswererScope Headless(nullptr);
  // The default depends on the buttons offered: Yes in the first call, No where the choice is No
  // or Cancel, OK where it stands alone.
  EXPECT_EQ(QorMessageDlg("Stop?", Plat::mtConfirmation, Plat::mbYes | Plat::mbNo | Plat::mbIgnore), Plat::mrYes);
  EXPECT_EQ(QorMessageDlg("Go on?", Plat::mtWarning, Plat::mbNo | Plat::mbCancel), Plat::mrNo);
  EXPECT_EQ(QorShowMessage("Done"), Plat::mrOk);
  std::string All = LogText();
  // The log carries the localized window caption but the plain name of the button, not its
  // localized caption.
  EXPECT_NE(All.find("Message box: <strDlgConfirmationCaption>: Stop? -> Yes"), std::string::npos) << All;
  EXPECT_NE(All.find("Message box: <strDlgWarningCaption>: Go on? -> No"), std::string::npos) << All;
  EXPECT_NE(All.find("Message box: <strDlgMessageCaption>: Done -> OK"), std::string::npos) << All;
}

}  // namespace
