// Agenda definitions: loading a folder (subfolders too), the UID sequence check, the keys'
// reading and reports, the descriptor a definition fills, and the sample module's 36.
#include "database/UAgendaDefs.h"
#include "tests/support/TestEnv.h"

namespace {

class AgendaDefsTest : public qortest::TQorTest {
protected:
  // One definition file; Extra lines are appended as given.
  void Def(const std::string& Rel, const std::string& UID, const std::string& Extra = "") {
    // An empty UID leaves the key out altogether, which gives a file without a UID.
    std::string Body = UID.empty() ? std::string() : "UID = " + UID + "\n";
    Body += "Kind = 1\nName = Goal " + UID + "\nTypeInfoString = Goal_" + UID +
            "\nLock_F = 0\nLock_P = 0\nDuration_F = 0\nDuration_P = 0\n" + Extra;
    Write("AI/" + Rel, Body);
  }
  // The index the critical sequence report names; -1 when there is none.
  int32_t SequenceReportAt() {
    for (const std::string& L : LogLines()) {
      const size_t At = L.find(" Index ");
      // All three marks must stand in the same line, so another critical report is not taken for
      // the sequence report.
      if (L.find("[Critical ]") != std::string::npos && L.find("TAgendaDefs.LoadFromFile") != std::string::npos &&
          At != std::string::npos)
        return std::stoi(L.substr(At + 7));
    }
    return -1;
  }
};

TEST_F(AgendaDefsTest, UIDsMustRunFromZeroWithoutGaps) {
  for (const char* U : {"0", "1", "2", "4"}) Def(std::string("d") + U + ".qor", U);
  TAgendaDefs Defs(P("AI"), nullptr);
  EXPECT_EQ(Defs.Count(), 4);
  // Position 3 holds UID 4, the first place where position and UID differ; the file is kept all
  // the same.
  EXPECT_EQ(SequenceReportAt(), 3) << AllLog();
}

TEST_F(AgendaDefsTest, AFileWithoutUIDSortsFirstAndIsReportedAtIndexZero) {
  Def("a.qor", "0");
  Def("Sub/b.qor", "");
  TAgendaDefs Defs(P("AI"), nullptr);
  ASSERT_EQ(Defs.Count(), 2) << "the file without UID is kept, the subfolder searched";
  // A missing UID reads as INT32_MIN, which sorts before 0 and so breaks the sequence at the very
  // first position.
  EXPECT_EQ(Defs.TObjectList<TAgendaDef>::Get(0)->UID, INT32_MIN);
  EXPECT_EQ(SequenceReportAt(), 0) << AllLog();
  EXPECT_EQ(CountInLog("Incorrect Value for database object (UID) in file"), 1);
}

TEST_F(AgendaDefsTest, KeysFlagsAndTheDescriptorsTheyFill) {
  int32_t Turn = 7;
  // Only 1 switches a flag on: both 2 and "yes" read as false.
  Def("0.qor", "0", "ClearOnArrival = 2\nClearIfHostile = yes\n");
  Def("1.qor", "1", "ClearOnArrival = 1\nClearIfHostile = 1\n");
  Write("AI/2.qor",
        "UID = 2\nKind = x\nName = Abc\nTypeInfoString = Attack_Region\nLock_F = -1\nLock_P = 50\n"
        "Duration_F = -1\nDuration_P = 2\n");
  TAgendaDefs Defs(P("AI"), &Turn);
  ASSERT_EQ(Defs.Count(), 3);
  EXPECT_FALSE(Defs.Get(0)->ClearOnArrival);
  EXPECT_FALSE(Defs.Get(0)->ClearIfHostile);
  EXPECT_TRUE(Defs.Get(1)->ClearOnArrival);
  EXPECT_TRUE(Defs.Get(1)->ClearIfHostile);
  EXPECT_EQ(Defs.Get(2)->Kind, INT32_MIN);
  EXPECT_EQ(CountInLog("Incorrect Value for database object (Kind) in file"), 1);
  EXPECT_EQ(CountInLog("Incorrect entry for database object (Name): Length < 3"), 1) << "3 characters or fewer";
  EXPECT_EQ(Defs.TypeInfoToDef("attack_region", true), Defs.Get(2));
  TAIADesc D;
  Defs.InitAIADesc("Attack_Region", D);
  // The descriptor's kind is the definition's number, 2, and not its Kind key, which was
  // unreadable and holds INT32_MIN.
  EXPECT_EQ(D.Kind, 2);
  EXPECT_EQ(D.Priority, 50);
  EXPECT_EQ(D.BeginTurn, 7);
  // Lock_F -1 lets Lock_P set the priority, and Duration_F -1 lets Duration_P set the length: turn
  // 7 plus 2 is 9.
  EXPECT_EQ(D.EndTurn, 9);
  // Lock_F and Duration_F 0: priority 0 and no duration.
  Defs.InitAIADesc(1, D);
  EXPECT_EQ(D.Kind, 1);
  EXPECT_EQ(D.Priority, 0);
  EXPECT_EQ(D.EndTurn, -1);
  // Not found: the initial descriptor.
  Defs.InitAIADesc("Nothing_Like_It", D);
  // The failed search also wipes what the previous call left in D.
  EXPECT_EQ(D.Kind, 0);
  EXPECT_EQ(D.BaseValue, INT32_MIN);
  EXPECT_EQ(CountInLog("NOTHING_LIKE_IT"), 1);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(AgendaDefsTest, BadFilesGiveReportsNotACrash) {
  Write("AI/a.qor", "UID = 99\n");
  Write("AI/b.qor", "UID = 0\nUID = 0\nLock_F = 1.5\nDuration_F =\n");
  Write("AI/c.qor", "UID = 0\n");
  Write("AI/d.qor", std::string(1 << 20, 'x'));
  TAgendaDefs Defs(P("AI"), nullptr);
  EXPECT_EQ(Defs.Count(), 4);
  EXPECT_GE(SequenceReportAt(), 0);
  // Files b and c both have UID 0, and either may stand at position 1. The check holds for both:
  // 1.5 is no integer, and c has no Lock_F.
  EXPECT_EQ(Defs.Get(1)->Lock_F, INT32_MIN);
  // Out of range: reported, and definition 0 answers.
  EXPECT_EQ(Defs.Get(50), Defs.Get(0));
  TAIADesc D;
  Defs.InitAIADesc(50, D);
  EXPECT_EQ(D.Kind, 0);
  TAgendaDefs Empty;
  // An empty list has no definition 0 to fall back on, so callers can get null here.
  EXPECT_EQ(Empty.Get(0), nullptr);
}

TEST_F(AgendaDefsTest, TheSampleModuleHasThirtySixInSequence) {
  TAgendaDefs Defs(GameData("AI"), nullptr);
  ASSERT_EQ(Defs.Count(), 36);
  for (int32_t I = 0; I < Defs.Count(); ++I) {
    EXPECT_EQ(Defs.Get(I)->UID, I);
    // Position, UID and Kind must agree, since agendas and definitions are matched by these
    // numbers.
    EXPECT_EQ(Defs.Get(I)->Kind, I);
  }
  EXPECT_NE(Defs.TypeInfoToDef("Attack_Region", true), nullptr);
  EXPECT_NE(Defs.TypeInfoToDef("Defend_Region", true), nullptr);
  EXPECT_EQ(Reports().size(), 1u) << "only the summary: " << AllLog();
}

}  // namespace
