// The region setters and the population commands on the sample game: what they store, what
// they report, which faults are errors and which only remarks, the whole-map and national
// forms, and the population change over an area with its shares.
#include <random>

#include "core/UGlobProcCalendar.h"
#include "core/USettings.h"
#include "database/UArea.h"
#include "database/URegionDef.h"
#include "database/URegionDefs.h"
#include "database/UTerrainDef.h"
#include "database/UWorldLink.h"
#include "platform/UTextWriter.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "scripting/UScriptLand.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

// Regions of the sample map: Calmaria's home on the coast, a land region of the northwest,
// a sea region of the western waters, and the southwestern area.
constexpr int32_t Home = 30, Land = 12, Sea = 0, SouthWest = 1;

class RegionCommands : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    G = &SampleGame();
    E = &EngineOf(*G);
  }
  // The lines as the actions of an event that may always occur; the run's error count.
  int32_t Act(const std::vector<std::string>& Lines) {
    std::vector<std::string> All = {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions"};
    All.insert(All.end(), Lines.begin(), Lines.end());
    All.push_back("EndEvent");
    return Run(*E, All);
  }
  TRegionCmn& Cmn(int32_t R) { return *G->RegionCmns->Get(R); }
  TRegion& View(const std::string& Tag, int32_t R) { return *E->FindFactionByTag(Tag)->Regions.Fetch(R, true); }
  bool IsLand(int32_t R) { return GetRegionDefs()->IsLand(R); }
  TGameSim* G = nullptr;
  TScriptEngine* E = nullptr;
};

// ---- region setters ---------------------------------------------------------------------------

TEST_F(RegionCommands, CivLevelSetsOneLandRegionOrTheWholeMapAndIgnoresTheSea) {
  ASSERT_TRUE(IsLand(Home));
  ASSERT_FALSE(IsLand(Sea));
  // One value on the selected region: held at 100, reported as written.
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "CivLevel = 150"}), 0);
  EXPECT_EQ(Cmn(Home).CivLevel, 100);
  EXPECT_EQ(CountIn(*E, "SetCivLevel " + View("CAL", Home).GetName() + " set to 150"), 1) << ReportFile();
  // A sea region: a remark, nothing changes, no error.
  Cmn(Sea).CivLevel = 3;
  std::vector<int32_t> Old;
  for (int32_t R = 0; R < G->RegionCmns->Count(); ++R) Old.push_back(Cmn(R).CivLevel);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 0", "CivLevel = 40"}), 0);
  EXPECT_EQ(Cmn(Sea).CivLevel, 3);
  EXPECT_EQ(CountIn(*E, "SetCivLevel ignored:"), 1);
  // Two values: every land region, whatever the first says; the sea stays.
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "CivLevel = 5;10"}), 0);
  for (int32_t R = 0; R < G->RegionCmns->Count(); ++R) EXPECT_EQ(Cmn(R).CivLevel, IsLand(R) ? 10 : Old[static_cast<size_t>(R)]) << R;
  EXPECT_EQ(CountIn(*E, "SetCivLevel all regions set to 10 CivLevel"), 1);
  // ALL alone is no value; ALL with a value needs no region.
  E->SetRegionSel(nullptr);
  EXPECT_EQ(Act({"CivLevel = ALL"}), 1);
  EXPECT_EQ(CountIn(*E, "=> SetCivLevel command CivLevel is not an integer"), 1);
  EXPECT_EQ(Act({"CivLevel = all;30"}), 0);
  for (int32_t R = 0; R < G->RegionCmns->Count(); ++R) EXPECT_EQ(Cmn(R).CivLevel, IsLand(R) ? 30 : Old[static_cast<size_t>(R)]) << R;
  // No region and no ALL, and a value of more than 32 bits: two errors, nothing changes.
  EXPECT_EQ(Act({"Transport = 99999999999"}), 2);
  EXPECT_EQ(Cmn(Home).TransportLvl, 0);
}

