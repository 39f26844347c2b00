// The sentence of a message: its subtype's localized template with the placeholders filled,
// in order, from the message's names, numbers, region and factions.
#include <algorithm>
#include <iterator>

#include "core/UFileParser.h"
#include "core/ULocalize.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UMerchandise.h"
#include "factions/UFaction.h"
#include "factions/UGameEvent.h"
#include "regions/UWorld.h"

namespace {

// The template of a subtype and the values of its placeholders, one letter each:
//   n Name, s Name2, h Name3, t Text, a Arg4, 1 .. 4 Value1 .. Value4,
//   r the region, p the place, o the other faction, F the faction of Value2,
//   G the faction of Value3, m the merchandise of Value3.
struct TTextRule {
  // The search key: RuleOf finds an entry by halves, so a new one must go in at its ascending
  // place, and a subtype appears once.
  int32_t SubType;
  // The key of the localized template, looked up by Fill each time a sentence is made, so the
  // table itself holds no text.
  const char* Key;
  // One letter per placeholder, in the order the template takes them. For subtype 16 "onr" gives
  // the other faction first, then Name, then the region; a reordered template needs its letters
  // reordered too.
  const char* Values;
};

// Sorted by subtype. The subtypes whose text depends on more than their values are told apart
// in GetText itself.
const TTextRule Rules[] = {
    {5, "strStrucStarted", "rn"},          {6, "strStrucFinished", "nr1"},
    {7, "strUnitCaptured", "nor"},         {8, "strFleetCaptured", "or"},
    {9, "strGroupArrived", "nr1"},         {10, "strGroupArrived", "nr1"},
    {11, "strContReduced", "r21"},         {12, "strContIncreased", "r21"},
    {13, "strStrucGained", "nro"},         {14, "strStrucExchanged", "nor"},
    {15, "strStrucNoNeed", "nor"},         {16, "strStrucLost", "onr"},
    {17, "strJoiningFight", "nor1"},       {18, "strJoiningAlly", "nFor1"},
    {19, "strStartingFight", "nor1"},      {20, "strFightingSince", "n1r"},
    {21, "strGroupDestInFight", "onr1"},   {22, "strGroupLostInFight", "onr1"},
    {25, "strBattleDraw", "op1"},          {26, "strPopLiberated", "r"},
    {29, "strOwnRetreatDone", "r123"},     {30, "strOwnRetreatFail", "r12"},
    {31, "strOppRetreatDone", "or123"},    {32, "strOppRetreatFail", "or12"},
    {33, "strPartialSupply", "nr"},        {34, "strOutOfSupply", "nr"},
    {35, "strDeadNoSupply", "nr"},         {36, "strRplReceived", "ns"},
    {37, "strGroupsMerged", "nsr1"},       {38, "strOrderCleared", "nr"},
    {39, "strOrderDelayed", "n1r"},        {40, "strSiegeSurrenderOwn", "nr234"},
    {41, "strSiegeSurrenderOpp", "nr234"}, {42, "strSiegeBreachOwn", "ns2"},
    {43, "strSiegeBreachOpp", "s2"},       {44, "strSiegeHitsOwn", "n2s"},
    {45, "strSiegeHitsOpp", "2s"},         {46, "strSiegeNothingOwn", "ns"},
    {47, "strSiegeNothingOpp", "s"},       {48, "strSiegeRepairOwn", "s2"},
    {49, "strSiegeRepairOpp", "s2"},       {50, "strLeaderLostBatl1", "nr"},
    {51, "strLeaderLostBatl2", "nr"},      {52, "strLeaderLostBatl3", "nr"},
    {53, "strLeaderLostBatl4", "nr"},      {54, "strLeaderLostBatl5", "nr"},
    {55, "strLeaderLostBatl6", "nr"},      {57, "strGroupUnFixed", "nr"},
    {58, "strGroupBlockByFront", "nr"},    {59, "strUnitDismissed", "nr"},
    {60, "strFleetDestroyed", "nr"},       {61, "strFleetDisplaced", "nr"},
    {62, "strArmyDisplaced", "nr"},        {63, "strUnitDrown", "nr"},
    {64, "strLeaderRecover", "nr"},        {68, "strOwnRetBeforeDone", "r1"},
    {69, "strOwnRetBeforeFail", "r1"},     {70, "strOppRetBeforeDone", "or1"},
    {71, "strOppRetBeforeFail", "or1"},    {74, "strSpecForcedSuccess", "n"},
    {75, "strSpecForcedSuccessDmg", "n"},  {76, "strSpecForcedFail", "n"},
    {77, "strSpecAmbushSuccess", "n"},     {78, "strSpecAmbushFail", "n"},
    {79, "strWeatherDamages", "n2"},       {80, "strGenericDestroy", "snr"},
    {81, "strBombarding", "ns23"},         {82, "strBombarded", "ns23"},
    {83, "strUnitUpgraded", "n"},          {84, "strLeaderPromoted", "ns"},
    {85, "strOwnRouting", "r12"},          {86, "strOppRouting", "r12"},
    {87, "strEvadeLandOwn", "nr2"},        {88, "strEvadeLandOpp", "nr2"},
    {89, "strEvadeNavOwn", "nr2"},         {90, "strEvadeNavOpp", "nr2"},
    {91, "strPOLCostDismissedArmy", "n23r"},      {92, "strPOLCostLowerSeniority", "ns23r"},
    {93, "strPOLCostLowerSenNewCmd", "ns23r"},    {94, "strPOLCostLowerSenNewRank", "nsh23r"},
    {95, "strLeaderSeniorityLost", "n2"},  {96, "strLeaderSeniorityGain", "n2"},
    {97, "strLeaderSeniorityGainProm", "n"},      {98, "strMoraleGainObjMin", "ns"},
    {99, "strMoraleGainObjMed", "ns"},     {100, "strMoraleGainObjHigh", "ns"},
    {101, "strMoraleLossObjMin", "ns"},    {102, "strMoraleLossObjMed", "ns"},
    {103, "strMoraleLossObjHigh", "ns"},   {104, "strSupplyCaptured", "n23"},
    {105, "strSupplyBurned", "n23"},       {106, "strCaptureEquipments", "2"},
    {107, "strCapturePrisoners", "2"},     {108, "strOwnRevolters", "ns"},
    {109, "strOppRevolters", "s"},         {110, "strEcoImpSupply", "n2"},
    {111, "strEcoImpAmmo", "n3"},          {112, "strEcoImpWSU", "n4"},
    {113, "strEcoImpSupplyAmmo", "n23"},   {114, "strEcoImpSupplyWSU", "n24"},
    {115, "strEcoImpAmmoWSU", "n34"},      {116, "strEcoImpAll", "n234"},
    {117, "strUnitTrained", "np"},         {118, "strUnitBuilt", "np"},
    {119, "strDefenceRunning", "ns"},      {120, "strSeaExchange", "ns23"},
    {121, "strOMWRunnersIncome", "r23"},   {123, "strOMWMerIncRaidersFeedback", "23r"},
    {124, "strCombiUnfinished", "n"},      {126, "strCapturePrisonersSurrender", "2"},
    {127, "strEngagementPtsLoss", "2"},    {128, "strEngagementPtsGain", "2"},
    {129, "strEPtsGainCorsairs", "2r3"},   {130, "strEPtsLossCorsairs", "2r3"},
    {131, "strEPtsGainRunner", "r2"},      {132, "strEPtsGainMerchant", "r2"},
    {133, "strShipsScuttled", "nr"},       {134, "strGunsSpiked", "nr"},
    {135, "strMilitiaDismissed", "nr"},    {136, "strUnitDisbanded", "nr"},
    {137, "strGeneralDismissed", "nr"},    {138, "strSurrender", "nr"},
    {139, "strAcceptSurrender", "nr"},     {140, "strTechKnown", "r23"},
    {141, "strTechKnown", "t"},            {142, "strTechMastered", "t"},
    {143, "strLinkInterdicted", "nr"},     {144, "strNoCPForProdSite", "nr"},
    {145, "strNoUpkeepProdSite", "nr"},    {146, "strIsolatedProdSite", "nr"},
    {147, "strLandOutOfSupplyLoss", "nr"}, {148, "strNavalOutOfSupplyLoss", "nr"},
    {149, "strLightOutOfSupplyLoss", "nr"},       {150, "strLandBombardLoss", "nr"},
    {151, "strNavalBombardLoss", "nr"},    {152, "strLightBombardLoss", "nr"},
    {153, "strLandWeatherLoss", "nr"},     {154, "strNavalWeatherLoss", "nr"},
    {155, "strLightWeatherLoss", "nr"},    {156, "strLandRetreatLoss", "nr"},
    {157, "strNavalRetreatLoss", "nr"},    {158, "strLightRetreatLoss", "nr"},
    {159, "strLandForcedMarchLoss", "nr"}, {160, "strLightForcedMarch", "nr"},
    {161, "strLandSiegeLoss", "nr"},       {162, "strNavalSiegeLoss", "nr"},
    {163, "strLightSiegeLoss", "nsr"},     {164, "strResourcesSold", "2mo4"},
    {165, "strResourcesBought", "2mo4"},   {168, "strCrisisStartMediator", "oG"},
    {169, "strAbortPosNavAmmo", "nr"},     {170, "strAbortPosNavCoh", "nr"},
    {171, "strAbortPosLndCoh", "nr"},      {172, "strCityGrowth", "rn2"},
    {173, "strCityShrink", "rn2"},         {174, "strCityCreated", "rn2"},
    {175, "strCrisisResultInitiator", "o"},       {176, "strCrisisResultReceiver", "o"},
    {177, "strCrisisResultMediator", "oG"},       {178, "strOnStrikeProdSite", "nr"},
    {179, "strStockpilePlundered", "r2"},  {180, "strSocialUprising", "r2"},
    {181, "strNationalMarketResult", "23a"},      {182, "strColonialMarketResult", "234"},
    {183, "strExportMarketResult", "234"}, {185, "strDiploReqReceive", "o"},
    {186, "strDiploReqSend", "o"},         {187, "strDiploReqSuccessSender", "o"},
    {188, "strDiploReqSuccessRecipient", "o"},    {189, "strDiploReqFailureSender", "o"},
    {190, "strDiploReqFailureRecipient", "o"},    {199, "strDiploTradeReqReceive", "o"},
};

// Returns a pointer into the static table, which the caller does not own, or null when the subtype
// has no plain rule. Null is an ordinary answer here: GetText then goes on to its special cases.
const TTextRule* RuleOf(int32_t SubType) {
  // Finds the first entry whose subtype is not below the one asked for. An entry out of order
  // could be passed over by the halving, and its message would then lose its sentence.
  const TTextRule* It = std::lower_bound(std::begin(Rules), std::end(Rules), SubType,
                                         [](const TTextRule& R, int32_t S) { return R.SubType < S; });
  // The end is tested before the entry is read, as a subtype above the last one lands there. A gap
  // lands on the next entry: 23 stops at 25, the subtypes differ, and the answer is null.
  return It != std::end(Rules) && It->SubType == SubType ? It : nullptr;
}

// Messages that carry their own title.
bool IsMessage(int32_t SubType) {
  // Asked by both HasTextRule and GetText, so a subtype added here is at once reported as having a
  // text and given one from its title.
  return SubType == 27 || SubType == 65 || SubType == 66 || SubType == 67 || SubType == 125 ||
         (SubType >= 191 && SubType <= 198);
}

// Serves the 'm' placeholder of subtypes 164 and 165. A missing world, a missing merchandise list
// or an index outside the list gives a fixed word instead of a failure, so the sentence is still
// built.
std::string MerchandiseName(const TWorld* World, int32_t UID) {
  const TMerchandises* M = World ? World->GetMerchandises() : nullptr;
  return M && UID >= 0 && UID < M->Count() ? M->Get(UID)->Name : std::string("InvalidString");
}

// The last step of every sentence made from a localization key: the template is fetched first,
// then the values go in by position, so their order in the vector matters.
std::string Fill(const std::string& Key, const std::vector<std::string>& Values) {
  return FillPlaceholders(LocalText(Key), Values);
}

}  // namespace

