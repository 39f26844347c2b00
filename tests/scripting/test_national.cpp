// The commands of a faction's national character and behaviour on the sample game: its
// attributes and research, national regions and resource sites, replacements and automatic
// raising, behaviour settings, the computer player's settings, rulers, leaders, taxes,
// dynamic graphics and game rules; bad input of every kind costs report lines, never a crash.
#include <fstream>

#include "core/UGlobVar.h"
#include "database/UFactionDef.h"
#include "database/UResearchDef.h"
#include "database/URulerDef.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

// Shared state for the tests below: each builds script lines, runs them through Act on a freshly
// read sample game, then checks the game's objects and the run's report. The research rule, the
// report prefix and the depth cap are globals, so their old values are kept here and put back at
// the end.
class National : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    OldPrefix = ResReportPrefix;
    OldDepth = MaxItemRunDepth;
    OldResearches = rulResearches;
    // Reports of item runs are named from this prefix, the faction's tag and the item's name, as
    // in ResSctReport_ARD_Breech-loading Artillery.txt. Pointing it at the test's report folder
    // lets ReportFile read them back.
    ResReportPrefix = ReportFolder + "\\ResSctReport";
    G = &SampleGame();
    E = &EngineOf(*G);
  }
  void TearDown() override {
    // Put back before the base class tears down, so a test that lowers the cap or switches the
    // rule leaves nothing behind for the next one.
    ResReportPrefix = OldPrefix;
    MaxItemRunDepth = OldDepth;
    rulResearches = OldResearches;
    TScriptTest::TearDown();
  }
  TFaction* Faction(const std::string& Tag) { return E->FindFactionByTag(Tag); }
  // The lines as the actions of an event that may always occur; the run's error count.
  int32_t Act(const std::vector<std::string>& Lines) {
    std::vector<std::string> All = {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions"};
    All.insert(All.end(), Lines.begin(), Lines.end());
    All.push_back("EndEvent");
    return Run(*E, All);
  }
  // Looks at the report of the latest run: a line found once after one Act can be expected zero
  // times after the next.
  int32_t Count(const std::string& Text) { return CountIn(*E, Text); }
  // The research template of the test's Events folder: the effect event of item 6.
  void WriteTemplate(const std::vector<std::string>& Actions) {
    // Opening the file empties it, so a second call replaces the template. Binary mode keeps the
    // written CR LF pairs as they are on every platform.
    std::ofstream F(Dir / "Events" / "ResearchTemplate.sct", std::ios::binary);
    F << "StartEvent = Breech loaders adopted|999|0|NULL|NULL|NULL|NULL\r\nConditions\r\nActions\r\n";
    for (const std::string& L : Actions) F << L << "\r\n";
    F << "EndEvent\r\n";
  }
  // Gives null when the faction's list lacks the item, which SetItem relies on to decide whether
  // to add it.
  TResearchItem* Item(TFaction* F, int32_t UID) { return F->Research.GetItemByUID(UID); }
  // Writes the progress straight into the list, past the commands, so no effects are applied and
  // no script runs. The UID must exist in the game's research definitions when the item is new,
  // because its name is copied from there.
  void SetItem(TFaction* F, int32_t UID, int32_t Progress) {
    TResearchItem* I = Item(F, UID);
    if (!I) {
      I = F->Research.NewItem();
      I->UID = UID;
      I->Name = G->ResearchDefs->GetByUID(UID)->Name;
    }
    I->Progress = Progress;
  }

  TGameSim* G = nullptr;
  TScriptEngine* E = nullptr;
  std::string OldPrefix;
  int32_t OldDepth = 0;
  bool OldResearches = false;
};

// ---- attributes and research ----------------------------------------------------------------