TEST_F(RegionCommands, ControlLoyaltyAndTheRegionUidForm) {
  TRegion& V12 = View("CAL", Land);
  E->SetRegionSel(nullptr);
  // Without a region, control only remarks; loyalty is an error.
  EXPECT_EQ(Act({"SelectFaction = CAL", "SetControl = 40"}), 0);
  EXPECT_EQ(CountIn(*E, "SetControl command, no region selected"), 1);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SetLoyalty = 40"}), 1);
  // The region-UID form selects the faction's view and leaves it selected.
  rulSimpleLoyalty = false;
  EXPECT_EQ(Act({"SelectFaction = CAL", "SetControl = 12;40", "Insurgent = 130"}), 0);
  EXPECT_EQ(E->RegionSel(), &V12);
  EXPECT_EQ(V12.Control, 40);
  EXPECT_EQ(V12.Loyalty, 100);
  // Under the simple rule the loyalty is the region's own.
  rulSimpleLoyalty = true;
  EXPECT_EQ(Act({"SelectFaction = CAL", "LoyaltyFac = 12;-7"}), 0);
  EXPECT_EQ(Cmn(Land).Loyalty, -1);
  // A UID the map does not hold is an error and selects nothing.
  for (const char* Line : {"SetControl = 99999;40", "SetLoyalty = -3;40", "ColStatus = 2147483647;1"}) {
    SCOPED_TRACE(Line);
    EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 12", Line}), 1);
    EXPECT_EQ(E->RegionSel(), nullptr);
  }
}

TEST_F(RegionCommands, ColonialStyleAndRegionValues) {
  TRegion& V = View("CAL", Home);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ColStatus = 9"}), 0);
  EXPECT_EQ(V.ColonialStatus, 5);
  EXPECT_EQ(V.ColonialPen, 101);
  V.ColonialStatus = 2;
  // The same penetration again changes nothing, the status stays lowered.
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ColonialPen = 101"}), 0);
  EXPECT_EQ(V.ColonialStatus, 2);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SetFacStyle = 0"}), 0);
  EXPECT_EQ(E->FactionSel->IntLine[46], 0);
  EXPECT_EQ(CountIn(*E, "set to 1"), 1);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "VP = -5", "BlockState = 7", "Development = 140",
                 "CityStyle = x", "PlannedCityName = New Port"}),
            0);
  EXPECT_EQ(Cmn(Home).VP, -5);
  EXPECT_EQ(Cmn(Home).BlockState, 7);
  EXPECT_EQ(Cmn(Home).Development, 100);
  EXPECT_EQ(Cmn(Home).CityStyle, 0);
  EXPECT_EQ(Cmn(Home).PlannedCityName, "New Port");
  // The strict readers refuse text; LoyaltyEth takes one value silently.
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "VP = five", "LoyaltyEth = 40", "LoyaltyEth = 1;2"}), 2);
  EXPECT_EQ(Cmn(Home).VP, -5);
  EXPECT_EQ(E->BlockLoyaltyEth, 40);
}

// ---- population -------------------------------------------------------------------------------

TEST_F(RegionCommands, ClassSharesOfTheStoredTotalRoundHalvesToEven) {
  struct TCase {
    int32_t Total;
    int32_t Percent;
    int32_t Count;
  };
  for (const TCase& C : {TCase{1000, 25, 250}, TCase{10, 25, 2}, TCase{7, 50, 4}, TCase{1000, 1000000000, 2147483647},
                         TCase{1000, -40, 0}}) {
    SCOPED_TRACE(C.Percent);
    Cmn(Home).PopTotal = C.Total;
    EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "SetAristosPercRaw = " + std::to_string(C.Percent)}), 0);
    EXPECT_EQ(Cmn(Home).PopAristos, C.Count);
    EXPECT_EQ(Cmn(Home).PopTotal, C.Total);
  }
  // No total, or the sea: an error and nothing changes; the upper class's line has no mark.
  Cmn(Home).PopTotal = 0;
  Cmn(Home).PopUpper = 9;
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "SetUpperPercRaw = 50"}), 1);
  EXPECT_EQ(Cmn(Home).PopUpper, 9);
  EXPECT_EQ(CountIn(*E, "SetPopUpperPerc command, Population total is not set (still at 0)."), 1);
  Cmn(Sea).PopTotal = 100;
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 0", "SetPeasantsPercRaw = 50"}), 1);
  EXPECT_EQ(Cmn(Sea).PopPeasants, 0);
}

