// The faction AI guide: its "#Aifg#" text and reading, the posture ratios from the factions'
// power totals, and the agendas and guides that travel in a saved game.
#include "forces/UGroup.h"
#include "tests/ai/ai_fixture.h"

namespace {

using aitest::TAITest;

// Compares a faction guide's text before and after reading, runs the posture calculation on set
// powers, and sends guides and agendas through a whole saved game. NewGuide is the text of an
// untouched guide, so the guide tests match complete strings against it. The posture cases share
// four factions whose relations and powers are laid down in SetUp, and read the result from the
// guide of F.
const char* const NewGuide = "#Aifg#0&NULL&NULL&NULL&#Aifg#NULL#Aifg#NULL#Aifg#50|50#Aifg#";

class GuideTest : public TAITest {};

TEST_F(GuideTest, ANewGuideWritesItsTextAndReadsBack) {
  TFaction* F = Faction("ARD");
  TAIFactionGuide G(F);
  EXPECT_EQ(G.Serialize(), NewGuide);
  G.UnSerialize(NewGuide);
  EXPECT_EQ(G.Serialize(), NewGuide);
  // The landings go in as 50, 40 and are written as 40, 50: the text follows ascending region
  // order, not the order read.
  G.LandingOps.UnSerialize("3&50|40|&NULL&12|&");
  G.AggroCoeffs.Add(7, 120);
  G.LandBuild = 30;
  const std::string S = G.Serialize();
  EXPECT_EQ(S, "#Aifg#3&40|50|&NULL&12|&#Aifg#7|120|#Aifg#NULL#Aifg#30|50#Aifg#");
  TAIFactionGuide H(F);
  H.UnSerialize(S);
  EXPECT_EQ(H.Serialize(), S);
  EXPECT_NE(F->Regions.Find(50), nullptr) << "a planned landing has its region view";
}

TEST_F(GuideTest, MalformedGuideTextsGiveEmptyParts) {
  TFaction* F = Faction("ARD");
  struct TCase {
    std::string Text, Written;
  };
  for (const TCase& C : std::vector<TCase>{
           {"", NewGuide},
           {"#Aifg#0&1|&2|&#Aifg#", NewGuide},  // three "&"-fields: no landings
           {"#Aifg#0&-1|5|99999|x|&NULL&NULL&#Aifg#NULL#Aifg#NULL#Aifg#bad#Aifg#",
            "#Aifg#0&0|5|&NULL&NULL&#Aifg#NULL#Aifg#NULL#Aifg#0|0#Aifg#"},
           {"garbage #Aifg#", NewGuide}}) {
    TAIFactionGuide G(F);
    G.UnSerialize(C.Text);
    // Of -1, 5, 99999 and x only 0 and 5 are written back, and the unreadable last part becomes
    // 0|0, not the 50|50 of a new guide.
    EXPECT_EQ(G.Serialize(), C.Written) << C.Text;
  }
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

class PostureTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    F = Faction("ARD");
    B = Faction("BOR");
    C = Faction("CAL");
    D = Faction("DRV");
    // Ardenia at war with Borvia only; Calmaria neutral to both until a case makes it an ally.
    Relate(F, B, -60);
    Relate(F, D, 0);
    Relate(F, C, 0);
    Relate(C, B, -40);
    // With a power of 1 everywhere, only the powers a case raises can move the result.
    for (TFaction* X : {F, B, C, D}) X->AIGuide.LandPower = X->AIGuide.NavalPower = 1;
    F->AIGuide.LandPower = 1000;
  }
  void Relate(TFaction* X, TFaction* Y, int32_t V) { GameSim->Relations.SetValueByKeys(V, X->UID, Y->UID); }
  int32_t Posture(int32_t Kind) {
    F->SetFactionKind(Kind);
    TAIEngine E(*Host);
    E.CalcPostureRatios(*F);
    return F->AIGuide.LandPosture;
  }
  TFaction *F = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
};

TEST_F(PostureTest, EnemiesAgainstOwnAndAlliedStrength) {
  B->AIGuide.LandPower = 400;
  // 400 x 0.4 is 160, and 160 against an own power of 1000 is 16 per cent.
  EXPECT_EQ(Posture(2), 16) << "factor 0.4: threat 160";
  B->AIGuide.LandPower = 5000;
  EXPECT_EQ(Posture(2), 500) << "the cap";
  Relate(F, C, 80);
  C->AIGuide.LandPower = 1000;
  // The ally's 1000 counts as 500, so 5000 stands against 1500, which is 333 per cent.
  EXPECT_EQ(Posture(2), 333) << "an ally at war with the enemy adds half its power";
  // A guide whose totals were never counted (0) gives a defined posture.
  F->AIGuide.LandPower = 0;
  EXPECT_EQ(Posture(2), 500);
}

TEST_F(PostureTest, TheCapitalAdjustmentByKind) {
  B->AIGuide.LandPower = 400;
  const int32_t Kind2 = Posture(2);
  EXPECT_EQ(Kind2, 16);
  AIExtendTime = false;
  EXPECT_EQ(Posture(1), Kind2) << "kind 1 only with AIExtendTime";
  const int32_t Kind0 = Posture(0);
  AIExtendTime = true;
  // Kind0 was taken with AIExtendTime off; kind 1 changes from the result of kind 2 to that of
  // kind 0 when the option comes on.
  EXPECT_EQ(Posture(1), Kind0);
  EXPECT_GE(Kind0, 0);
}

TEST_F(GuideTest, ComputerFactionsAgendasAndGuidesTravelInTheSavedGame) {
  TFaction* Bor = Faction("BOR");
  TFaction* Ard = Faction("ARD");
  Bor->AILevel = 2;
  Ard->AILevel = 0;
  ASSERT_GT(Bor->Groups.Count(), 0);
  ASSERT_GT(Ard->Groups.Count(), 0);
  TAIADesc Desc;
  Desc.Kind = 2, Desc.BaseValue = 700, Desc.TargetRegion = 3, Desc.Fitness = 80, Desc.Priority = 50;
  Desc.BeginTurn = 1, Desc.EndTurn = 3;
  for (TFaction* X : {Bor, Ard}) {
    Desc.OwnerUID = X->Groups.Get(0)->UID;
    X->Groups.Get(0)->Agendas.AddFromDesc(Desc);
    Desc.Kind = 1;
    X->Groups.Get(0)->Agendas.AddFromDesc(Desc);
  }
  Bor->AIGuide.LocalInterests.Add(3, 150);
  Bor->AIGuide.NavBuild = 70;
  TStringList First;
  ASSERT_TRUE(GameSim->Serialize(First, nullptr));
  ASSERT_TRUE(GameSim->UnSerialize(First)) << AllLog();
  TStringList Second;
  ASSERT_TRUE(GameSim->Serialize(Second, nullptr));
  EXPECT_EQ(Second.Text(), First.Text());
  // Loading may replace the faction objects, so both pointers are looked up again before use.
  Bor = Faction("BOR");
  Ard = Faction("ARD");
  EXPECT_EQ(Bor->Groups.Get(0)->Agendas.Count(), 2);
  EXPECT_EQ(Bor->Groups.Get(0)->Agendas.Items(0)->OwnerUID, Bor->Groups.Get(0)->UID);
  EXPECT_EQ(Bor->AIGuide.NavBuild, 70);
  EXPECT_EQ(Bor->AIGuide.LocalInterests.GetValue(3), 150);
  EXPECT_TRUE(Ard->Groups.Get(0)->Agendas.Empty()) << "a human faction's stacks write no agendas";
}

}  // namespace