TEST_F(National, SetFactionAttribute) {
  TFaction* Ard = Faction("ARD");
  struct TCase {
    std::string Params;
    int32_t Errors;
    const char* Line;
  };
  // Each case gives the parameters, the errors expected and a line that must stand once in the
  // report. The last value, 99999999999, does not fit in 32 bits and is reported as no number
  // instead of being cut down.
  for (const TCase& C : std::vector<TCase>{
           {"20;3", 1, "=> SetFactionAttribute: Attribute Value out of range, set to NoUID."},
           {"10;3", 0, "SetFactionAttribute: Attribute \"Tech\" of Faction"},
           {"130;1", 1, "=> SetFactionAttribute: Unknown Attribute Kind."},
           {"abc;1", 1, "=> SetFactionAttribute: Parameter 1 is not a number. Check if correct Alias used."},
           {"10", 1, "=> SetFactionAttribute, need to have exactly 2 parameter"},
           {"99999999999;1", 1, "=> SetFactionAttribute: Parameter 1 is not a number."}}) {
    SCOPED_TRACE(C.Params);
    EXPECT_EQ(Act({"SelectFaction = ARD", "SetFactionAttribute = " + C.Params}), C.Errors);
    EXPECT_EQ(Count(C.Line), 1) << ReportFile();
  }
  // Kind 20 is stored as -1 although its value was refused, while kind 10 keeps the 3. Checking
  // after the loop also shows that the later bad lines changed neither.
  EXPECT_EQ(Ard->Attributes.Trade, -1);
  EXPECT_EQ(Ard->Attributes.Tech, 3);
  // The selection outlives a run, so it is cleared by hand to reach the branch without a faction.
  E->FactionSel = nullptr;
  EXPECT_EQ(Act({"SetFactionAttribute = 10;1"}), 1);
  EXPECT_EQ(Count("=> SetFactionAttribute: No faction selected"), 1);
}