TEST_F(RegionCommands, LevelsAndClassCountsAreHeldInTheirRanges) {
  TRegionCmn& C = Cmn(Home);
  C.PopMilitancy = 20;
  C.PopAristos = 20;
  C.PopTotal = 500;
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopMilitancy = -30", "PopEducationPerc = 120",
                 "ChgAristosCount = -50", "ChgUpperCount = 2147483647", "ChgUpperCount = 2147483647"}),
            0);
  EXPECT_EQ(C.PopMilitancy, 0);
  EXPECT_EQ(C.PopEducation, 100);
  EXPECT_EQ(C.PopAristos, 0);
  EXPECT_EQ(C.PopUpper, 2147483647);
  EXPECT_EQ(CountIn(*E, "SetPopEducPerc " + View("CAL", Home).GetName() + " set to 120"), 1);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "SetPopTotalRaw = -10"}), 0);
  EXPECT_EQ(C.PopTotal, 0);
  EXPECT_EQ(CountIn(*E, "Set to -10"), 1);
  // No region, a bad count and a bad value each count.
  E->SetRegionSel(nullptr);
  EXPECT_EQ(Act({"ChgPopContent = 1;2", "PopContentPerc = high"}), 4);
}

TEST_F(RegionCommands, WeightedChangesOverTheOwnedNationalRegions) {
  TFaction& Cal = *E->FindFactionByTag("CAL");
  std::vector<int32_t> Owned;
  const TIntList& National = Cal.GetNationalRgns();
  for (int32_t I = 0; I < National.Count(); ++I)
    if (G->RegionCmns->GetOwner(National.GetInt(I)) == &Cal) Owned.push_back(National.GetInt(I));
  ASSERT_FALSE(Owned.empty());
  for (int32_t R : Owned) Cmn(R).PopMilitancy = 50;
  E->SetRegionSel(nullptr);
  // Every class 10 points: about 10 more wherever the shares add up to about 100.
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChgPopMilitancyEx = 10;10;10;10;10;10;ALL"}), 0);
  for (int32_t R : Owned) {
    EXPECT_GE(Cmn(R).PopMilitancy, 58) << R;
    EXPECT_LE(Cmn(R).PopMilitancy, 62) << R;
  }
  ASSERT_NE(E->RegionSel(), nullptr);
  EXPECT_EQ(E->RegionSel()->UID, National.GetInt(National.Count() - 1));
  // Without ALL a region is needed; with no faction it is an error either way.
  E->SetRegionSel(nullptr);
  EXPECT_EQ(Act({"SelectFaction = CAL", "ChgPopEducationEx = 1;1;1;1;1;1"}), 1);
  E->FactionSel = nullptr;
  EXPECT_EQ(Act({"ChgPopContentEx = 1;1;1;1;1;x;ALL"}), 2);
}

TEST_F(RegionCommands, ChangeByEthnicGroupFollowsItsShare) {
  TRegionCmn& C = Cmn(Home);
  C.EthnicPerc.Clear();
  C.EthnicPerc.Add(4, 50);
  C.EthnicPerc.Add(1, 50);
  int32_t Raised = 0;
  for (int32_t Round = 0; Round < 40; ++Round) {
    C.PopContentment = 30;
    C.PopEducation = 20;
    C.PopMilitancy = 10;
    ASSERT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopDataByEthnic = 4;100;0;0"}), 0);
    ASSERT_TRUE(C.PopContentment == 30 || C.PopContentment == 31) << C.PopContentment;
    Raised += C.PopContentment - 30;
    EXPECT_EQ(C.PopEducation, 20);
    EXPECT_EQ(C.PopMilitancy, 10);
  }
  // A chance of one half: neither never nor always in 40 draws.
  EXPECT_GT(Raised, 0);
  EXPECT_LT(Raised, 40);
  // An absent group draws nothing and still reports the three values.
  const uint32_t Seed = RandSeed;
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopDataByReligion = 77;100;100;100"}), 0);
  EXPECT_EQ(RandSeed, Seed);
  EXPECT_EQ(CountIn(*E, "ChgPopDataByReligion:"), 3);
}

