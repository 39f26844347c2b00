// The sentence of each message: every subtype's template filled with its values in order
// (the table of templates transcribed as it groups them by their values), the subtypes whose
// text depends on more than their values, and the sample module's texts for every template.
#include <algorithm>
#include <functional>
#include <map>

#include "event_fixture.h"

#include "core/UFileParser.h"
#include "core/ULocalize.h"

namespace {

using factiontest::TEventTest;

// The values of the fixture's messages as the texts show them.
const std::string N = "Alpha", S = "Bravo", H = "Charlie", T = "Delta", A4 = "Echo";
// The same field can show as different text by subtype: Value3 reads as 3 in a retreat, as Iron in
// a sale and as Duchy 3 for a mediator. All these texts differ from one another, so a template
// given the wrong field or the wrong order cannot pass by chance.
const std::string R = "Region 5", Place = "Fort Hope", O = "Nation BBB", FV2 = "Nation CCC", FV3 = "Duchy 3",
                  M = "Iron", V1 = "11", V2 = "2", V3 = "3", V4 = "44";

// One group of messages whose texts take the same values in the same order. A subtype that uses
// another order needs a group of its own: 5 takes the region before the name, 6 the name before
// the region.
struct TTemplates {
  // In placeholder order: the first value fills the first placeholder.
  std::vector<std::string> Values;
  // Two subtypes may share a key, as 9 and 10 do with strGroupArrived.
  std::vector<std::pair<int32_t, const char*>> Subtypes;
};

// Subtypes and their template keys, grouped by the values in placeholder order.
const std::vector<TTemplates>& Table() {
  // Built at the first call and then shared. The trailing underscore matters: a variable named T
  // would hide the constant T inside its own initializer, where the technology group uses it.
  static const std::vector<TTemplates> T_ = {
      {{N, R},
       {{33, "strPartialSupply"}, {34, "strOutOfSupply"}, {35, "strDeadNoSupply"}, {38, "strOrderCleared"},
        {50, "strLeaderLostBatl1"}, {51, "strLeaderLostBatl2"}, {52, "strLeaderLostBatl3"},
        {53, "strLeaderLostBatl4"}, {54, "strLeaderLostBatl5"}, {55, "strLeaderLostBatl6"},
        {57, "strGroupUnFixed"}, {58, "strGroupBlockByFront"}, {59, "strUnitDismissed"},
        {60, "strFleetDestroyed"}, {61, "strFleetDisplaced"}, {62, "strArmyDisplaced"}, {63, "strUnitDrown"},
        {64, "strLeaderRecover"}, {133, "strShipsScuttled"}, {134, "strGunsSpiked"},
        {135, "strMilitiaDismissed"}, {136, "strUnitDisbanded"}, {137, "strGeneralDismissed"},
        {138, "strSurrender"}, {139, "strAcceptSurrender"}, {143, "strLinkInterdicted"},
        {144, "strNoCPForProdSite"}, {145, "strNoUpkeepProdSite"}, {146, "strIsolatedProdSite"},
        {147, "strLandOutOfSupplyLoss"}, {148, "strNavalOutOfSupplyLoss"}, {149, "strLightOutOfSupplyLoss"},
        {150, "strLandBombardLoss"}, {151, "strNavalBombardLoss"}, {152, "strLightBombardLoss"},
        {153, "strLandWeatherLoss"}, {154, "strNavalWeatherLoss"}, {155, "strLightWeatherLoss"},
        {156, "strLandRetreatLoss"}, {157, "strNavalRetreatLoss"}, {158, "strLightRetreatLoss"},
        {159, "strLandForcedMarchLoss"}, {160, "strLightForcedMarch"}, {161, "strLandSiegeLoss"},
        {162, "strNavalSiegeLoss"}, {169, "strAbortPosNavAmmo"}, {170, "strAbortPosNavCoh"},
        {171, "strAbortPosLndCoh"}, {178, "strOnStrikeProdSite"}}},
      {{N},
       {{74, "strSpecForcedSuccess"}, {75, "strSpecForcedSuccessDmg"}, {76, "strSpecForcedFail"},
        {77, "strSpecAmbushSuccess"}, {78, "strSpecAmbushFail"}, {83, "strUnitUpgraded"},
        {97, "strLeaderSeniorityGainProm"}, {124, "strCombiUnfinished"}}},
      {{N, S},
       {{36, "strRplReceived"}, {46, "strSiegeNothingOwn"}, {84, "strLeaderPromoted"},
        {98, "strMoraleGainObjMin"}, {99, "strMoraleGainObjMed"}, {100, "strMoraleGainObjHigh"},
        {101, "strMoraleLossObjMin"}, {102, "strMoraleLossObjMed"}, {103, "strMoraleLossObjHigh"},
        {108, "strOwnRevolters"}, {119, "strDefenceRunning"}}},
      {{S}, {{47, "strSiegeNothingOpp"}, {109, "strOppRevolters"}}},
      {{N, S, R}, {{163, "strLightSiegeLoss"}}},
      {{S, N, R}, {{80, "strGenericDestroy"}}},
      {{N, S, R, V1}, {{37, "strGroupsMerged"}}},
      {{N, S, V2}, {{42, "strSiegeBreachOwn"}}},
      {{S, V2}, {{43, "strSiegeBreachOpp"}, {48, "strSiegeRepairOwn"}, {49, "strSiegeRepairOpp"}}},
      {{N, V2, S}, {{44, "strSiegeHitsOwn"}}},
      {{V2, S}, {{45, "strSiegeHitsOpp"}}},
      {{N, S, V2, V3}, {{81, "strBombarding"}, {82, "strBombarded"}, {120, "strSeaExchange"}}},
      {{N, S, V2, V3, R}, {{92, "strPOLCostLowerSeniority"}, {93, "strPOLCostLowerSenNewCmd"}}},
      {{N, S, H, V2, V3, R}, {{94, "strPOLCostLowerSenNewRank"}}},
      {{N, V2, V3, R}, {{91, "strPOLCostDismissedArmy"}}},
      {{N, R, V1}, {{6, "strStrucFinished"}, {9, "strGroupArrived"}, {10, "strGroupArrived"}}},
      {{N, V1, R}, {{20, "strFightingSince"}, {39, "strOrderDelayed"}}},
      {{N, R, V2},
       {{87, "strEvadeLandOwn"}, {88, "strEvadeLandOpp"}, {89, "strEvadeNavOwn"}, {90, "strEvadeNavOpp"}}},
      {{N, R, V2, V3, V4}, {{40, "strSiegeSurrenderOwn"}, {41, "strSiegeSurrenderOpp"}}},
      {{N, V2},
       {{79, "strWeatherDamages"}, {95, "strLeaderSeniorityLost"}, {96, "strLeaderSeniorityGain"},
        {110, "strEcoImpSupply"}}},
      {{N, V3}, {{111, "strEcoImpAmmo"}}},
      {{N, V4}, {{112, "strEcoImpWSU"}}},
      {{N, V2, V3}, {{104, "strSupplyCaptured"}, {105, "strSupplyBurned"}, {113, "strEcoImpSupplyAmmo"}}},
      {{N, V2, V4}, {{114, "strEcoImpSupplyWSU"}}},
      {{N, V3, V4}, {{115, "strEcoImpAmmoWSU"}}},
      {{N, V2, V3, V4}, {{116, "strEcoImpAll"}}},
      {{N, Place}, {{117, "strUnitTrained"}, {118, "strUnitBuilt"}}},
      {{R, N}, {{5, "strStrucStarted"}}},
      {{R, N, V2}, {{172, "strCityGrowth"}, {173, "strCityShrink"}, {174, "strCityCreated"}}},
      {{N, R, O}, {{13, "strStrucGained"}}},
      {{N, O, R}, {{7, "strUnitCaptured"}, {14, "strStrucExchanged"}, {15, "strStrucNoNeed"}}},
      {{O, N, R}, {{16, "strStrucLost"}}},
      {{O, R}, {{8, "strFleetCaptured"}}},
      {{N, O, R, V1}, {{17, "strJoiningFight"}, {19, "strStartingFight"}}},
      {{N, FV2, O, R, V1}, {{18, "strJoiningAlly"}}},
      {{O, N, R, V1}, {{21, "strGroupDestInFight"}, {22, "strGroupLostInFight"}}},
      {{O, Place, V1}, {{25, "strBattleDraw"}}},
      {{R}, {{26, "strPopLiberated"}}},
      {{R, V1}, {{68, "strOwnRetBeforeDone"}, {69, "strOwnRetBeforeFail"}}},
      {{O, R, V1}, {{70, "strOppRetBeforeDone"}, {71, "strOppRetBeforeFail"}}},
      {{R, V1, V2}, {{30, "strOwnRetreatFail"}, {85, "strOwnRouting"}, {86, "strOppRouting"}}},
      {{R, V1, V2, V3}, {{29, "strOwnRetreatDone"}}},
      {{O, R, V1, V2}, {{32, "strOppRetreatFail"}}},
      {{O, R, V1, V2, V3}, {{31, "strOppRetreatDone"}}},
      {{R, V2, V1}, {{11, "strContReduced"}, {12, "strContIncreased"}}},
      {{R, V2},
       {{131, "strEPtsGainRunner"}, {132, "strEPtsGainMerchant"}, {179, "strStockpilePlundered"},
        {180, "strSocialUprising"}}},
      {{R, V2, V3}, {{121, "strOMWRunnersIncome"}, {140, "strTechKnown"}}},
      {{V2, V3, R}, {{123, "strOMWMerIncRaidersFeedback"}}},
      {{V2, R, V3}, {{129, "strEPtsGainCorsairs"}, {130, "strEPtsLossCorsairs"}}},
      {{V2},
       {{106, "strCaptureEquipments"}, {107, "strCapturePrisoners"}, {126, "strCapturePrisonersSurrender"},
        {127, "strEngagementPtsLoss"}, {128, "strEngagementPtsGain"}}},
      {{V2, V3, A4}, {{181, "strNationalMarketResult"}}},
      {{V2, V3, V4}, {{182, "strColonialMarketResult"}, {183, "strExportMarketResult"}}},
      {{V2, M, O, V4}, {{164, "strResourcesSold"}, {165, "strResourcesBought"}}},
      {{T}, {{141, "strTechKnown"}, {142, "strTechMastered"}}},
      {{O},
       {{175, "strCrisisResultInitiator"}, {176, "strCrisisResultReceiver"}, {185, "strDiploReqReceive"},
        {186, "strDiploReqSend"}, {187, "strDiploReqSuccessSender"}, {188, "strDiploReqSuccessRecipient"},
        {189, "strDiploReqFailureSender"}, {190, "strDiploReqFailureRecipient"},
        {199, "strDiploTradeReqReceive"}}},
      {{O, FV3}, {{168, "strCrisisStartMediator"}, {177, "strCrisisResultMediator"}}},
  };
  return T_;
}

// The templates used beside the table, with the number of values each is filled with.
const std::pair<const char*, int32_t> Others[] = {
    {"strBattleWon", 4},          {"strBattleLost", 4},          {"strBattleWonSingular", 4},
    {"strBattleLostSingular", 4}, {"strRenfLevies", 0},          {"strUnit", 0},
    {"strUnits", 0},              {"strRenfLocation", 1},        {"strOffClearedLeader", 3},
    {"strOffClearedNoLeader", 2}, {"strLoyaltyGain", 2},         {"strLoyaltyLoss", 2},
    {"strOMWMerchantIncome", 3},  {"strOMWMerchantIncRaiders", 4}, {"strCrisisStartInitiator", 1},
    {"strCrisisStartReceiver", 1}, {"strCrisisStartInitiatorWithMediator", 2},
    {"strCrisisStartReceiverWithMediator", 2}, {"strEventUnknown", 1},
};

// The placeholder in a template, as a single byte. Reinforcement reports use the same byte to
// close a region's block.
const std::string FieldMark = "\xA4";

// A template that shows its key and its values: "key:" and seven placeholders.
std::string Probe(const std::string& Key) {
  // This S is a local string and hides the constant of that name.
  std::string S = Key + ":";
  // Seven placeholders are one more than the longest group of values, the six of
  // strPOLCostLowerSenNewRank. At least one therefore stays unfilled, and a value too many would
  // show in the text. The bars between them keep neighbouring values apart: 1 and 12 cannot be
  // mistaken for 11 and 2.
  for (int32_t I = 0; I < 7; ++I) S += FieldMark + (I < 6 ? "|" : "");
  return S;
}

// Replaces the texts of all templates by probes, so that a sentence shows which key was chosen and
// which values it received. Expect builds the wanted sentence from the same probe, and TextOf asks
// the event for the real one.
class EventTextTest : public TEventTest {
protected:
  void SetUp() override {
    TEventTest::SetUp();
    // A key used by two subtypes is simply set twice to the same probe.
    for (const TTemplates& G : Table())
      for (const auto& [Sub, Key] : G.Subtypes) SetLocalText(Key, Probe(Key));
    for (const auto& [Key, Count] : Others) SetLocalText(Key, Probe(Key));
  }
  void TearDown() override {
    // The probes are not held by the fixture, so they are cleared here to keep them from reaching
    // later tests.
    ClearLocalTexts();
    TEventTest::TearDown();
  }
  static std::string Expect(const std::string& Key, const std::vector<std::string>& Values) {
    // For strRplReceived with Alpha and Bravo this gives the key, a colon, Alpha|Bravo and five
    // unfilled placeholders. The filling itself is not put to the test this way;
    // MessagesShowTheirOwnTitle compares with texts written out in full.
    return FillPlaceholders(Probe(Key), Values);
  }
  // The event holds UIDs for its region and factions, so it needs the world to find their names.
  std::string TextOf(const TGameEvent& E) const { return E.GetText(World.get()); }
};

TEST_F(EventTextTest, EveryTemplateTakesItsValuesInOrder) {
  int32_t Subtypes = 0;
  for (const TTemplates& G : Table())
    for (const auto& [Sub, Key] : G.Subtypes) {
      // The fixture gives every message the same field values, so only the subtype decides which
      // of them appear and in what order.
      EXPECT_EQ(TextOf(Message(Sub)), Expect(Key, G.Values)) << Sub;
      ++Subtypes;
    }
  // Keeps the loops from passing on a table that lost rows. It counts rows, not keys: a subtype
  // added to the table must raise it.
  EXPECT_EQ(Subtypes, 172);
  EXPECT_TRUE(LogText().empty()) << AllLog();
}

TEST_F(EventTextTest, TextsThatDependOnMoreThanTheirValues) {
  // The plain case first: an ordinary message follows its table row, before the exceptions below.
  TGameEvent E = Message(33);
  EXPECT_EQ(TextOf(E), Expect("strPartialSupply", {N, R}));
  // Battles: the morale points and the rule of national morale choose the template.
  struct TBattle {
    // With the rule at 0 or 1 the text shows the points, and 0 or 1 point takes the singular
    // template. With the rule at -1 the plain template is used even for one point, and the points
    // are left out.
    int32_t SubType, Rule, Points;
    const char* Key;
    // Tells whether the points are expected as fourth value. Without them the probe's fourth
    // placeholder stays unfilled.
    bool WithPoints;
  } Battles[] = {{23, 1, 1, "strBattleWonSingular", true}, {23, 1, 0, "strBattleWonSingular", true},
                 {23, 1, 5, "strBattleWon", true},         {23, -1, 1, "strBattleWon", false},
                 {24, 1, 1, "strBattleLostSingular", true}, {24, 0, 2, "strBattleLost", true},
                 {24, -1, 5, "strBattleLost", false}};
  for (const TBattle& B : Battles) {
    // A global, not a field of the message. The last battle leaves it at -1 for the cases that
    // follow in this test.
    rulNationalMorale = B.Rule;
    TGameEvent Bt = Message(B.SubType);
    // The morale points travel in Value2.
    Bt.Value2 = B.Points;
    std::vector<std::string> Values{O, Place, V1};
    if (B.WithPoints) Values.push_back(std::to_string(B.Points));
    EXPECT_EQ(TextOf(Bt), Expect(B.Key, Values)) << B.SubType << " " << B.Rule << " " << B.Points;
  }
  struct TCase {
    int32_t SubType;
    // Changes the fixture's message before its text is read. An empty function means that the
    // message is tested as it comes.
    std::function<void(TGameEvent&)> Set;
    std::string Text;
  } Cases[] = {
      {56, [](TGameEvent&) {}, Expect("strOffClearedLeader", {S, N, R})},
      {56, [](TGameEvent& X) { X.Name2().clear(); }, Expect("strOffClearedNoLeader", {N, R})},
      {72, [](TGameEvent&) {}, Expect("strLoyaltyGain", {R, V2})},
      {73, [](TGameEvent&) {}, Expect("strLoyaltyLoss", {R, V2})},
      {72, [](TGameEvent& X) { X.FactionUID = 4242; }, Expect("strEventUnknown", {"72"})},
      {122, [](TGameEvent& X) { X.Value4 = 0; }, Expect("strOMWMerchantIncome", {R, V2, V3})},
      {122, [](TGameEvent&) {}, Expect("strOMWMerchantIncRaiders", {R, V2, V3, V4})},
      {166, [](TGameEvent& X) { X.Value3 = -1; }, Expect("strCrisisStartInitiator", {O})},
      {167, [](TGameEvent& X) { X.Value3 = -1; }, Expect("strCrisisStartReceiver", {O})},
      {166, [](TGameEvent&) {}, Expect("strCrisisStartInitiatorWithMediator", {O, FV3})},
      {167, [](TGameEvent&) {}, Expect("strCrisisStartReceiverWithMediator", {O, FV3})},
      {0, [](TGameEvent&) {}, Expect("strEventUnknown", {"0"})},
      {4, [](TGameEvent&) {}, Expect("strEventUnknown", {"4"})},
      {200, [](TGameEvent&) {}, Expect("strEventUnknown", {"200"})},
      {-7, [](TGameEvent&) {}, Expect("strEventUnknown", {"-7"})},
  };
  // The changed field picks the template: an empty second name drops the leader, a Value4 of 0
  // drops the raiders, and a Value3 of -1 drops the mediator. A loyalty message with faction 4242
  // reads as unknown, as do the subtypes without a text (0, 4, 200 and -7), each showing its own
  // number.
  for (const TCase& C : Cases) {
    TGameEvent X = Message(C.SubType);
    C.Set(X);
    EXPECT_EQ(TextOf(X), C.Text) << C.SubType;
  }
}

TEST_F(EventTextTest, MessagesShowTheirOwnTitle) {
  // The title below refers to this alias with a leading dollar sign, and the alias text carries
  // the placeholders.
  TFileParser::AddAlias("strNews", "Reinforcements: " + FieldMark + " units, " + FieldMark + " guns");
  TGameEvent E = Message(27);
  E.Title() = "$strNews";
  E.Arg(1) = "12";
  E.Arg(4).clear();
  EXPECT_EQ(TextOf(E), "Reinforcements: 12 units, " + FieldMark + " guns");  // empty values fill nothing
  // Arg(2) is now empty and Arg(3) holds 3. The 3 still lands in the second placeholder, because
  // an empty value does not use one up.
  E.Arg(2).clear();
  E.Arg(3) = "3";
  // The same message is reused and only its subtype changes, so all of these must fill their title
  // alike.
  for (int32_t Sub : {65, 66, 67, 125, 191, 198}) {
    E.SubType = Sub;
    EXPECT_EQ(TextOf(E), "Reinforcements: 12 units, 3 guns") << Sub;
  }
  E.SubType = 184;  // the title alone
  EXPECT_EQ(TextOf(E), "Reinforcements: " + FieldMark + " units, " + FieldMark + " guns");
  E.SubType = 27;
  E.Title() = "$strNoSuchAlias";  // an unknown alias reads as its name
  EXPECT_EQ(TextOf(E), "strNoSuchAlias");
  // Without the dollar sign the title is shown as written, and with no placeholder in it the 12
  // does not appear.
  E.Title() = "A plain title";
  EXPECT_EQ(TextOf(E), "A plain title");
}

TEST_F(EventTextTest, ReinforcementsCountTheirUnits) {
  // Real words replace the probes here, because this sentence is put together from three texts and
  // a number.
  SetLocalText("strRenfLevies", "New levies");
  SetLocalText("strUnit", "unit");
  SetLocalText("strUnits", "units");
  struct TCase {
    int32_t Region;
    // The entry field as it is stored. In the second case the string literal is split after the
    // mark, since a hex escape takes in every hex digit that follows and would swallow the 40.
    std::string Entries, Text;
  } Cases[] = {{-1, "12|3&A\xA4", "New levies (1 unit)"},
               {-1, "12|3&A|5&B\xA4" "40|3&C\xA4", "New levies (3 units)"},
               {-1, "", "New levies (0 units)"},
               {5, "5|3&A|5&B\xA4", Expect("strRenfLocation", {R})},
               {99, "99|3&A\xA4", Expect("strRenfLocation", {"InvalidString"})}};
  // Without a region the units of all blocks are added up: two in region 12 and one in region 40
  // make 3 units. Only 1 takes the singular, so 0 reads as units. With a region the text names the
  // place and gives no number, and region 99, which cannot be found, reads as InvalidString.
  for (const TCase& C : Cases) {
    TGameEvent E = Message(28);
    // This field decides between the two forms, not the regions listed in the entries: the first
    // case lists region 12 and still gets the count.
    E.RegionUID = C.Region;
    E.Arg(1) = C.Entries;
    EXPECT_EQ(TextOf(E), C.Text) << C.Entries;
  }
}

TEST_F(EventTextTest, NamesThatCannotBeFoundReadInvalidString) {
  TGameEvent E = Message(164);
  E.Value3 = 99;            // no such merchandise
  E.OtherFactionUID = 12345;  // in range, no such faction
  // A name that cannot be found takes its placeholder all the same, so the values after it do not
  // move up.
  EXPECT_EQ(TextOf(E), Expect("strResourcesSold", {V2, "InvalidString", "InvalidString", V4}));
  E = Message(168);
  E.Value3 = -1;  // a mediator that is no faction
  EXPECT_EQ(TextOf(E), Expect("strCrisisStartMediator", {O, "InvalidString"}));
  // The fixture's own faction and region are still found, so the texts above fail because of the
  // changed fields alone.
  EXPECT_EQ(TextOf(Message(8)), Expect("strFleetCaptured", {O, R}));
  EXPECT_EQ(Criticals(), 0);
  // Three names could not be found in this test, yet the log gains two errors in all and no
  // critical entry.
  EXPECT_EQ(Errors(), 2) << AllLog();
}

// Every template the messages use has an English text in the sample module, with as many
// placeholders as it is given values, and the program loads its key.
TEST(EventSampleTexts, EveryTemplateHasASampleText) {
  std::map<std::string, std::string> English;
  // Read as raw bytes, so that the placeholders can be counted as the single byte 0xA4.
  const std::string File = qortest::ReadBytes(std::string(QOR_SOURCE_DIR) + "/data/MXB/Settings/LocalStrings.csv");
  for (const std::string& Line : qortest::SplitLines(File)) {
    // The key ends at the first semicolon and the English text at the second. For a line starting
    // strUnit;unit; the positions are 7 and 12, which cuts out the four characters of unit. Lines
    // without a semicolon are skipped.
    const size_t A = Line.find(';');
    if (A == std::string::npos) continue;
    const size_t B = Line.find(';', A + 1);
    // With no second semicolon the text runs to the end of the line. If a key occurs twice, the
    // later line wins.
    English[Line.substr(0, A)] = Line.substr(A + 1, B == std::string::npos ? std::string::npos : B - A - 1);
  }
  // Collects for each key the number of values at every use, so a key shared by subtypes has
  // several entries.
  std::map<std::string, std::vector<int32_t>> Uses;
  for (const TTemplates& G : Table())
    for (const auto& [Sub, Key] : G.Subtypes) Uses[Key].push_back(static_cast<int32_t>(G.Values.size()));
  for (const auto& [Key, Count] : Others) Uses[Key].push_back(Count);
  // Templates used with two counts: a battle without the morale rule leaves its points out,
  // and the technology text is said of a research (one value) and of a region (three).
  const std::map<std::string, int32_t> Shared = {{"strBattleWon", 4}, {"strBattleLost", 4}, {"strTechKnown", 1}};
  // Failures are gathered and reported at the end, so one run names every faulty key instead of
  // stopping at the first.
  std::vector<std::string> Missing, NotLoaded, WrongCount;
  const auto& Keys = LocalKeys();
  for (const auto& [Key, Counts] : Uses) {
    auto It = English.find(Key);
    // An empty text counts as missing. The other two checks are skipped for such a key, as there
    // are no placeholders to compare.
    if (It == English.end() || It->second.empty()) {
      Missing.push_back(Key);
      continue;
    }
    if (std::find(Keys.begin(), Keys.end(), Key) == Keys.end()) NotLoaded.push_back(Key);
    // The mark is written as a char, like the characters of the string. Compared with the integer
    // 0xA4 it would never match where char is signed.
    const int32_t Marks = static_cast<int32_t>(std::count(It->second.begin(), It->second.end(), '\xA4'));
    auto S = Shared.find(Key);
    // Taking the first count is enough only while all uses of a key agree. A key used with
    // different counts needs an entry in Shared, as strTechKnown has: its uses give 3 and 1.
    const int32_t Wanted = S != Shared.end() ? S->second : Counts.front();
    if (Marks != Wanted) WrongCount.push_back(Key + " has " + std::to_string(Marks) + ", wants " + std::to_string(Wanted));
  }
  auto Join = [](const std::vector<std::string>& V) {
    std::string J;
    for (const std::string& S : V) J += S + "\n";
    return J;
  };
  EXPECT_TRUE(Missing.empty()) << "templates without a sample text:\n" << Join(Missing);
  EXPECT_TRUE(NotLoaded.empty()) << "templates the program does not load:\n" << Join(NotLoaded);
  EXPECT_TRUE(WrongCount.empty()) << "templates with another number of placeholders:\n" << Join(WrongCount);
  // The 172 table rows hold two repeated keys, strGroupArrived and strTechKnown, which leaves 170.
  // The 19 templates in Others make 189. A new template must raise this number.
  EXPECT_EQ(Uses.size(), 189u);
}

}  // namespace