// Tells whether GetText has a branch for the subtype, without building the sentence. True does not
// promise a specific sentence: 72 and 73 still end in the unknown-event text when the receiving
// faction is not found.
bool TGameEvent::HasTextRule(int32_t SubType) {
  // The subtypes named one by one are those with a branch of their own in GetText. A branch added
  // or dropped there has to be matched here.
  return RuleOf(SubType) || IsMessage(SubType) || SubType == 23 || SubType == 24 || SubType == 28 ||
         SubType == 56 || SubType == 72 || SubType == 73 || SubType == 122 || SubType == 166 ||
         SubType == 167 || SubType == 184;
}

// Tries the table first, then the special subtypes, and falls back to the unknown-event text if
// the sentence is still empty. World may be null for the merchandise and loyalty look-ups, which
// test it; the other look-ups are handed it as it is.
std::string TGameEvent::GetText(const TWorld* World) const {
  // Turns one letter of a rule into its text. It runs only for the letters a rule names, so a
  // faction or region is not looked up for a sentence that does not mention it.
  auto Value = [&](char Code) -> std::string {
    switch (Code) {
      case 'n': return Name();
      case 's': return Name2();
      case 'h': return Name3();
      case 't': return Text();
      // The fourth argument as text, where '4' gives the number Value4. Subtype 181 ends its
      // values with this one, while 182 and 183 end theirs with '4'.
      case 'a': return Arg(4);
      case '1': return std::to_string(Value1);
      case '2': return std::to_string(Value2);
      case '3': return std::to_string(Value3);
      case '4': return std::to_string(Value4);
      case 'r': return GetRegionName();
      case 'p': return GetPlaceName(World);
      case 'o': return GetOtherFactionName(World);
      case 'F': return GetValue2FactionName(World);
      // Value3 has no fixed meaning: the same field is read as a faction here, as a merchandise by
      // 'm' and as a plain number by '3'. The subtype's rule decides which.
      case 'G': return FactionName(World, Value3, "TGameEvent.GetText");
      case 'm': return MerchandiseName(World, Value3);
      // An unknown letter still yields a value, an empty one, so the values after it keep their
      // positions.
      default: return std::string();
    }
  };
  // Builds the values in the order of the letters and fills the template with them. For subtype 6,
  // "nr1" gives Name, the region's name and Value1 as digits.
  auto FillWith = [&](const char* Key, const char* Codes) {
    std::vector<std::string> Values;
    for (const char* C = Codes; *C; ++C) Values.push_back(Value(*C));
    return Fill(Key, Values);
  };

  std::string S;
  // The table goes first, so a subtype entered there never reaches the branches below, even if one
  // of them tests for it.
  if (const TTextRule* R = RuleOf(SubType)) {
    S = FillWith(R->Key, R->Values);
  } else if (SubType == 23 || SubType == 24) {
    const bool Won = SubType == 23;
    // With a negative rulNationalMorale the sentence gets three values and leaves Value2 out.
    // Otherwise Value2 comes fourth and picks the wording: 1, or anything lower, takes the
    // singular template, 2 and above the general one.
    if (rulNationalMorale < 0)
      S = FillWith(Won ? "strBattleWon" : "strBattleLost", "op1");
    else if (Value2 < 2)
      S = FillWith(Won ? "strBattleWonSingular" : "strBattleLostSingular", "op12");
    else
      S = FillWith(Won ? "strBattleWon" : "strBattleLost", "op12");
  } else if (IsMessage(SubType)) {
    // The sentence comes from the message's own title rather than from a key tied to the subtype.
    S = TFileParser::GetAlias(Title(), false);
    // Each argument is filled in by its own call, on the result of the one before. Empty arguments
    // are skipped and hold no place: with the second empty, the third is the second one filled in.
    for (int32_t I = 1; I <= 4; ++I)
      if (!Arg(I).empty()) S = FillPlaceholders(S, {Arg(I)});
  } else if (SubType == 184) {
    // Takes its sentence from the title too, but leaves the arguments out of it.
    S = TFileParser::GetAlias(Title(), false);
  } else if (SubType == 28) {
    // A region of -1 means there is no place to name, so the sentence gives the number of units
    // instead.
    if (RegionUID == -1) {
      // The number of units is the number of '&' marks in the first argument: three marks count as
      // 3. No marks give 0, which takes the plural word below, as only exactly 1 takes the
      // singular.
      const int32_t Units = CountChar(Arg(1), '&');
      S = LocalText("strRenfLevies") + " (" + std::to_string(Units) + " " +
          LocalText(Units == 1 ? "strUnit" : "strUnits") + ")";
    } else {
      S = FillWith("strRenfLocation", "r");
    }
  } else if (SubType == 56) {
    // An empty Name2 means no leader to name. The two templates take their values in different
    // orders: with a leader, Name2 comes before Name.
    S = Name2().empty() ? FillWith("strOffClearedNoLeader", "nr") : FillWith("strOffClearedLeader", "snr");
  } else if (SubType == 72 || SubType == 73) {
    // Only for a receiving faction the game holds.
    const TFaction* Receiver = World && World->Factions ? World->Factions->GetFactionByUID(FactionUID, false) : nullptr;
    // Without a receiver S stays empty, and the message ends as an unknown event showing its
    // subtype number.
    if (Receiver) S = FillWith(SubType == 72 ? "strLoyaltyGain" : "strLoyaltyLoss", "r2");
  } else if (SubType == 122) {
    // Value4 is passed on only when it is not zero, so the shorter sentence never shows a zero for
    // it.
    S = Value4 == 0 ? FillWith("strOMWMerchantIncome", "r23") : FillWith("strOMWMerchantIncRaiders", "r234");
  } else if (SubType == 166 || SubType == 167) {
    const bool Initiator = SubType == 166;
    // A Value3 of -1 means no mediator. It is tested before filling, so 'G' is not asked to name
    // faction -1.
    if (Value3 == -1)
      S = FillWith(Initiator ? "strCrisisStartInitiator" : "strCrisisStartReceiver", "o");
    else
      S = FillWith(Initiator ? "strCrisisStartInitiatorWithMediator" : "strCrisisStartReceiverWithMediator", "oG");
  }
  // Catches a subtype without a branch and also a branch that came out empty, such as one with an
  // empty title. Subtype 200 ends here with "200" as the only value.
  if (S.empty()) S = Fill("strEventUnknown", {std::to_string(SubType)});
  return S;
}