TEST_F(RegionCommands, PopulationChangeResetsOrSpreadsAndMovesTheShares) {
  rulSocialMode = 2;
  TRegionCmn& C = Cmn(Home);
  auto Fill = [&](int32_t Each) {
    for (int32_t K = 0; K < TRegionCmn::PopClassCount; ++K) C.PopClass(K) = Each;
    C.GetPopTotal();
    C.EthnicPerc.Clear();
    C.EthnicPerc.Add(4, 60);
    C.EthnicPerc.Add(1, 40);
    C.ReligionPerc.Clear();
    C.ReligionPerc.Add(3, 100);
  };
  Fill(100);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopulation = 0;4;3"}), 1);
  // Everyone gone: the population is reset, the shares stay.
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopulation = -600;1;3"}), 0);
  EXPECT_EQ(C.GetPopTotal(), 0);
  EXPECT_EQ(C.EthnicPerc.GetValue(4), 60);
  EXPECT_EQ(CountIn(*E, "has now 0 population."), 1);
  // Half of the people gone under the class rule: nothing to weigh the shares by.
  Fill(100);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopulation = -300;1;5"}), 0);
  EXPECT_EQ(C.GetPopTotal(), 300);
  EXPECT_EQ(C.EthnicPerc.GetValue(4), 60);
  EXPECT_EQ(C.EthnicPerc.GetValue(1), 40);
  EXPECT_EQ(C.ReligionPerc.GetValue(5), 0);
  // People come while the classes do not make the total: the named groups gain
  // 100 x 600 / (600 + 600) = 50 points and the others are rescaled to the new sum.
  rulSocialMode = 0;
  Fill(100);
  C.PopTotal = 600;
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopulation = 600;1;5"}), 0);
  EXPECT_EQ(C.GetPopTotal(), 600);
  EXPECT_EQ(C.EthnicPerc.GetValue(1), 90);
  EXPECT_EQ(C.EthnicPerc.GetValue(4), 40);
  EXPECT_EQ(C.ReligionPerc.GetValue(5), 50);
  EXPECT_EQ(CountIn(*E, "Religion and Ethnic changed by 50 %"), 1) << ReportFile();
  // An area that does not exist is an error.
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopulation = 10;1;5;999"}), 1);
}

TEST_F(RegionCommands, ShareListsChangeByPairs) {
  TRegionCmn& C = Cmn(Home);
  C.ReligionPerc.Clear();
  C.ReligionPerc.Add(3, 20);
  C.ReligionPerc.Add(2, 80);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopReligions = 3|-20;2|0;9|-5;8|2147483647"}), 0);
  int32_t Gone = 0;
  EXPECT_FALSE(C.ReligionPerc.TryGetValue(3, Gone));
  EXPECT_EQ(C.ReligionPerc.GetValue(2), 80);
  EXPECT_EQ(C.ReligionPerc.Count(), 2);
  EXPECT_EQ(C.ReligionPerc.GetValue(8), 2147483647);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopReligions = 8|1000"}), 0);
  EXPECT_EQ(C.ReligionPerc.GetValue(8), 2147483647);
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopEthnics = 1;2;3"}), 1);
}

// The same seed gives the same people: the area's region records after a population change,
// written as the game file writes them, against the recorded ones.
TEST_F(RegionCommands, PopulationChangeOverAnAreaIsReproducible) {
  rulSocialMode = 2;
  auto Records = [&] {
    std::string Text;
    const TArea* Area = Areas->Get(SouthWest);
    for (int32_t I = 0; I < Area->Count(); ++I) {
      TTextWriter W;
      Cmn(Area->GetInt(I)).SerializePopulation(W);
      Text += std::string(W.Text());
    }
    return Text;
  };
  const std::string Before = Records();
  RandSeed = 1861;
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopulation = 500;4;3;1"}), 0);
  const std::string First = Records();
  EXPECT_NE(First, Before);
  const std::string Golden = qortest::ReadBytes(std::string(QOR_FIXTURES) + "/chgpopulation_area.txt");
  EXPECT_EQ(First, Golden) << First;
  // Again from the shipped game: the same records.
  ASSERT_TRUE(G->LoadFromFile(scripttest::ShippedGame)) << AllLog();
  E->SetRegionSel(nullptr);
  RandSeed = 1861;
  EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "ChgPopulation = 500;4;3;1"}), 0);
  EXPECT_EQ(Records(), First);
}