TEST_F(National, SetTechDiscoveryAppliesTheEffectsOnceMastered) {
  TFaction* Ard = Faction("ARD");
  // The *FacTag* mark is filled in with the tag of the faction that mastered the item, so the same
  // template serves each faction. An entrenchment base of 7 is the trace that the effect event
  // ran.
  WriteTemplate({"SelectFaction = *FacTag*", "SetFacMaxEntrench = 7"});
  rulResearches = false;
  EXPECT_EQ(Act({"SelectFaction = ARD", "SetTechDiscovery = 6;100"}), 1);
  EXPECT_EQ(Count("=> SetTechDiscovery: Game rule not activated, command ignored"), 1);

  rulResearches = true;
  // Starting at 60 makes the command cross into mastery; an item already at 100 would be refused
  // as mastered and its effects would not run.
  SetItem(Ard, 6, 60);
  EXPECT_EQ(Act({"SelectFaction = ARD", "SetTechDiscovery = 6;100"}), 0) << ReportFile();
  EXPECT_EQ(Item(Ard, 6)->Progress, 100);
  EXPECT_EQ(Count("SetTechDiscovery: Discovery Percentage for RI 6 set to 100"), 1) << ReportFile();
  // The effect event ran for Ardenia, its report under the item's name.
  EXPECT_EQ(Ard->GetEntrenchBase(), 7);
  EXPECT_NE(ReportFile("ResSctReport_ARD_Breech-loading Artillery.txt").find("No error in this script"),
            std::string::npos);

  // A mastered item is frozen: asking for 50 leaves 100 and is noted in the report, but does not
  // count as an error.
  EXPECT_EQ(Act({"SelectFaction = ARD", "SetTechDiscovery = 6;50"}), 0);
  EXPECT_EQ(Count("already mastered, Discovery Percentage can not be changed anymore"), 1);
  EXPECT_EQ(Item(Ard, 6)->Progress, 100);

  // Checks, a new item, and UIDs beyond the list.
  Ard->Research.Clear();
  // The range includes both ends, so 101 is the first value above it that is refused.
  EXPECT_EQ(Act({"SelectFaction = ARD", "SetTechDiscovery = 6;101"}), 1);
  EXPECT_EQ(Count("Out of allowed range [0..100]"), 1);
  // Four lines cost five errors, so the total follows the faults found and not the number of
  // lines.
  EXPECT_EQ(Act({"SelectFaction = ARD", "SetTechDiscovery = 9999999;10", "SetTechDiscovery = -1;10",
                 "SetTechDiscovery = NULL;NULL", "SetTechDiscovery = 6"}),
            5);
  EXPECT_EQ(Count("Out of range"), 2);
  // An item missing from the list is added with the progress asked for, so a script need not
  // introduce it first.
  EXPECT_EQ(Act({"SelectFaction = ARD", "SetTechDiscovery = 5;30"}), 0);
  EXPECT_EQ(Count("SetTechDiscovery: RI not known, will be added"), 1);
  ASSERT_NE(Item(Ard, 5), nullptr);
  EXPECT_EQ(Item(Ard, 5)->Progress, 30);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// An effect event that masters the item for the next faction nests a run in its own; the chain
// stops at the depth cap with one counted line, and every run still writes its report.
TEST_F(National, ItemRunsNestNoDeeperThanTheCap) {
  rulResearches = true;
  WriteTemplate({"SelectFaction = ARD", "MakeTechKnown = 6;Replace;100;RunScript", "SelectFaction = BOR",
                 "MakeTechKnown = 6;Replace;100;RunScript", "SelectFaction = CAL",
                 "MakeTechKnown = 6;Replace;100;RunScript", "SelectFaction = DRV",
                 "MakeTechKnown = 6;Replace;100;RunScript"});
  // A faction that already masters the item would be skipped without a run, so the lists must be
  // empty for the chain to form.
  for (const char* Tag : {"ARD", "BOR", "CAL", "DRV"}) Faction(Tag)->Research.Clear();
  MaxItemRunDepth = 2;
  // The outer run reports no error although a deeper one is refused: the refusal is counted in the
  // report of the run that asked for it, here Borvia's.
  EXPECT_EQ(Act({"SelectFaction = ARD", "MakeTechKnown = 6;Replace;100;RunScript"}), 0) << ReportFile();
  // The depth must return to 0 even after a refusal; a leftover count would use up the cap for
  // later runs.
  EXPECT_EQ(ItemRunDepthNow(), 0);
  // ARD's run (depth 1) masters for BOR (depth 2), whose event masters for CAL: refused there.
  const std::string Cal = ReportFile("ResSctReport_BOR_Breech-loading Artillery.txt");
  EXPECT_NE(Cal.find("=> MakeTechKnown: effects script of Breech-loading Artillery not run, item runs nest deeper "
                     "than 2"),
            std::string::npos)
      << Cal;
  // Calmaria's run never started, so it has no report. Its item still stands at 100 below: the cap
  // holds back the script, not the mastery.
  EXPECT_FALSE(std::filesystem::exists(Dir / "Reports" / "ResSctReport_CAL_Breech-loading Artillery.txt"));
  for (const char* Tag : {"ARD", "BOR", "CAL", "DRV"}) EXPECT_EQ(Item(Faction(Tag), 6)->Progress, 100) << Tag;
}

// ---- regions and resource sites -------------------------------------------------------------

TEST_F(National, NationalAndClaimedRegions) {
  TFaction* Ard = Faction("ARD");
  Ard->NationalRegions.Clear();
  // A region already listed is not added again: 12;12;15 gives two entries and two report lines.
  EXPECT_EQ(Act({"SelectFaction = ARD", "AddNationalRegions = 12;12;15"}), 0);
  EXPECT_EQ(Ard->NationalRegions.ToText(','), "12,15,");
  EXPECT_EQ(Count("National region added"), 2);
  // Removing a region that is not listed is neither an error nor reported as a removal.
  EXPECT_EQ(Act({"SelectFaction = ARD", "RemNationalRegions = 40"}), 0);
  EXPECT_EQ(Count("National region removed"), 0);
  EXPECT_EQ(Act({"SelectFaction = ARD", "RemNationalRegions = 12", "AddClaimedRegions = 44", "RemClaimedRegions = 44"}), 0);
  EXPECT_EQ(Ard->NationalRegions.ToText(','), "15,");
  EXPECT_EQ(Ard->ClaimedRegions.Count(), 0);
  // A line naming 0 twice when 0 stands twice: the second is an alias fault and stays.
  Ard->NationalRegions.AddInt(0);
  Ard->NationalRegions.AddInt(0);
  // The first 0 removes one of the two entries and the second is refused, so 15,0, remains with
  // one error.
  EXPECT_EQ(Act({"SelectFaction = ARD", "RemNationalRegions = 0;0"}), 1);
  EXPECT_EQ(Count("Two regions have the UID 0, alias problem in:"), 1);
  EXPECT_EQ(Ard->NationalRegions.ToText(','), "15,0,");
  E->FactionSel = nullptr;
  // The missing faction and the missing parameters are counted separately, which makes two errors
  // for one line.
  EXPECT_EQ(Act({"AddNationalRegions"}), 2);
}

TEST_F(National, ResourceSites) {
  TRegionCmn* C = G->RegionCmns->Fetch(12);
  C->ResSites.Clear();
  C->KnownResSites.Clear();
  const std::string Sel = "SelectRegion = 12";
  EXPECT_EQ(Act({"SelectFaction = ARD", Sel, "ChgResSites = 3;2"}), 0) << ReportFile();
  EXPECT_EQ(C->ResSites.GetValue(3), 2);
  // The change is added to the amount: 2 - 5 is below zero, so the entry is removed and no
  // negative amount is stored.
  EXPECT_EQ(Act({"SelectFaction = ARD", Sel, "ChgResSites = 3;-5"}), 0);
  EXPECT_FALSE(C->ResSites.ContainsKey(3));
  EXPECT_EQ(Act({"SelectFaction = ARD", Sel, "ChgResSites = 3;2;4"}), 1);
  EXPECT_EQ(Count("=> ChgResSites, Specify a list of paired values"), 1);

  C->ResSites.SetValue(3, 4, false, true);
  C->ResSites.SetValue(5, 1, false, true);
  // Discovery cannot exceed what the region holds: 10 asked against 4 present gives 4 known, while
  // the report still names the 10.
  EXPECT_EQ(Act({"SelectFaction = ARD", Sel, "DiscoverResSites = 3;10"}), 0);
  EXPECT_EQ(C->KnownResSites.GetValue(3), 4);
  EXPECT_EQ(Count("changed by: 10"), 1);
  EXPECT_EQ(Act({"SelectFaction = ARD", Sel, "DiscoverResSites = -999"}), 0);
  EXPECT_EQ(C->KnownResSites.Count(), 0);
  // A single value is not a pair. Both 999 and 5 make the whole list known, so 5 alone does not
  // mean the site with key 5.
  for (const char* All : {"999", "5"}) {
    C->KnownResSites.Clear();
    EXPECT_EQ(Act({"SelectFaction = ARD", Sel, std::string("DiscoverResSites = ") + All}), 0);
    EXPECT_EQ(C->KnownResSites.Serialize(), C->ResSites.Serialize()) << All;
  }
  E->FactionSel = nullptr;
  E->SetRegionSel(nullptr);
  EXPECT_EQ(Act({"ChgResSites = 3"}), 2);
}

// ---- alliances, replacements and automatic raising ------------------------------------------

TEST_F(National, ReplacementsScaleWithTheComputersLevel) {
  TFaction* Bor = Faction("BOR");
  // The same 10 asked yields 18 at level 4, 14 at level 3 and 10 at level 0. The gain is measured
  // as a difference, so the sample's starting number does not matter.
  for (const auto& [Level, Gain] : std::vector<std::pair<int32_t, int32_t>>{{4, 18}, {3, 14}, {0, 10}}) {
    Bor->AILevel = Level;
    const int32_t Before = Bor->GetRemplNumber("BOR", 4, true);
    EXPECT_EQ(Act({"SelectFaction = BOR", "Remplacement = BOR;4;10"}), 0);
    EXPECT_EQ(Bor->GetRemplNumber("BOR", 4, true) - Before, Gain) << Level;
  }
  // A family outside the pool is refused before anything changes.
  EXPECT_EQ(Act({"SelectFaction = BOR", "Replacement = BOR;200;10", "Replacement = BOR;-1;10"}), 2);
  EXPECT_EQ(Count("=> Change Remplacements command, the family must lie in 0 .. 199:"), 2);
  EXPECT_EQ(Act({"SelectFaction = BOR", "Replacement = BOR;4"}), 1);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(National, AutoRaise) {
  TFaction* Cal = Faction("CAL");
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChgAutoRaise = 33;5;20"}), 0);
  EXPECT_EQ(Cal->GetAutoRaiseMax(33), 5);
  EXPECT_EQ(Cal->GetAutoRaiseDismiss(33), 20);
  // SetAutoRaise adds to what stands: 5 + 2 gives 7 and 20 + 5 gives 25. The next call takes 8
  // from 7, which falls below zero and ends the raising.
  EXPECT_EQ(Act({"SelectFaction = CAL", "SetAutoRaise = 33;2;5"}), 0);
  EXPECT_EQ(Count("Calmaria Unit type: 33 Max Number: 7 Dismiss perc: 25"), 1) << ReportFile();
  EXPECT_EQ(Act({"SelectFaction = CAL", "SetAutoRaise = 33;-8;0"}), 0);
  EXPECT_EQ(Count("No more autoraise."), 1);
  EXPECT_EQ(Cal->GetAutoRaiseMax(33), 0);
  // Of these texts, 1 switches the setting on; the others read as 0 without an error.
  for (const auto& [Text, Value] : std::vector<std::pair<std::string, int32_t>>{{"1", 1}, {"yes", 0}, {"NULL", 0}}) {
    EXPECT_EQ(Act({"SelectFaction = CAL", "AutoRaiseOn = " + Text}), 0);
    EXPECT_EQ(Cal->IntLine[ilAutoRaiseOn], Value) << Text;
  }
}

// ---- behaviour settings ---------------------------------------------------------------------

TEST_F(National, RegionPairsAndCapitals) {
  TFaction* Ard = Faction("ARD");
  // Pairs are applied from left to right, and 0 takes an entry out: region 12 is set to 3, then
  // removed, with a report line for each step.
  EXPECT_EQ(Act({"SelectFaction = ARD", "SetNavalPool = 12;3;12;0"}), 0);
  EXPECT_FALSE(Ard->NavalPlanList.ContainsKey(12));
  EXPECT_EQ(Count("SetNavalPools:"), 2);
  // Here a bad region costs one error but the good pair beside it is kept, unlike SetCapitals
  // further down, which refuses the whole line.
  EXPECT_EQ(Act({"SelectFaction = ARD", "AddHarborNoBlock = 12;-4", "AddHarborBlockaded = 12;4;99999;1"}), 1);
  EXPECT_EQ(Ard->BlockadeList1.GetValue(12), -4);
  EXPECT_EQ(Ard->BlockadeList2.GetValue(12), 4);
  E->FactionSel = nullptr;
  EXPECT_EQ(Act({"SetBlockades = 12;1"}), 0);
  EXPECT_EQ(Count("[Warning] SetBlockades: No faction selected"), 1);

  // A bad pair anywhere leaves the capitals as they were.
  const std::string Before = Ard->Capitals.Serialize();
  EXPECT_EQ(Act({"SelectFaction = ARD", "SetCapitals = 46;2;99999;1"}), 1);
  EXPECT_EQ(Ard->Capitals.Serialize(), Before);
  EXPECT_EQ(Act({"SelectFaction = ARD", "SetCapital = 46;2"}), 0);
  EXPECT_EQ(Ard->Capitals.Serialize(), "46|2|");
  EXPECT_EQ(Count("is a capital region with coefficient set to: 2"), 1);
  // Without parameters the command empties the list, and this is not an error.
  EXPECT_EQ(Act({"SelectFaction = ARD", "SetCapitals"}), 0);
  EXPECT_EQ(Ard->Capitals.Count(), 0);
  EXPECT_EQ(Count("is a capital region"), 0);
}

TEST_F(National, MoraleScorchedEarthAndEntrenchment) {
  TFaction* Drv = Faction("DRV");
  Drv->IntLine[22] = 20;
  Drv->IntLine[21] = 80;
  // Both parameters are changes: the first goes to entry 22, 20 - 5 = 15, and the second to entry
  // 21, 80 + 10 = 90.
  EXPECT_EQ(Act({"SelectFaction = DRV", "ChgMoraleLevels = -5;10"}), 0);
  EXPECT_EQ(Drv->IntLine[22], 15);
  EXPECT_EQ(Drv->IntLine[21], 90);
  // The first five values are the levels; the texts after them must cost no error.
  EXPECT_EQ(Act({"SelectFaction = DRV", "SetScorchEarthInfos = 10;20;30;40;50;a;b;c;d"}), 0);
  EXPECT_EQ((Drv->GetScorchedEarthLevels()), (std::array<int32_t, 5>{10, 20, 30, 40, 50}));
  EXPECT_EQ(Act({"SelectFaction = DRV", "SetScorchEarthInfos = NULL"}), 0);
  EXPECT_EQ((Drv->GetScorchedEarthLevels()), (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
  EXPECT_EQ(Act({"SelectFaction = DRV", "SetScorchEarthInfos = 1;2"}), 1);
  E->FactionSel = nullptr;
  // With no faction selected this command applies to every faction instead of failing.
  EXPECT_EQ(Act({"SetFacMaxEntrench = 6"}), 0);
  for (int32_t I = 0; I < G->Factions->Count(); ++I) EXPECT_EQ(G->Factions->Get(I)->GetEntrenchBase(), 6);
}

TEST_F(National, Relationships) {
  TFaction* Bor = Faction("BOR");
  TFaction* Drv = Faction("DRV");
  EXPECT_EQ(Act({"SelectFaction = BOR", "SetFacRelationships = DRV;-999"}), 0);
  EXPECT_EQ(G->Relations.GetValueByKeys(Bor->UID, Drv->UID, 0), RelationUnset);
  // A change on an unset relation counts from 0, not from the marker for unset: 30 gives 30. The
  // next, 30 + 500, is held at 100.
  EXPECT_EQ(Act({"SelectFaction = BOR", "ChgFacRelationships = DRV;30"}), 0);
  EXPECT_EQ(Bor->GetRelationshipWith(Drv, false), 30);
  EXPECT_EQ(Act({"SelectFaction = BOR", "ChgFacRelationships = DRV;500"}), 0);
  EXPECT_EQ(Bor->GetRelationshipWith(Drv, false), 100);
  // Unknown tags: an error line each and nothing changes; the program goes on.
  const std::string Huge(1 << 20, 'T');
  // Tags are matched with their case, so drv is unknown. The last tag is 1,048,576 characters long
  // and must cost one ordinary error line.
  EXPECT_EQ(Act({"SelectFaction = BOR", "SetFacRelationships = XXX;5", "ChgFacRelationships = drv;5",
                 "ChgFacRelationships = " + Huge + ";5"}),
            3);
  EXPECT_EQ(Bor->GetRelationshipWith(Drv, false), 100);
  EXPECT_EQ(Act({"SelectFaction = BOR", "ChgFacRelationships = DRV"}), 1);
  // The failure text is cut to 2000 characters because the log may hold the very long tag.
  EXPECT_EQ(Criticals(), 0) << AllLog().substr(0, 2000);
}

TEST_F(National, ForeignEntryOfTheStrongestEnemy) {
  TFaction* Ard = Faction("ARD");
  TFaction* Bor = Faction("BOR");
  const_cast<TFactionDef*>(Ard->GetFactionDef())->ForeignEntryKind = 0;
  EXPECT_EQ(Act({"SelectFaction = ARD", "ChangeForeignEntry = 5"}), 1);
  const_cast<TFactionDef*>(Ard->GetFactionDef())->ForeignEntryKind = 2;
  const_cast<TFactionDef*>(Bor->GetFactionDef())->ForeignEntryKind = 1;
  TFaction* Enemy = Ard->FindStrongestEnemy(-1);
  // The sample may name another strongest enemy. Power is then taken from all factions, and only
  // Borvia, made hostile, gets some back.
  if (Enemy != Bor) {
    // Borvia made the only enemy with power.
    for (int32_t I = 0; I < G->Factions->Count(); ++I) G->Factions->Get(I)->DomainPower = {0, 0, 0};
    Ard->AlterRelationship("BOR", -100, false);
    Bor->DomainPower = {10, 0, 0};
  }
  ASSERT_EQ(Ard->FindStrongestEnemy(-1), Bor);
  Bor->SetForeignEntry(-9999);
  Bor->SetForeignEntry(10);
  // Read back after the setup calls, so the check rests on the difference alone: Ardenia's 4 is
  // taken off its enemy's value.
  const int32_t Before = Bor->GetForeignEntry();
  EXPECT_EQ(Act({"SelectFaction = ARD", "ChangeForeignEntry = 4"}), 0) << ReportFile();
  EXPECT_EQ(Bor->GetForeignEntry(), Before - 4);
}

// ---- the computer player's settings ---------------------------------------------------------

TEST_F(National, ComputerPlayerSettingsAreSavedWithTheFaction) {
  TFaction* Drv = Faction("DRV");
  EXPECT_EQ(Act({"SelectFaction = DRV", "AI.SetAggro = 7;20", "AI.ChgAggro = 7;20"}), 0);
  EXPECT_EQ(Drv->AIGuide.AggroCoeffs.GetValue(7), 40);
  EXPECT_EQ(Count("Aggressivity coeff in Theater 7 is now at 40"), 1);
  EXPECT_EQ(Act({"SelectFaction = DRV", "AI.SetPoolRatio = 4;30;5;20", "SetAIPoolRatios = 5;0", "SetUnitPoolInfos = 30;2;15",
                 "AI.ChgLocalInterest = 14;25", "AI.SetLandBuild = 70", "AI.SetNavBuild = x"}),
            0)
      << ReportFile();
  // The list holds pairs. Key 4 keeps 30, key 5 was taken out by its 0, and 30;2;15 leaves 15
  // under key 30.
  EXPECT_EQ(Drv->AIBuildList.Serialize(), "4|30|30|15|");
  EXPECT_EQ(Act({"SelectFaction = DRV", "AI.SetLandBuild = 1;2"}), 1);
  // The guide's fields read back from the saved game.
  ASSERT_TRUE(gamefiletest::ReadGame(*G, gamefiletest::Text(*G)));
  // Looked up again because the pointer was taken before the game was read anew; the checks must
  // see the faction that came from the saved text.
  Drv = Faction("DRV");
  EXPECT_EQ(Drv->AIGuide.AggroCoeffs.GetValue(7), 40);
  EXPECT_EQ(Drv->AIGuide.LocalInterests.GetValue(14), 25);
  EXPECT_EQ(Drv->AIGuide.LandBuild, 70);
  // The text x was accepted without an error and stands for 0.
  EXPECT_EQ(Drv->AIGuide.NavBuild, 0);
  EXPECT_EQ(Drv->AIBuildList.Serialize(), "4|30|30|15|");

  // A coefficient that ends at 0 is dropped from the list, not stored as 0.
  EXPECT_EQ(Act({"SelectFaction = DRV", "AI.SetAggro = 7;-40"}), 0);
  EXPECT_FALSE(Drv->AIGuide.AggroCoeffs.ContainsKey(7));
  EXPECT_EQ(Count("is now at 0"), 1);
  EXPECT_EQ(Act({"SelectFaction = DRV", "AI.SetAggro = 99999999999;5;NULL;NULL"}), 0);
  E->FactionSel = nullptr;
  EXPECT_EQ(Act({"AI.ChgLocalInterest"}), 2);
  EXPECT_EQ(Count("=>"), 2) << ReportFile();
  EXPECT_EQ(Count("AI.ChgLocalInterest"), 2);
}

// ---- research, rulers, leaders, taxes, graphics and rules -----------------------------------

TEST_F(National, MakeTechKnown) {
  rulResearches = true;
  TFaction* Ard = Faction("ARD");
  SetItem(Ard, 5, 20);
  // Progress stops at 0: 20 - 30 would be -10. The report names the change asked for and the value
  // reached.
  EXPECT_EQ(Act({"SelectFaction = ARD", "MakeTechKnown = 5;Change;-30"}), 0);
  EXPECT_EQ(Item(Ard, 5)->Progress, 0);
  EXPECT_EQ(Count("MakeTechKnown: Progress changed by: -30 to: 0"), 1);
  Ard->Research.Clear();
  EXPECT_EQ(Act({"SelectFaction = ARD", "MakeTechKnown = 5;Ignore;40"}), 0);
  EXPECT_EQ(Item(Ard, 5)->Progress, 40);
  // Ignore adds an unknown item but leaves a known one as it is, so 40 stays. The mode is read
  // without regard to case, and the next line shows that blanks around it are dropped too.
  EXPECT_EQ(Act({"SelectFaction = ARD", "MakeTechKnown = 5;ignore;90"}), 0);
  EXPECT_EQ(Item(Ard, 5)->Progress, 40);
  EXPECT_EQ(Act({"SelectFaction = ARD", "MakeTechKnown = 5; REPLACE ;100", "MakeTechKnown = 5;Replace;10"}), 0);
  EXPECT_EQ(Count("MakeTechKnown: Tech mastered. Effects applied. Script not run. 100"), 1);
  EXPECT_EQ(Count("MakeTechKnown: RI already known and mastered. Doing nothing."), 1);
  // Six lines with one fault each: no mode, a UID that is no number, an unknown UID, an unknown
  // mode, a progress that is no number and an unknown last word.
  EXPECT_EQ(Act({"SelectFaction = ARD", "MakeTechKnown = 5", "MakeTechKnown = x;Change", "MakeTechKnown = 999;Change",
                 "MakeTechKnown = 5;Drop", "MakeTechKnown = 5;Change;x", "MakeTechKnown = 5;Change;5;Later"}),
            6)
      << ReportFile();
}

TEST_F(National, RulersAndLeaders) {
  TFaction* Ard = Faction("ARD");
  Ard->MortalityList.Clear();
  Ard->MortalityList.Add(3, 1);
  // Rank 3 goes from 1 to below zero, so its entry is removed and reported as 0; rank 2, which had
  // none, starts at 4.
  EXPECT_EQ(Act({"SelectFaction = ARD", "ChangeLeadersPool = 3;-2;2;4"}), 0);
  EXPECT_FALSE(Ard->MortalityList.ContainsKey(3));
  EXPECT_EQ(Ard->MortalityList.GetValue(2), 4);
  EXPECT_EQ(Count("Number allowed for rank 3 : 0"), 1);
  EXPECT_EQ(Act({"SelectFaction = ARD", "AddProvLeaders = 28;28", "RemProvLeaders = 28", "AddProvLeaders = 99999"}), 1);
  // Unlike national regions, this list keeps duplicates: 28 is added twice and one removal leaves
  // one.
  EXPECT_EQ(Ard->MiscIntList.ToText(','), "28,");
  EXPECT_EQ(Criticals(), 0) << AllLog();

  if (!G->RulerDefs || G->RulerDefs->Count() == 0) return;  // rulers are read under advanced diplomacy only
  const int32_t R0 = G->RulerDefs->TObjectList<TRulerDef>::Get(0)->UID;
  Ard->Rulers.Clear();
  EXPECT_EQ(Act({"SelectFaction = ARD", "AddRulerToFac = " + std::to_string(R0) + ";1"}), 0);
  ASSERT_NE(Ard->Rulers.GetByPost(1), nullptr);
  // The post is already filled, and noREPLACE leaves it so, without an error.
  EXPECT_EQ(Act({"SelectFaction = ARD", "AddRulerToFac = " + std::to_string(R0) + ";1;noREPLACE"}), 0);
  EXPECT_EQ(Ard->Rulers.Count(), 1);
  EXPECT_EQ(Count("Nothing will be done."), 1);
}

TEST_F(National, Taxes) {
  TFaction* Bor = Faction("BOR");
  TFaction* Ard = Faction("ARD");
  const int32_t ArdTax = Ard->GetPopTax();
  // The selected faction pays: ARD as first parameter does not redirect the command, so Borvia's
  // tax changes and Ardenia's stays. Tax 0 is the population tax, and 1 below is the corporate
  // one.
  EXPECT_EQ(Act({"SelectFaction = BOR", "SetTaxes = ARD;0;25"}), 0);
  EXPECT_EQ(Bor->GetPopTax(), 25);
  EXPECT_EQ(Ard->GetPopTax(), ArdTax);
  EXPECT_EQ(Act({"SelectFaction = BOR", "SetTaxes = 0;25"}), 1);
  EXPECT_EQ(Act({"SetAllFacTaxes = x;9;5"}), 0);
  // An unknown tax is a warning, given once for each faction, and adds nothing to the error count.
  EXPECT_EQ(Count("[WARNING] SetAllFacTaxes command, Erroneous Tax identifier: 9"), G->Factions->Count());
  EXPECT_EQ(Act({"SetAllFacTaxes = x;1;7"}), 0);
  for (int32_t I = 0; I < G->Factions->Count(); ++I) EXPECT_EQ(G->Factions->Get(I)->GetCorpTax(), 7);
}

TEST_F(National, GraphicsTagsRulesAndSwitches) {
  TRegionCmns& C = *G->RegionCmns;
  // Removing Fort takes two of the three graphics: one by its file Fort.png, the other by its
  // title Fortified camp. Part of either text is enough.
  EXPECT_EQ(Act({"AddDynGraphic = 12;Fort.png;NULL;1;10;20;Old tower", "AddDynGraphic = 12;Camp.png;NULL;1;5;5;Fortified camp",
                 "AddDynGraphic = 12;Mill.png;NULL;1;5;5;Mill", "RemDynGraphic = 12;Fort"}),
            0);
  int32_t Left = 0;
  for (int32_t I = 0; I < C.DynGraphics.Count(); ++I) Left += C.DynGraphics.Keys.GetInt(I) == 12 ? 1 : 0;
  EXPECT_EQ(Left, 1);
  EXPECT_EQ(Act({"AddDynGraphic = 99999;a;b;1;1;1;c", "RemDynGraphic = -1;a", "RemDynGraphic = NULL"}), 3);
  EXPECT_EQ(Criticals(), 0) << AllLog();

  EXPECT_EQ(Act({"SelectFaction = ARD", "ChgFactionTag = ard"}), 1);
  EXPECT_EQ(Count("The new faction tag is unknown in the database."), 1);
  // A known tag from another faction file is turned down with a warning, while the unknown
  // lower-case tag above is an error.
  EXPECT_EQ(Act({"SelectFaction = ARD", "ChgFactionTag = BOR"}), 0);
  EXPECT_EQ(Count("[Warning] ChangeFactionTag command, both factions must share the same FactionFileID."), 1);

  // Rule names are read without regard to case or a trailing blank, and the value 2 switches
  // research off.
  EXPECT_EQ(Act({"ChgGameRules = researchmode ;2;Cohesion;0"}), 0);
  EXPECT_FALSE(rulResearches);
  EXPECT_EQ(Count("ChangeGameRules Rule:  RESEARCHMODE has been changed to this value: 2"), 1) << ReportFile();
  EXPECT_EQ(Act({"ChgGameRules = Morale"}), 1);
  // The rules travel with the game's header: a game read later takes its own.
  ASSERT_TRUE(G->LoadFromFile(scripttest::ShippedGame));
  EXPECT_TRUE(rulResearches);

  // Run directly, since this command stands outside an event.
  EXPECT_EQ(Run(*E, {"MsgNeedRegion = 1"}), 0);
  EXPECT_TRUE(E->NeedRegion);
  EXPECT_EQ(Run(*E, {"MsgNeedRegion = yes"}), 0);
  EXPECT_FALSE(E->NeedRegion);
  EXPECT_EQ(Act({"SelectFaction = ARD", "SetCombiUnits = a;b;c", "SetFormedCmdMax = 2;3"}), 0);
  // The faction is looked up again because the game was reloaded above. The parameters are stored
  // as one text, with bars in place of the semicolons.
  EXPECT_EQ(Faction("ARD")->TextLine[26], "a|b|c");
  EXPECT_EQ(Faction("ARD")->TextLine[47], "2|3");
}

}  // namespace
