// The factories of the message log: every factory of a fixed subtype puts each argument in
// its field and nothing else (one table over all of them), the factories whose subtype or
// fields follow their arguments, and the messages that carry their own title.
#include <climits>
#include <functional>

#include "event_fixture.h"

#include "core/UGlobProcCalendar.h"

namespace {

using factiontest::TEventTest;
using namespace factiontest::ev;

// The fields a factory fills from its arguments.
enum : uint32_t {
  // Each field has a bit of its own, so a case can join the fields it expects with | and the
  // helpers can test them one at a time; fV2 | fV3 is 256 + 512 = 768. A new entry must be the
  // next power of two. No case of the table names fTurn, so Turn has to stay 0 in all of them.
  fName = 1, fName2 = 2, fName3 = 4, fText = 8, fArg4 = 16, fRegion = 32, fOther = 64,
  fV1 = 128, fV2 = 256, fV3 = 512, fV4 = 1024, fActor = 2048, fTurn = 4096,
};
// It differs from the default of -1, so a factory that forgets to store the other faction is told
// apart from one that stores it.
constexpr int32_t OtherUID = 7;

// The expected message is worked out in two ways from the same bits. ExpectFields compares field
// by field and so shows which one is wrong; PlainRecord builds the whole message by hand, and its
// text is compared with that of the factory's message. A field added to the factories has to be
// added to both helpers.
class EventFactoriesTest : public TEventTest {
protected:
  // Every field of E is its argument's value where Fields names it, else the default of the
  // creation record.
  static void ExpectFields(const TGameEvent& E, uint32_t Fields, const std::string& Case) {
    // Both helpers choose between the argument and the default by one bit. A text that is not
    // named must be empty; for numbers the default is passed in, because it is not the same for
    // every field.
    auto Str = [Fields](uint32_t F, const std::string& V) { return Fields & F ? V : std::string(); };
    auto Int = [Fields](uint32_t F, int32_t V, int32_t Default) { return Fields & F ? V : Default; };
    EXPECT_EQ(E.Name(), Str(fName, Name)) << Case;
    EXPECT_EQ(E.Name2(), Str(fName2, Name2)) << Case;
    EXPECT_EQ(E.Name3(), Str(fName3, Name3)) << Case;
    EXPECT_EQ(E.Text(), Str(fText, Text)) << Case;
    EXPECT_EQ(E.Arg(4), Str(fArg4, Arg4)) << Case;
    // References to a region, a faction or an actor default to -1, while plain values and the turn
    // default to 0. Giving a reference the default 0 would hide a factory that leaves the field at
    // zero instead of unset.
    EXPECT_EQ(E.RegionUID, Int(fRegion, Region, -1)) << Case;
    EXPECT_EQ(E.OtherFactionUID, Int(fOther, OtherUID, -1)) << Case;
    EXPECT_EQ(E.Value1, Int(fV1, V1, 0)) << Case;
    EXPECT_EQ(E.Value2, Int(fV2, V2, 0)) << Case;
    EXPECT_EQ(E.Value3, Int(fV3, V3, 0)) << Case;
    EXPECT_EQ(E.Value4, Int(fV4, V4, 0)) << Case;
    EXPECT_EQ(E.ActorUID, Int(fActor, Actor, -1)) << Case;
    EXPECT_EQ(E.Turn, Int(fTurn, Turn, 0)) << Case;
    // Of the 18 texts, 1, 2, 3, 4 and 11 are compared above through their accessors. These are the
    // other 13, index 0 (the title) among them, and no factory of the table may write to them.
    for (int32_t I : {0, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17})
      EXPECT_EQ(E.Strings[static_cast<size_t>(I)], "") << Case << " string " << I;
    // A factory does not number its message: the UID is still -1 when the message is already in
    // the list.
    EXPECT_EQ(E.UID, -1) << Case;
    EXPECT_EQ(E.Reserved, 0) << Case;
  }
  // The record of the same message made the plain way: the creation record's defaults, the
  // fields named set, then the owning faction as the log gives it.
  std::string PlainRecord(int32_t SubType, uint32_t Fields, int32_t Display) const {
    // The record starts from the creation defaults, so only the fields named by the bits can
    // differ from an untouched message. SubType and DisplayMode are always set, since every case
    // gives both.
    TGameEventStruc Rec;
    InitGameEventStruc(Rec);
    Rec.SubType = SubType;
    Rec.DisplayMode = Display;
    // Rec is captured by reference because the helper writes into it; a copy would leave the
    // record without its texts. Int needs no capture of Rec, as it gets the field itself by
    // reference.
    auto Str = [Fields, &Rec](uint32_t F, size_t I, const std::string& V) { if (Fields & F) Rec.Strings[I] = V; };
    auto Int = [Fields](uint32_t F, int32_t& Field, int32_t V) { if (Fields & F) Field = V; };
    // The numbers are positions in the text array: 1 is the text, 2 to 4 are the three names, and
    // 11 is the fourth argument, since the arguments begin at 8. They must agree with the
    // accessors that ExpectFields reads, or the two checks would contradict each other.
    Str(fText, 1, Text);
    Str(fName, 2, Name);
    Str(fName2, 3, Name2);
    Str(fName3, 4, Name3);
    Str(fArg4, 11, Arg4);
    Int(fRegion, Rec.RegionUID, Region);
    Int(fOther, Rec.OtherFactionUID, OtherUID);
    Int(fV1, Rec.Value1, V1);
    Int(fV2, Rec.Value2, V2);
    Int(fV3, Rec.Value3, V3);
    Int(fV4, Rec.Value4, V4);
    Int(fActor, Rec.ActorUID, Actor);
    Int(fTurn, Rec.Turn, Turn);
    TGameEvent E(Rec);
    // The owner is not an argument of the factories. The list is created with the UID of the
    // receiver and stamps it on its messages, so the plain message must get the same one before it
    // is written out.
    E.FactionUID = Receiver->UID;
    return RecordOf(E);
  }
  // Comparing the written text takes in every serialized field at once, including those
  // ExpectFields does not look at. Serialize empties the list first, so the text holds this
  // message alone.
  static std::string RecordOf(const TGameEvent& E) {
    TStringList Lines;
    E.Serialize(Lines);
    return Lines.Text();
  }
};

TEST_F(EventFactoriesTest, FixedSubtypesPutEachArgumentInItsField) {
  // Display is last and has a default of 1, so a case gives it only where it differs. The crisis
  // messages and the two received requests are the ones that expect 2.
  struct TCase {
    const char* Factory;
    int32_t SubType;
    uint32_t Fields;
    std::function<void(TGameEvents&)> Make;
    int32_t Display = 1;
  };
  const uint32_t NR = fName | fRegion;
  // Each argument is named after the field it must reach, not after its place in the call.
  // MakeResourcesSoldEvent takes V3, V2, V4 in that order, so its first number lands in Value3 and
  // its second in Value2. An argument of 999 must not be stored: the field checks would find it.
  // Siege and Loss get their subtype as an argument, so 44 and 150 appear twice in their rows.
  // EcoImp reaches 116 because all three of its amounts are above zero.
  const TCase Cases[] = {
      {"PartialSupply", 33, NR, [](TGameEvents& L) { L.MakePartialSupplyEvent(Name, Region); }},
      {"OutOfSupply", 34, NR, [](TGameEvents& L) { L.MakeOutOfSupplyEvent(Name, Region); }},
      {"DeadNoSupply", 35, NR, [](TGameEvents& L) { L.MakeDeadNoSupplyEvent(Name, Region); }},
      {"GroupUnFixed", 57, NR, [](TGameEvents& L) { L.MakeGroupUnFixedEvent(Name, Region); }},
      {"GroupBlockByFront", 58, NR, [](TGameEvents& L) { L.MakeGroupBlockByFrontEvent(Name, Region); }},
      {"UnitDismissed", 59, NR, [](TGameEvents& L) { L.MakeUnitDismissedEvent(Name, Region); }},
      {"FleetDestroyed", 60, NR, [](TGameEvents& L) { L.MakeFleetDestroyedEvent(Name, Region); }},
      {"FleetDisplaced", 61, NR, [](TGameEvents& L) { L.MakeFleetDisplacedEvent(Name, Region); }},
      {"ArmyDisplaced", 62, NR, [](TGameEvents& L) { L.MakeArmyDisplacedEvent(Name, Region); }},
      {"UnitDrown", 63, NR, [](TGameEvents& L) { L.MakeUnitDrownEvent(Name, Region); }},
      {"LeaderRecover", 64, NR, [](TGameEvents& L) { L.MakeLeaderRecoverEvent(Name, Region); }},
      {"UnitUpgraded", 83, NR, [](TGameEvents& L) { L.MakeUnitUpgradedEvent(Name, Region); }},
      {"LeaderSeniorityGainProm", 97, NR, [](TGameEvents& L) { L.MakeLeaderSeniorityGainPromEvent(Name, Region); }},
      {"UnitTrained", 117, NR, [](TGameEvents& L) { L.MakeUnitTrainedEvent(Name, Region); }},
      {"UnitBuilt", 118, NR, [](TGameEvents& L) { L.MakeUnitBuiltEvent(Name, Region); }},
      {"CombiUnfinished", 124, NR, [](TGameEvents& L) { L.MakeCombiUnfinishedEvent(Name, Region); }},
      {"ShipsScuttled", 133, NR, [](TGameEvents& L) { L.MakeShipsScuttledEvent(Name, Region); }},
      {"GunsSpiked", 134, NR, [](TGameEvents& L) { L.MakeGunsSpikedEvent(Name, Region); }},
      {"UnitDisbanded", 136, NR, [](TGameEvents& L) { L.MakeUnitDisbandedEvent(Name, Region); }},
      {"GeneralDismissed", 137, NR, [](TGameEvents& L) { L.MakeGeneralDismissedEvent(Name, Region); }},
      {"Surrender", 138, NR, [](TGameEvents& L) { L.MakeSurrenderEvent(Name, Region); }},
      {"AcceptSurrender", 139, NR, [](TGameEvents& L) { L.MakeAcceptSurrenderEvent(Name, Region); }},
      {"LinkInterdicted", 143, NR, [](TGameEvents& L) { L.MakeLinkInterdictedEvent(Name, Region); }},
      {"NoCPForProdSite", 144, NR, [](TGameEvents& L) { L.MakeNoCPForProdSiteEvent(Name, Region); }},
      {"NoUpkeepProdSite", 145, NR, [](TGameEvents& L) { L.MakeNoUpkeepProdSiteEvent(Name, Region); }},
      {"IsolatedProdSite", 146, NR, [](TGameEvents& L) { L.MakeIsolatedProdSiteEvent(Name, Region); }},
      {"OnStrikeProdSite", 178, NR, [](TGameEvents& L) { L.MakeOnStrikeProdSiteEvent(Name, Region); }},
      {"GroupArrived", 10, NR | fV1, [](TGameEvents& L) { L.MakeGroupArrivedEvent(Name, Region, V1); }},
      {"OrderDelayed", 39, NR | fV1, [](TGameEvents& L) { L.MakeOrderDelayedEvent(Name, Region, V1); }},
      {"WeatherDamages", 79, NR | fV2, [](TGameEvents& L) { L.MakeWeatherDamagesEvent(Name, Region, V2); }},
      {"OffCleared", 56, NR | fName2, [](TGameEvents& L) { L.MakeOffClearedEvent(Name, Name2, Region); }},
      {"LeaderPromoted", 84, NR | fName2, [](TGameEvents& L) { L.MakeLeaderPromotedEvent(Name, Name2, Region); }},
      {"OwnRevolters", 108, NR | fName2, [](TGameEvents& L) { L.MakeOwnRevoltersEvent(Name, Name2, Region); }},
      {"OppRevolters", 109, NR | fName2, [](TGameEvents& L) { L.MakeOppRevoltersEvent(Name, Name2, Region); }},
      {"DefenceRunning", 119, NR | fName2, [](TGameEvents& L) { L.MakeDefenceRunningEvent(Name, Name2, Region); }},
      {"GroupsMerged", 37, NR | fName2 | fV1, [](TGameEvents& L) { L.MakeGroupsMergedEvent(Name, Name2, Region, V1); }},
      {"Bombarding", 81, NR | fName2 | fV2 | fV3, [](TGameEvents& L) { L.MakeBombardingEvent(Name, Name2, V2, V3, Region); }},
      {"Bombarded", 82, NR | fName2 | fV2 | fV3, [](TGameEvents& L) { L.MakeBombardedEvent(Name, Name2, V2, V3, Region); }},
      {"SeaExchange", 120, NR | fName2 | fV2 | fV3, [](TGameEvents& L) { L.MakeSeaExchangeEvent(Name, Name2, V2, V3, Region); }},
      {"POLCostLowerSenNewRank", 94, NR | fName2 | fName3 | fV2 | fV3,
       [](TGameEvents& L) { L.MakePOLCostLowerSenNewRankEvent(Name, Name2, Name3, V2, V3, Region); }},
      {"POLCostDismissedArmy", 91, NR | fV2 | fV3, [](TGameEvents& L) { L.MakePOLCostDismissedArmyEvent(Name, V2, V3, Region); }},
      {"SupplyCaptured", 104, NR | fV2 | fV3, [](TGameEvents& L) { L.MakeSupplyCapturedEvent(Name, V2, V3, Region); }},
      {"SupplyBurned", 105, NR | fV2 | fV3, [](TGameEvents& L) { L.MakeSupplyBurnedEvent(Name, V2, V3, Region); }},
      {"UnitCaptured", 7, NR | fOther, [](TGameEvents& L) { L.MakeUnitCapturedEvent(Name, OtherUID, Region); }},
      {"StrucStarted", 5, NR, [](TGameEvents& L) { L.MakeStrucStartedEvent(Region, Name); }},
      {"StrucFinished", 6, NR | fV1, [](TGameEvents& L) { L.MakeStrucFinishedEvent(Region, Name, V1); }},
      {"StrucGained", 13, NR | fOther | fV1, [](TGameEvents& L) { L.MakeStrucGainedEvent(Region, OtherUID, V1, Name); }},
      {"StrucExchanged", 14, NR | fOther | fV1, [](TGameEvents& L) { L.MakeStrucExchangedEvent(Region, OtherUID, V1, Name); }},
      {"StrucNoNeed", 15, NR | fOther | fV1, [](TGameEvents& L) { L.MakeStrucNoNeedEvent(Region, OtherUID, V1, Name); }},
      {"StrucLost", 16, NR | fOther | fV1, [](TGameEvents& L) { L.MakeStrucLostEvent(Region, OtherUID, V1, Name); }},
      {"GenericDestroy", 80, NR | fName2 | fV1, [](TGameEvents& L) { L.MakeGenericDestroyEvent(Region, Name2, V1, Name); }},
      {"JoiningFight", 17, NR | fOther | fV1, [](TGameEvents& L) { L.MakeJoiningFightEvent(Region, 999, Name, OtherUID, V1); }},
      {"StartingFight", 19, NR | fOther | fV1 | fV2,
       [](TGameEvents& L) { L.MakeStartingFightEvent(Region, 999, Name, OtherUID, V1, V2); }},
      {"OwnRetBeforeDone", 68, fRegion | fV1, [](TGameEvents& L) { L.MakeOwnRetBeforeDoneEvent(Region, V1); }},
      {"OwnRetreatFail", 30, fRegion | fV1 | fV2, [](TGameEvents& L) { L.MakeOwnRetreatFailEvent(Region, V1, V2); }},
      {"OwnRetreatDone", 29, fRegion | fV1 | fV2 | fV3, [](TGameEvents& L) { L.MakeOwnRetreatDoneEvent(Region, V3, V1, V2); }},
      {"ContReduced", 11, fRegion | fV1 | fV2, [](TGameEvents& L) { L.MakeContReducedEvent(Region, V2, V1); }},
      {"ContIncreased", 12, fRegion | fV1 | fV2, [](TGameEvents& L) { L.MakeContIncreasedEvent(Region, V2, V1); }},
      {"OwnRouting", 85, fRegion | fV1 | fV2, [](TGameEvents& L) { L.MakeOwnRoutingEvent(Region, V2, V1); }},
      {"OppRouting", 86, fRegion | fV1 | fV2, [](TGameEvents& L) { L.MakeOppRoutingEvent(Region, V2, V1); }},
      {"FleetCaptured", 8, fOther | fRegion, [](TGameEvents& L) { L.MakeFleetCapturedEvent(OtherUID, Region); }},
      {"OppRetBeforeDone", 70, fOther | fRegion | fV1, [](TGameEvents& L) { L.MakeOppRetBeforeDoneEvent(OtherUID, Region, V1); }},
      {"OppRetreatFail", 32, fOther | fRegion | fV1 | fV2,
       [](TGameEvents& L) { L.MakeOppRetreatFailEvent(OtherUID, Region, V1, V2); }},
      {"OppRetreatDone", 31, fOther | fRegion | fV1 | fV2 | fV3,
       [](TGameEvents& L) { L.MakeOppRetreatDoneEvent(OtherUID, Region, V3, V1, V2); }},
      {"LoyaltyGain", 72, fRegion | fV2, [](TGameEvents& L) { L.MakeLoyaltyGainEvent(Region, V2); }},
      {"LoyaltyLoss", 73, fRegion | fV2, [](TGameEvents& L) { L.MakeLoyaltyLossEvent(Region, V2); }},
      {"EPtsGainRunner", 131, fRegion | fV2, [](TGameEvents& L) { L.MakeEPtsGainRunnerEvent(Region, V2); }},
      {"EPtsGainMerchant", 132, fRegion | fV2, [](TGameEvents& L) { L.MakeEPtsGainMerchantEvent(Region, V2); }},
      {"StockpilePlundered", 179, fRegion | fV2, [](TGameEvents& L) { L.MakeStockpilePlunderedEvent(Region, V2); }},
      {"SocialUprising", 180, fRegion | fV2, [](TGameEvents& L) { L.MakeSocialUprisingEvent(Region, V2); }},
      {"TechKnownRegion", 140, fRegion | fV2 | fV3, [](TGameEvents& L) { L.MakeTechKnownRegionEvent(Region, V2, V3); }},
      {"CrisisStartInitiator", 166, fOther | fV2 | fV3, [](TGameEvents& L) { L.MakeCrisisStartInitiatorEvent(OtherUID, V3, V2); }, 2},
      {"CrisisStartReceiver", 167, fOther | fV2 | fV3, [](TGameEvents& L) { L.MakeCrisisStartReceiverEvent(OtherUID, V3, V2); }, 2},
      {"CrisisStartMediator", 168, fOther | fV2 | fV3, [](TGameEvents& L) { L.MakeCrisisStartMediatorEvent(OtherUID, V3, V2); }, 2},
      {"CrisisResultInitiator", 175, fOther | fV2 | fV3,
       [](TGameEvents& L) { L.MakeCrisisResultInitiatorEvent(OtherUID, V3, V2); }, 2},
      {"CrisisResultReceiver", 176, fOther | fV2 | fV3, [](TGameEvents& L) { L.MakeCrisisResultReceiverEvent(OtherUID, V3, V2); }, 2},
      {"CrisisResultMediator", 177, fOther | fV2 | fV3, [](TGameEvents& L) { L.MakeCrisisResultMediatorEvent(OtherUID, V3, V2); }, 2},
      {"DiploReqReceive", 185, fOther | fV2, [](TGameEvents& L) { L.MakeDiploReqReceiveEvent(OtherUID, V2); }, 2},
      {"DiploTradeReqReceive", 199, fOther | fV2, [](TGameEvents& L) { L.MakeDiploTradeReqReceiveEvent(OtherUID, V2); }, 2},
      {"DiploReqSend", 186, fOther | fV2, [](TGameEvents& L) { L.MakeDiploReqSendEvent(OtherUID, V2); }},
      {"DiploReqSuccessSender", 187, fOther | fV2, [](TGameEvents& L) { L.MakeDiploReqSuccessSenderEvent(OtherUID, V2); }},
      {"DiploReqSuccessRecipient", 188, fOther | fV2, [](TGameEvents& L) { L.MakeDiploReqSuccessRecipientEvent(OtherUID, V2); }},
      {"DiploReqFailureSender", 189, fOther | fV2, [](TGameEvents& L) { L.MakeDiploReqFailureSenderEvent(OtherUID, V2); }},
      {"DiploReqFailureRecipient", 190, fOther | fV2, [](TGameEvents& L) { L.MakeDiploReqFailureRecipientEvent(OtherUID, V2); }},
      {"ResourcesSold", 164, fOther | fV2 | fV3 | fV4, [](TGameEvents& L) { L.MakeResourcesSoldEvent(OtherUID, V3, V2, V4); }},
      {"ResourcesBought", 165, fOther | fV2 | fV3 | fV4, [](TGameEvents& L) { L.MakeResourcesBoughtEvent(OtherUID, V3, V2, V4); }},
      {"EngagementPtsLoss", 127, fV2, [](TGameEvents& L) { L.MakeEngagementPtsLossEvent(V2); }},
      {"EngagementPtsGain", 128, fV2, [](TGameEvents& L) { L.MakeEngagementPtsGainEvent(V2); }},
      {"CaptureEquipments", 106, fV2 | fRegion, [](TGameEvents& L) { L.MakeCaptureEquipmentsEvent(V2, Region); }},
      {"EPtsGainCorsairs", 129, fV2 | fRegion | fV3, [](TGameEvents& L) { L.MakeEPtsGainCorsairsEvent(V2, Region, V3); }},
      {"EPtsLossCorsairs", 130, fV2 | fRegion | fV3, [](TGameEvents& L) { L.MakeEPtsLossCorsairsEvent(V2, Region, V3); }},
      {"OMWRunnersIncome", 121, fV2 | fV3 | fRegion, [](TGameEvents& L) { L.MakeOMWRunnersIncomeEvent(V2, V3, Region); }},
      {"OMWMerIncRaidersFeedback", 123, fV2 | fV3 | fRegion,
       [](TGameEvents& L) { L.MakeOMWMerIncRaidersFeedbackEvent(V2, V3, Region); }},
      {"OMWMerchantIncome", 122, fV2 | fV3 | fV4 | fRegion, [](TGameEvents& L) { L.MakeOMWMerchantIncomeEvent(V2, V3, V4, Region); }},
      {"NationalMarketResult", 181, fV3 | fV2 | fArg4, [](TGameEvents& L) { L.MakeNationalMarketResultEvent(V3, 999, V2, Arg4); }},
      {"ColonialMarketResult", 182, fV3 | fV4 | fV2, [](TGameEvents& L) { L.MakeColonialMarketResultEvent(V3, V4, V2); }},
      {"TechKnown", 141, fText, [](TGameEvents& L) { L.MakeTechKnownEvent(Text); }},
      {"TechMastered", 142, fText, [](TGameEvents& L) { L.MakeTechMasteredEvent(Text); }},
      {"Siege", 44, NR | fName2 | fV2 | fV3 | fV4, [](TGameEvents& L) { L.MakeSiegeEvent(44, Name, Name2, Region, V2, V4, V3); }},
      {"Loss", 150, NR | fName2 | fV1, [](TGameEvents& L) { L.MakeLossEvent(150, Region, Name, Name2, V1); }},
      {"EcoImp", 116, fName | fV2 | fV3 | fV4 | fActor | fRegion, [](TGameEvents& L) { L.MakeEcoImpEvent(Name, V2, V3, V4, Actor, Region); }},
      {"City", 172, fRegion | fName | fV2, [](TGameEvents& L) { L.MakeCityEvent(Region, Name, V2, true, false, 999); }},
  };
  for (const TCase& C : Cases) {
    // A fresh list for each case keeps the message at index 0 whether the factory appends or
    // inserts at the front.
    TGameEvents L(Receiver->UID);
    C.Make(L);
    // This has to be an ASSERT: without a message the pointer taken next could not be read.
    ASSERT_EQ(L.Count(), 1) << C.Factory;
    const TGameEvent* E = L.Get(0);
    EXPECT_EQ(E->SubType, C.SubType) << C.Factory;
    // Kind is 0 for messages built from a subtype and its fields; the messages that carry their
    // own title have 1.
    EXPECT_EQ(E->Kind, 0) << C.Factory;
    EXPECT_EQ(E->FactionUID, Receiver->UID) << C.Factory;
    EXPECT_EQ(E->DisplayMode, C.Display) << C.Factory;
    EXPECT_EQ(E->SoundIndex, -1) << C.Factory;
    ExpectFields(*E, C.Fields, C.Factory);
    // The field checks run first so that a failure names the field. This one then catches a
    // difference in anything else the record holds.
    EXPECT_EQ(RecordOf(*E), PlainRecord(C.SubType, C.Fields, C.Display)) << C.Factory;
    // This ties the factories to the text rules: a case added with a subtype that has no rule
    // fails here.
    EXPECT_TRUE(TGameEvent::HasTextRule(E->SubType)) << C.Factory;
  }
  // The log is looked at once after the loop, so one stray line from any factory fails the test
  // and is printed with the rest.
  EXPECT_TRUE(LogText().empty()) << AllLog();
}

// Only the choice of subtype is checked here, with edge values for each branch; where the
// arguments end up is mostly left to the table of fixed subtypes. Arguments that do not steer the
// choice are simply filled in.
TEST_F(EventFactoriesTest, SubtypesChosenByTheArguments) {
  // Categories 1 to 7 give 191 + category, so 1 is 192 and 7 is 198. Anything outside, tried with
  // -1, 0 and 8, falls back to 191 instead of running into a neighbouring subtype.
  struct TCase {
    const char* Factory;
    // For the economic message only amounts above zero count. One kind gives 110, 111 or 112, two
    // kinds 113 to 115, and all three 116. Amounts 5, 0, -3 therefore read as supply alone, 110,
    // and so does a message with nothing at all.
    std::function<void(TGameEvents&)> Make;
    // Where two flags meet, one goes first. A failed forced march is 76 even with damage set, and
    // growth of a city is 172 whatever the second flag says; that flag only parts shrinking (173)
    // from creation (174). For morale, levels 1 and 2 have their own subtypes and any other tried
    // shares the third: a gain of 0 gives 100, a loss of 3 gives 103.
    int32_t SubType;
  } Cases[] = {
      {"category 0", [](TGameEvents& L) { L.MakeCategoryMessageEvent("T", Region, 0, "", "", "", ""); }, 191},
      {"category 8", [](TGameEvents& L) { L.MakeCategoryMessageEvent("T", Region, 8, "", "", "", ""); }, 191},
      {"category -1", [](TGameEvents& L) { L.MakeCategoryMessageEvent("T", Region, -1, "", "", "", ""); }, 191},
      {"category 1", [](TGameEvents& L) { L.MakeCategoryMessageEvent("T", Region, 1, "", "", "", ""); }, 192},
      {"category 7", [](TGameEvents& L) { L.MakeCategoryMessageEvent("T", Region, 7, "", "", "", ""); }, 198},
      {"forced march failed", [](TGameEvents& L) { L.MakeSpecForcedEvent(Name, Region, false, true); }, 76},
      {"forced march with damage", [](TGameEvents& L) { L.MakeSpecForcedEvent(Name, Region, true, true); }, 75},
      {"forced march", [](TGameEvents& L) { L.MakeSpecForcedEvent(Name, Region, true, false); }, 74},
      {"ambush", [](TGameEvents& L) { L.MakeSpecAmbushEvent(Name, Region, true); }, 77},
      {"ambush failed", [](TGameEvents& L) { L.MakeSpecAmbushEvent(Name, Region, false); }, 78},
      {"evade land", [](TGameEvents& L) { L.MakeEvadeOwnEvent(Name, Region, V2, false); }, 87},
      {"evade naval", [](TGameEvents& L) { L.MakeEvadeOwnEvent(Name, Region, V2, true); }, 89},
      {"enemy evades on land", [](TGameEvents& L) { L.MakeEvadeOppEvent(Name, Region, V2, false); }, 88},
      {"enemy evades at sea", [](TGameEvents& L) { L.MakeEvadeOppEvent(Name, Region, V2, true); }, 90},
      {"lower seniority", [](TGameEvents& L) { L.MakePOLCostLowerSeniorityEvent(Name, Name2, V2, V3, Region, false); }, 92},
      {"lower seniority, new command", [](TGameEvents& L) { L.MakePOLCostLowerSeniorityEvent(Name, Name2, V2, V3, Region, true); }, 93},
      {"seniority lost", [](TGameEvents& L) { L.MakeLeaderSeniorityEvent(Name, V2, Region, false); }, 95},
      {"seniority gained", [](TGameEvents& L) { L.MakeLeaderSeniorityEvent(Name, V2, Region, true); }, 96},
      {"morale gain 1", [](TGameEvents& L) { L.MakeMoraleObjEvent(Name, Name2, Region, true, 1); }, 98},
      {"morale gain 2", [](TGameEvents& L) { L.MakeMoraleObjEvent(Name, Name2, Region, true, 2); }, 99},
      {"morale gain 0", [](TGameEvents& L) { L.MakeMoraleObjEvent(Name, Name2, Region, true, 0); }, 100},
      {"morale loss 1", [](TGameEvents& L) { L.MakeMoraleObjEvent(Name, Name2, Region, false, 1); }, 101},
      {"morale loss 2", [](TGameEvents& L) { L.MakeMoraleObjEvent(Name, Name2, Region, false, 2); }, 102},
      {"morale loss 3", [](TGameEvents& L) { L.MakeMoraleObjEvent(Name, Name2, Region, false, 3); }, 103},
      {"prisoners", [](TGameEvents& L) { L.MakeCapturePrisonersEvent(V2, Region, false); }, 107},
      {"prisoners of a surrender", [](TGameEvents& L) { L.MakeCapturePrisonersEvent(V2, Region, true); }, 126},
      {"eco nothing", [](TGameEvents& L) { L.MakeEcoImpEvent(Name, 0, 0, 0, Actor, Region); }, 110},
      {"eco supply", [](TGameEvents& L) { L.MakeEcoImpEvent(Name, 5, 0, -3, Actor, Region); }, 110},
      {"eco ammunition", [](TGameEvents& L) { L.MakeEcoImpEvent(Name, 0, 5, 0, Actor, Region); }, 111},
      {"eco war supply", [](TGameEvents& L) { L.MakeEcoImpEvent(Name, 0, 0, 5, Actor, Region); }, 112},
      {"eco supply and ammunition", [](TGameEvents& L) { L.MakeEcoImpEvent(Name, 5, 5, 0, Actor, Region); }, 113},
      {"eco supply and war supply", [](TGameEvents& L) { L.MakeEcoImpEvent(Name, 5, 0, 5, Actor, Region); }, 114},
      {"eco ammunition and war supply", [](TGameEvents& L) { L.MakeEcoImpEvent(Name, 0, 5, 5, Actor, Region); }, 115},
      {"eco all", [](TGameEvents& L) { L.MakeEcoImpEvent(Name, 5, 5, 5, Actor, Region); }, 116},
      {"abort, land cohesion", [](TGameEvents& L) { L.MakeAbortPosEvent(Name, Region, true, true); }, 171},
      {"abort, naval cohesion", [](TGameEvents& L) { L.MakeAbortPosEvent(Name, Region, false, true); }, 170},
      {"abort, ammunition", [](TGameEvents& L) { L.MakeAbortPosEvent(Name, Region, false, false); }, 169},
      {"city growth", [](TGameEvents& L) { L.MakeCityEvent(Region, Name, V2, true, true, 0); }, 172},
      {"city shrink", [](TGameEvents& L) { L.MakeCityEvent(Region, Name, V2, false, true, 0); }, 173},
      {"city created", [](TGameEvents& L) { L.MakeCityEvent(Region, Name, V2, false, false, 0); }, 174},
  };
  for (const auto& C : Cases) {
    TGameEvents L(Receiver->UID);
    C.Make(L);
    ASSERT_EQ(L.Count(), 1) << C.Factory;
    EXPECT_EQ(L.Get(0)->SubType, C.SubType) << C.Factory;
  }
}

TEST_F(EventFactoriesTest, BattleReportsKeepTheMoralePoints) {
  // One morale point is stored but silent. The sounds 21 and 22 are expected from 2 points on a
  // victory and 5 on a defeat. INT32_MIN must be stored as 0 without a sound: its negation does
  // not fit 32 bits, so it is the value on which sign arithmetic would break.
  struct TCase {
    bool Won;
    int32_t Morale, Value2, Sound;
  } Cases[] = {{true, 1, 1, -1},  {true, 2, 2, 21},        {true, INT32_MIN, 0, -1}, {true, 0, 0, -1},
               {false, 1, 1, -1}, {false, 5, 5, 22},       {false, INT32_MIN, 0, -1}};
  for (const TCase& C : Cases) {
    TGameEvents L(Receiver->UID);
    // The summary holds the byte A4, which is replaced by a blank in names. In an attachment it
    // has to come through unchanged, as the comparison of the whole string below shows.
    if (C.Won)
      L.MakeBattleWonEvent(Region, OtherUID, Turn, V1, "summary\xA4text", C.Morale);
    else
      L.MakeBattleLostEvent(Region, OtherUID, Turn, V1, "summary\xA4text", C.Morale);
    ASSERT_EQ(L.Count(), 1);
    const TGameEvent* E = L.Get(0);
    EXPECT_EQ(E->SubType, C.Won ? 23 : 24);
    EXPECT_EQ(E->Value2, C.Value2) << C.Morale;
    EXPECT_EQ(E->SoundIndex, C.Sound) << C.Morale;
    EXPECT_EQ(E->DisplayMode, 2);
    EXPECT_EQ(E->Turn, Turn);
    EXPECT_EQ(E->Value1, V1);
    EXPECT_EQ(E->OtherFactionUID, OtherUID);
    EXPECT_EQ(E->Attachment(), "summary\xA4text");
  }
  // A draw takes no morale argument, so its Value2 stays 0 and it has no sound. It goes into the
  // list of the fixture, where Only() then fetches the single message.
  List->MakeBattleDrawEvent(Region, OtherUID, Turn, V1, "draw");
  EXPECT_EQ(Only()->SubType, 25);
  EXPECT_EQ(Only()->Value2, 0);
  EXPECT_EQ(Only()->SoundIndex, -1);
  EXPECT_EQ(Only()->Attachment(), "draw");
}

TEST_F(EventFactoriesTest, ALeaderLostInBattleTakesOneDieOfTheSharedGenerator) {
  // The same seed gives the same texts, one draw a message.
  std::vector<int32_t> Expected;
  // The seed is global, so the expected subtypes can be found by replaying the same rolls: 49 + a
  // die of 1 to 6 gives 50 to 55.
  RandSeed = 12345;
  for (int32_t I = 0; I < 30; ++I) Expected.push_back(49 + Dice(6));
  // The seed is set back so that the factory starts from the same state. It must then draw once
  // for each message, in order; one extra roll would shift every subtype after it.
  RandSeed = 12345;
  // All 30 messages are made before any is compared, so no other call can use the generator
  // between two draws.
  for (int32_t I = 0; I < 30; ++I) List->MakeLeaderLostBatlEvent(Name, Region);
  for (int32_t I = 0; I < 30; ++I) {
    EXPECT_EQ(List->Get(I)->SubType, Expected[static_cast<size_t>(I)]);
    EXPECT_GE(List->Get(I)->SubType, 50);
    EXPECT_LE(List->Get(I)->SubType, 55);
  }
}

TEST_F(EventFactoriesTest, MessagesCarryTheirTitle) {
  // The title goes to two places, the first text and the attachment, and is kept as the key
  // "$strNews" without being looked up.
  TGameEvent* M = List->MakeMessageEvent("$strNews", Text, Name, 2, Region, 4, false, "a1", "a2", "a3", "a4");
  EXPECT_EQ(M->SubType, 27);
  EXPECT_EQ(M->Kind, 1);
  EXPECT_EQ(M->Title(), "$strNews");
  EXPECT_EQ(M->Attachment(), "$strNews");
  EXPECT_EQ(M->Text(), Text);
  EXPECT_EQ(M->Name(), Name);
  EXPECT_EQ(M->DisplayMode, 2);
  EXPECT_EQ(M->RegionUID, Region);
  EXPECT_EQ(M->SoundIndex, 4);
  // Joining the four arguments checks their order as well as their content: two swapped ones would
  // give another string.
  EXPECT_EQ(M->Arg(1) + M->Arg(2) + M->Arg(3) + M->Arg(4), "a1a2a3a4");
  // The flag set to true puts the message at the front, so the first one moves to index 1. The
  // category message made next is appended and is therefore found at 2, with subtype 191 + 3 =
  // 194.
  TGameEvent* Front = List->MakeMessageEvent("Front", "", "", 1, -1, -1, true, "", "", "", "");
  EXPECT_EQ(List->Get(0), Front);
  List->MakeCategoryMessageEvent("Cat", Region, 3, "b1", "", "", "");
  EXPECT_EQ(List->Get(2)->SubType, 194);
  EXPECT_EQ(List->Get(2)->Kind, 1);
  EXPECT_EQ(List->Get(2)->Attachment(), "Cat");
  EXPECT_EQ(List->Get(2)->Arg(1), "b1");

  // Two multiple-choice messages: the newer first.
  List->Clear();
  TGameEvent* A = List->MakeMultiChoiceEvent("First", "img1");
  TGameEvent* B = List->MakeMultiChoiceEvent("Second", "img2");
  ASSERT_EQ(List->Count(), 2);
  // These messages are inserted at the front without a flag, so the order of the list is the
  // reverse of the order of the calls. Code that remembers an index instead of the pointer would
  // find another message after the second call.
  EXPECT_EQ(List->Get(0), B);
  EXPECT_EQ(List->Get(1), A);
  EXPECT_EQ(B->SubType, 184);
  EXPECT_EQ(B->DisplayMode, 2);
  EXPECT_EQ(B->RegionUID, -1);
  EXPECT_EQ(B->Attachment(), "Second");

  List->Clear();
  // The last argument is again the choice of place: P is appended to the emptied list, then Q goes
  // in ahead of it. The picture ends in Name and the third name in Name3, although the call gives
  // them in the opposite order.
  TGameEvent* P = List->MakePopUpTextEvent("Pop", "n3", 999, "body", "pic", 6, false);
  TGameEvent* Q = List->MakePopUpAdvTextEvent("Adv", "n3", 999, "body", "pic", 7, true);
  EXPECT_EQ(List->Get(0), Q);
  EXPECT_EQ(P->SubType, 67);
  EXPECT_EQ(Q->SubType, 125);
  EXPECT_EQ(P->Name3(), "n3");
  EXPECT_EQ(P->Text(), "body");
  EXPECT_EQ(P->Name(), "pic");
  EXPECT_EQ(P->DisplayMode, 2);
  EXPECT_EQ(P->SoundIndex, 6);
  EXPECT_EQ(P->Kind, 1);
}

TEST_F(EventFactoriesTest, EndOfGameMessagesNeedFiveFields) {
  // An ordinary message is put in first. The count of 1 below then shows that the bad strings
  // added nothing and removed nothing, and the victory message at index 0 shows that it was
  // inserted ahead of this one.
  List->MakeGroupArrivedEvent(Name, Region, V1);
  // The strings have no content, four fields and six fields. Both factories must drop all of them,
  // since a missing or extra field would shift the meaning of the rest.
  for (const char* Bad : {"", "Title|2|Text|Name", "a|b|c|d|e|f"}) {
    List->MakeVictoryEvent(Bad);
    List->MakeDefeatEvent(Bad);
  }
  EXPECT_EQ(List->Count(), 1);
  // The order of the five fields is title, display mode, text, picture name, sound. The 2
  // therefore becomes DisplayMode and the 5 SoundIndex.
  List->MakeVictoryEvent("You won|2|The war is over|victory.png|5");
  ASSERT_EQ(List->Count(), 2);
  const TGameEvent* V = List->Get(0);  // at the front
  EXPECT_EQ(V->SubType, 65);
  EXPECT_EQ(V->Kind, 1);
  EXPECT_EQ(V->Title(), "You won");
  EXPECT_EQ(V->Text(), "The war is over");
  EXPECT_EQ(V->Name(), "victory.png");
  EXPECT_EQ(V->DisplayMode, 2);
  EXPECT_EQ(V->SoundIndex, 5);
  EXPECT_EQ(V->RegionUID, -1);
  // Only the number of fields decides whether the message is made; a bad number in one of them
  // does not stop it. "x" gives a display mode of 0, and "$5" is not read as 5 but gives a sound
  // of 0.
  List->MakeDefeatEvent("Lost|x|Text|Name|$5");  // fields that are no number read as 0
  EXPECT_EQ(List->Get(0)->SubType, 66);
  EXPECT_EQ(List->Get(0)->DisplayMode, 0);
  EXPECT_EQ(List->Get(0)->SoundIndex, 0);
}

TEST_F(EventFactoriesTest, NamesWithSeparatorsReadBack) {
  // A name typed by a player may hold the separators of the records and the templates.
  const std::string Typed = "Smith & Sons | \xA4 Guard\r\n{Group}";
  List->MakeGroupsMergedEvent(Typed, Typed, Region, V1);
  const TGameEvent* E = Only();
  // The cleaning goes byte by byte: & becomes +, | becomes /, and A4, the carriage return and the
  // line feed become one blank each. That leaves three blanks after the slash, two of them typed,
  // and two before {Group}. The tag itself stays, because it does not stand at the start of the
  // text.
  EXPECT_EQ(E->Name(), "Smith + Sons /   Guard  {Group}");
  EXPECT_EQ(E->Name2(), E->Name());
  TStringList L;
  ASSERT_TRUE(E->Serialize(L));
  // A line feed left in the name would have given the record more lines than RecordLines, and the
  // block would no longer read back.
  ASSERT_EQ(L.Count(), TGameEvent::RecordLines);
  auto R = TGameEvent::CreateFromList(L);
  // The name was cleaned when the message was made and has no blanks at its ends to lose, so
  // reading gives exactly the same text. Value1 shows that the lines around the names kept their
  // places.
  EXPECT_EQ(R->Name(), E->Name());
  EXPECT_EQ(R->Value1, V1);
}

}  // namespace