// ---- the passes' land test against the region-by-region reading ------------------------------

// Terrain overrides drawn over every region (none, overrides of nothing, a terrain, a terrain
// overridden back by nothing), so that land and sea change places across the map.
void ScatterOverrides(TGameSim& G, uint32_t Seed) {
  std::mt19937 Rng(Seed);
  const int32_t Terrains = TerrainDefs->Count();
  for (int32_t R = 0; R < G.RegionCmns->Count(); ++R) {
    std::vector<int32_t>& O = G.RegionCmns->Get(R)->DynTerrains;
    const int32_t T = static_cast<int32_t>(Rng() % static_cast<uint32_t>(Terrains));
    switch (Rng() % 5) {
      case 0: O.clear(); break;
      case 1: O = {-1}; break;
      case 2: O = {T}; break;
      case 3: O = {T, -1}; break;
      default: O = {-1, T, -1}; break;
    }
  }
}

TEST_F(RegionCommands, LandTestAnswersAsIsLandWhateverTheOverridesAndServices) {
  const TRegionDefs* Defs = GetRegionDefs();
  // Each region asked alone, before and after the terrains are taken, and the whole-map walk
  // of the taken test: the regions it visits are those IsLand answers for.
  auto Check = [&](const char* Case) {
    scriptland::TLandTest Test(Defs, G);
    const int32_t N = G->RegionCmns->Count();
    for (int32_t R = 0; R < N; ++R) EXPECT_EQ(Test.IsLand(R, Cmn(R)), IsLand(R)) << Case << " " << R;
    Test.TakeTerrains();
    for (int32_t R = 0; R < N; ++R) EXPECT_EQ(Test.IsLand(R, Cmn(R)), IsLand(R)) << Case << " taken " << R;
    std::vector<char> Visited(static_cast<size_t>(N), 0);
    Test.ForEachLand(&*G->RegionCmns->begin(), N, [&](TRegionCmn& C) { ++Visited[static_cast<size_t>(C.UID)]; });
    for (int32_t R = 0; R < N; ++R)
      EXPECT_EQ(Visited[static_cast<size_t>(R)], IsLand(R) ? 1 : 0) << Case << " walk " << R;
  };
  for (uint32_t Seed : {1u, 2u, 3u}) {
    ScatterOverrides(*G, Seed);
    Check("the game's services");
  }
  // A definition of another UID than its place reads that UID's overrides.
  TRegionDef& Def = *Defs->TObjectList<TRegionDef>::Get(Land);
  Cmn(Sea).DynTerrains = {Defs->TObjectList<TRegionDef>::Get(Sea)->TerrainType};
  Cmn(Land).DynTerrains.clear();
  Def.UID = Sea;
  Check("a definition out of its place");
  EXPECT_FALSE(scriptland::TLandTest(Defs, G).IsLand(Land, Cmn(Land)));
  Def.UID = Land;
  // Current terrains outside the list (the map's test reports them) beside a listed one.
  Cmn(Land).DynTerrains = {TerrainDefs->Count() + 2};
  Cmn(Sea).DynTerrains = {-1, -7};
  Cmn(Home).DynTerrains = {TerrainDefs->Count()};
  Check("a terrain outside the list");
  // Services that are not the game's, or none: every region is asked of IsLand.
  TWorldServices* Saved = WorldServices;
  WorldServices = nullptr;
  Check("no services");
  WorldServices = Saved;
  EXPECT_FALSE(scriptland::TLandTest(nullptr, G).IsLand(Land, Cmn(Land)));
}

// The whole-map level and the area's population change, against the plain reading of every
// region (the land test of the definitions, the report line of the values) over scattered
// overrides; the same seed on the reloaded game gives the plain side the same draws.
TEST_F(RegionCommands, MapAndAreaPassesMatchThePlainReading) {
  rulSocialMode = 2;
  struct TCase {
    int32_t Amount, Ethnic, Religion, Area;
  };
  const TCase Cases[] = {{500, 4, 3, SouthWest}, {-3, 1, 5, SouthWest}, {-100000, 1, 3, SouthWest}, {40, 1, 1, 0},
                         {7, 2, 2, 2}};
  auto Lines = [&](const TStringList& Report) {
    std::vector<std::string> L;
    for (int32_t I = 0; I < Report.Count(); ++I)
      if (const size_t At = Report[I].find("ChgPopulation: "); At != std::string::npos) L.push_back(Report[I].substr(At));
    return L;
  };
  auto Records = [&] {
    std::string Text;
    for (int32_t R = 0; R < G->RegionCmns->Count(); ++R) {
      TTextWriter W;
      Cmn(R).SerializePopulation(W);
      Text += std::to_string(Cmn(R).CivLevel) + " " + std::string(W.Text());
    }
    return Text;
  };
  uint32_t Seed = 7;
  for (const TCase& K : Cases) {
    ASSERT_TRUE(G->LoadFromFile(scripttest::ShippedGame)) << AllLog();
    E->SetRegionSel(nullptr);
    ScatterOverrides(*G, ++Seed);
    Cmn(Home).DynTerrains.clear();  // the selected region stays land
    RandSeed = Seed;
    EXPECT_EQ(Act({"SelectFaction = CAL", "SelectRegion = 30", "CivLevel = ALL;" + std::to_string(K.Amount & 63),
                   "ChgPopulation = " + std::to_string(K.Amount) + ";" + std::to_string(K.Ethnic) + ";" +
                       std::to_string(K.Religion) + ";" + std::to_string(K.Area)}),
              0);
    const std::string Script = Records();
    const std::vector<std::string> ScriptLines = Lines(E->Report);
    // The plain reading, as the commands read before their passes.
    ASSERT_TRUE(G->LoadFromFile(scripttest::ShippedGame)) << AllLog();
    ScatterOverrides(*G, Seed);
    Cmn(Home).DynTerrains.clear();
    RandSeed = Seed;
    TRegionCmns& Cmns = *G->RegionCmns;
    const TRegionDefs* Defs = GetRegionDefs();
    for (int32_t R = 0; R < Cmns.Count(); ++R)
      if (Defs->IsLand(R)) Cmn(R).SetCivLevel(K.Amount & 63);
    std::vector<std::string> PlainLines;
    auto Line = [](const TLogValues& Values) {
      std::string T;
      for (const TLogValue& V : Values) T += (T.empty() ? "" : " ") + V.Text();
      return T;
    };
    const TArea* A = Areas->Get(K.Area);
    for (int32_t I = 0; I < A->Count(); ++I) {
      const int32_t UID = A->GetInt(I);
      if (!E->IsMapRegion(UID) || !Defs->IsLand(UID)) continue;
      TRegionCmn& C = Cmn(UID);
      const std::string Name = C.GetRegionDef() ? C.GetRegionDef()->Name : "";
      if (static_cast<int64_t>(C.GetPopTotal()) + K.Amount <= 0) {
        C.ResetPopulation();
        PlainLines.push_back(Line({"ChgPopulation:", UID, Name, "has now 0 population."}));
        continue;
      }
      C.ChgPopulation(K.Amount, {true, true, true, true, true, true});
      const int64_t Base = static_cast<int64_t>(C.GetPopTotal()) + K.Amount;
      const int32_t Gain = Base > 0 ? RandomRound(100.0 * K.Amount / static_cast<double>(Base)) : 0;
      Cmns.ChangeReligionShare(UID, K.Religion, Gain);
      Cmns.ChangeEthnicShare(UID, K.Ethnic, Gain);
      PlainLines.push_back(
          Line({"ChgPopulation:", Name, "new population: ", C.GetPopTotal(), "Religion and Ethnic changed by", Gain, "%"}));
    }
    E->RefreshWorld();  // as every run ends
    EXPECT_FALSE(PlainLines.empty()) << K.Area;
    EXPECT_EQ(ScriptLines, PlainLines) << K.Amount << " " << K.Area;
    EXPECT_EQ(Records(), Script) << K.Amount << " " << K.Area;
  }
}

}  // namespace
