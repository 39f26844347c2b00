// The factories of the message log: each fixes its subtype, puts each argument into its field
// and appends the message (a few put it at the front of the list).
#include <climits>
#include <memory>

#include "core/UGlobProcCalendar.h"
#include "core/ZuProcUtils.h"
#include "factions/UGameEvent.h"

namespace {

// The message of one subtype, its fields set by name: made once, in place, with the defaults
// InitGameEventStruc gives, and handed to the log whole (no record copied into it).
struct TRec {
  // Sole owner of the message until the conversion below moves it out. After that it is null, so
  // one TRec yields one message and no setter may be called on it again.
  std::unique_ptr<TGameEvent> E;
  // Kind stays 0 for the plain reports; the messages that carry their own title pass 1.
  explicit TRec(int32_t SubType, int32_t Kind = 0) : E(new TGameEvent(SubType, Kind)) {}
  // Each setter writes one field and returns the record itself, so calls chain on a temporary and
  // their order doesn't matter. The chain is valid just until the end of the full expression,
  // which is why it is passed straight to Put.
  TRec& Region(int32_t V) { E->RegionUID = V; return *this; }
  TRec& Other(int32_t V) { E->OtherFactionUID = V; return *this; }
  TRec& Actor(int32_t V) { E->ActorUID = V; return *this; }
  TRec& Turn(int32_t V) { E->Turn = V; return *this; }
  TRec& V1(int32_t V) { E->Value1 = V; return *this; }
  TRec& V2(int32_t V) { E->Value2 = V; return *this; }
  TRec& V3(int32_t V) { E->Value3 = V; return *this; }
  TRec& V4(int32_t V) { E->Value4 = V; return *this; }
  TRec& Display(int32_t V) { E->DisplayMode = V; return *this; }
  TRec& Sound(int32_t V) { E->SoundIndex = V; return *this; }
  // Texts live in numbered slots: title 0, text 1, the three names 2 to 4, the arguments 8 to 11.
  // The slot decides the treatment, since Put cleans 2 to 4 and leaves the rest as given.
  TRec& Title(const std::string& S) { return Text(0, S); }
  TRec& Text(const std::string& S) { return Text(1, S); }
  TRec& Name(const std::string& S) { return Text(2, S); }
  TRec& Name2(const std::string& S) { return Text(3, S); }
  TRec& Name3(const std::string& S) { return Text(4, S); }
  // The four arguments fill slots 8 to 11 by position, so an empty one leaves a gap and doesn't
  // shift the later ones down.
  TRec& Args(const std::string& A1, const std::string& A2, const std::string& A3, const std::string& A4) {
    return Text(8, A1).Text(9, A2).Text(10, A3).Text(11, A4);
  }
  // The message's texts start empty: an empty one leaves them unmade.
  TRec& Text(size_t I, const std::string& S) {
    // An empty text is skipped, not stored, so it can't clear a slot that an earlier call in the
    // chain has filled.
    if (!S.empty()) E->Strings[I] = S;
    return *this;
  }
  // Being implicit, this lets a finished chain be passed where Put expects the pointer. It gives
  // up ownership and leaves the record empty.
  operator std::unique_ptr<TGameEvent>() { return std::move(E); }
};

// Appends the message to L (at the front when AtFront), as L's own.
TGameEvent* Put(TGameEvents& L, std::unique_ptr<TGameEvent> E, bool AtFront = false) {
  // Both fields are overwritten whatever the record held, so a copy made by Append doesn't keep
  // the UID of its source and belongs to the faction of this list.
  E->UID = -1;
  E->FactionUID = L.FactionUID;
  // A message without texts skips the loop. Otherwise the three names are made safe in place;
  // title, text and arguments go in unchanged, and so does whatever a caller writes through the
  // returned pointer afterwards.
  if (E->Strings.Any())
    for (size_t I = 2; I <= 4; ++I) MakeEventSafe(E->Strings[I]);
  // The plain pointer must be taken before the move, which leaves E null. The list owns the
  // message from then on, so the pointer holds just as long as the list keeps it.
  TGameEvent* P = E.get();
  if (AtFront)
    L.Insert(0, std::move(E));
  else
    L.Add(std::move(E));
  return P;
}

}  // namespace

// Way in for a record filled by hand, such as the one of MakeRenforcementEvent. Rec is copied and
// stays the caller's. Text added later through the returned pointer misses the cleaning in Put, so
// the caller must clean it first, as RenforcementEntry does for unit names.
TGameEvent* TGameEvents::Append(const TGameEventStruc& Rec, bool AtFront) {
  return Put(*this, std::make_unique<TGameEvent>(Rec), AtFront);
}

// ---- Name, RegionUID ---------------------------------------------------------------------------

#define QOR_NAME_REGION(Method, Sub) \
  void TGameEvents::Method(const std::string& Name, int32_t RegionUID) { Put(*this, TRec(Sub).Name(Name).Region(RegionUID)); }
// The methods of this family differ in nothing but the subtype: a trained unit (117) and a built
// one (118) store the same fields. The number alone tells them apart, so it must stay in step with
// whatever reads SubType. The value fields keep their defaults.
QOR_NAME_REGION(MakePartialSupplyEvent, 33)
QOR_NAME_REGION(MakeOutOfSupplyEvent, 34)
QOR_NAME_REGION(MakeDeadNoSupplyEvent, 35)
QOR_NAME_REGION(MakeGroupUnFixedEvent, 57)
QOR_NAME_REGION(MakeGroupBlockByFrontEvent, 58)
QOR_NAME_REGION(MakeUnitDismissedEvent, 59)
QOR_NAME_REGION(MakeFleetDestroyedEvent, 60)
QOR_NAME_REGION(MakeFleetDisplacedEvent, 61)
QOR_NAME_REGION(MakeArmyDisplacedEvent, 62)
QOR_NAME_REGION(MakeUnitDrownEvent, 63)
QOR_NAME_REGION(MakeLeaderRecoverEvent, 64)
QOR_NAME_REGION(MakeUnitUpgradedEvent, 83)
QOR_NAME_REGION(MakeLeaderSeniorityGainPromEvent, 97)
QOR_NAME_REGION(MakeUnitTrainedEvent, 117)
QOR_NAME_REGION(MakeUnitBuiltEvent, 118)
QOR_NAME_REGION(MakeCombiUnfinishedEvent, 124)
QOR_NAME_REGION(MakeShipsScuttledEvent, 133)
QOR_NAME_REGION(MakeGunsSpikedEvent, 134)
QOR_NAME_REGION(MakeUnitDisbandedEvent, 136)
QOR_NAME_REGION(MakeGeneralDismissedEvent, 137)
QOR_NAME_REGION(MakeSurrenderEvent, 138)
QOR_NAME_REGION(MakeAcceptSurrenderEvent, 139)
QOR_NAME_REGION(MakeLinkInterdictedEvent, 143)
QOR_NAME_REGION(MakeNoCPForProdSiteEvent, 144)
QOR_NAME_REGION(MakeNoUpkeepProdSiteEvent, 145)
QOR_NAME_REGION(MakeIsolatedProdSiteEvent, 146)
QOR_NAME_REGION(MakeOnStrikeProdSiteEvent, 178)
#undef QOR_NAME_REGION

void TGameEvents::MakeGroupArrivedEvent(const std::string& Name, int32_t RegionUID, int32_t Value1) {
  Put(*this, TRec(10).Name(Name).Region(RegionUID).V1(Value1));
}
void TGameEvents::MakeOrderDelayedEvent(const std::string& Name, int32_t RegionUID, int32_t Value1) {
  Put(*this, TRec(39).Name(Name).Region(RegionUID).V1(Value1));
}
void TGameEvents::MakeWeatherDamagesEvent(const std::string& Name, int32_t RegionUID, int32_t Value2) {
  // The number goes into Value2 here, while the two methods above use Value1; a reader of the
  // message has to look in the right field for the subtype.
  Put(*this, TRec(79).Name(Name).Region(RegionUID).V2(Value2));
}

// ---- Name, Name2, RegionUID ----------------------------------------------------------------------

#define QOR_TWO_NAMES_REGION(Method, Sub)                                                       \
  void TGameEvents::Method(const std::string& Name, const std::string& Name2, int32_t RegionUID) { \
    Put(*this, TRec(Sub).Name(Name).Name2(Name2).Region(RegionUID));                                  \
  }
// The first string lands in slot 2 and the second in slot 3. Both have the same type, so swapped
// arguments compile and simply exchange the names in the message.
QOR_TWO_NAMES_REGION(MakeOffClearedEvent, 56)
QOR_TWO_NAMES_REGION(MakeLeaderPromotedEvent, 84)
QOR_TWO_NAMES_REGION(MakeOwnRevoltersEvent, 108)
QOR_TWO_NAMES_REGION(MakeOppRevoltersEvent, 109)
QOR_TWO_NAMES_REGION(MakeDefenceRunningEvent, 119)
#undef QOR_TWO_NAMES_REGION

void TGameEvents::MakeGroupsMergedEvent(const std::string& Name, const std::string& Name2, int32_t RegionUID,
                                        int32_t Value1) {
  Put(*this, TRec(37).Name(Name).Name2(Name2).Region(RegionUID).V1(Value1));
}

// The region comes last here, after both values. All three are plain integers, so a call with the
// region in front compiles and stores it in Value2.
#define QOR_BOMBARD(Method, Sub)                                                                       \
  void TGameEvents::Method(const std::string& Name, const std::string& Name2, int32_t Value2, int32_t Value3, \
                           int32_t RegionUID) {                                                          \
    Put(*this, TRec(Sub).Name(Name).Name2(Name2).V2(Value2).V3(Value3).Region(RegionUID));                  \
  }
QOR_BOMBARD(MakeBombardingEvent, 81)
QOR_BOMBARD(MakeBombardedEvent, 82)
QOR_BOMBARD(MakeSeaExchangeEvent, 120)
#undef QOR_BOMBARD

void TGameEvents::MakePOLCostLowerSenNewRankEvent(const std::string& Name, const std::string& Name2,
                                                  const std::string& Name3, int32_t Value2, int32_t Value3,
                                                  int32_t RegionUID) {
  // Fills all three name slots, so each of the texts passes through MakeEventSafe in Put.
  Put(*this, TRec(94).Name(Name).Name2(Name2).Name3(Name3).V2(Value2).V3(Value3).Region(RegionUID));
}

#define QOR_NAME_TWO_VALUES(Method, Sub)                                                           \
  void TGameEvents::Method(const std::string& Name, int32_t Value2, int32_t Value3, int32_t RegionUID) { \
    Put(*this, TRec(Sub).Name(Name).V2(Value2).V3(Value3).Region(RegionUID));                           \
  }
QOR_NAME_TWO_VALUES(MakePOLCostDismissedArmyEvent, 91)
QOR_NAME_TWO_VALUES(MakeSupplyCapturedEvent, 104)
QOR_NAME_TWO_VALUES(MakeSupplyBurnedEvent, 105)
#undef QOR_NAME_TWO_VALUES

void TGameEvents::MakeUnitCapturedEvent(const std::string& Name, int32_t OtherFactionUID, int32_t RegionUID) {
  Put(*this, TRec(7).Name(Name).Other(OtherFactionUID).Region(RegionUID));
}

// ---- structures ----------------------------------------------------------------------------------

void TGameEvents::MakeStrucStartedEvent(int32_t RegionUID, const std::string& Name) {
  Put(*this, TRec(5).Region(RegionUID).Name(Name));
}
void TGameEvents::MakeStrucFinishedEvent(int32_t RegionUID, const std::string& Name, int32_t Value1) {
  Put(*this, TRec(6).Region(RegionUID).Name(Name).V1(Value1));
}

// The region precedes the other faction, the reverse of MakeUnitCapturedEvent, and the compiler
// can't tell the two UIDs apart.
#define QOR_STRUC_CHANGE(Method, Sub)                                                                  \
  void TGameEvents::Method(int32_t RegionUID, int32_t OtherFactionUID, int32_t Value1, const std::string& Name) { \
    Put(*this, TRec(Sub).Region(RegionUID).Other(OtherFactionUID).V1(Value1).Name(Name));                    \
  }
QOR_STRUC_CHANGE(MakeStrucGainedEvent, 13)
QOR_STRUC_CHANGE(MakeStrucExchangedEvent, 14)
QOR_STRUC_CHANGE(MakeStrucNoNeedEvent, 15)
QOR_STRUC_CHANGE(MakeStrucLostEvent, 16)
#undef QOR_STRUC_CHANGE

void TGameEvents::MakeGenericDestroyEvent(int32_t RegionUID, const std::string& Name2, int32_t Value1,
                                          const std::string& Name) {
  // The strings arrive in reverse: the first one goes to slot 3 as Name2, the last one to slot 2
  // as Name.
  Put(*this, TRec(80).Region(RegionUID).Name2(Name2).V1(Value1).Name(Name));
}

// ---- fights, retreats and routs ------------------------------------------------------------------

void TGameEvents::MakeJoiningFightEvent(int32_t RegionUID, int32_t /*Unused*/, const std::string& Name,
                                        int32_t OtherFactionUID, int32_t Value1) {
  // The second parameter is ignored, yet callers must still pass a number there to keep the
  // following arguments in place. MakeStartingFightEvent has the same gap.
  Put(*this, TRec(17).Region(RegionUID).Name(Name).Other(OtherFactionUID).V1(Value1));
}
void TGameEvents::MakeStartingFightEvent(int32_t RegionUID, int32_t /*Unused*/, const std::string& Name,
                                         int32_t OtherFactionUID, int32_t Value1, int32_t Value2) {
  Put(*this, TRec(19).Region(RegionUID).Name(Name).Other(OtherFactionUID).V1(Value1).V2(Value2));
}
void TGameEvents::MakeOwnRetBeforeDoneEvent(int32_t RegionUID, int32_t Value1) {
  // The retreat messages about the own side leave OtherFactionUID at its default; their
  // counterparts for the opponent further down take it as first argument and set it.
  Put(*this, TRec(68).Region(RegionUID).V1(Value1));
}
void TGameEvents::MakeOwnRetreatFailEvent(int32_t RegionUID, int32_t Value1, int32_t Value2) {
  Put(*this, TRec(30).Region(RegionUID).V1(Value1).V2(Value2));
}
void TGameEvents::MakeOwnRetreatDoneEvent(int32_t RegionUID, int32_t Value3, int32_t Value1, int32_t Value2) {
  // Value3 comes before Value1 and Value2 in the parameters: a call with region 12 and then 5, 6,
  // 7 stores 5 in Value3, 6 in Value1 and 7 in Value2.
  Put(*this, TRec(29).Region(RegionUID).V3(Value3).V1(Value1).V2(Value2));
}

// Value2 precedes Value1: a call with 12, 3, 40 means region 12, Value2 of 3 and Value1 of 40.
#define QOR_REGION_V2_V1(Method, Sub) \
  void TGameEvents::Method(int32_t RegionUID, int32_t Value2, int32_t Value1) { Put(*this, TRec(Sub).Region(RegionUID).V2(Value2).V1(Value1)); }
QOR_REGION_V2_V1(MakeContReducedEvent, 11)
QOR_REGION_V2_V1(MakeContIncreasedEvent, 12)
QOR_REGION_V2_V1(MakeOwnRoutingEvent, 85)
QOR_REGION_V2_V1(MakeOppRoutingEvent, 86)
#undef QOR_REGION_V2_V1

void TGameEvents::MakeFleetCapturedEvent(int32_t OtherFactionUID, int32_t RegionUID) {
  // Carries no name and no values, just the two UIDs, with the other faction first.
  Put(*this, TRec(8).Other(OtherFactionUID).Region(RegionUID));
}
void TGameEvents::MakeOppRetBeforeDoneEvent(int32_t OtherFactionUID, int32_t RegionUID, int32_t Value1) {
  Put(*this, TRec(70).Other(OtherFactionUID).Region(RegionUID).V1(Value1));
}
void TGameEvents::MakeOppRetreatFailEvent(int32_t OtherFactionUID, int32_t RegionUID, int32_t Value1,
                                          int32_t Value2) {
  Put(*this, TRec(32).Other(OtherFactionUID).Region(RegionUID).V1(Value1).V2(Value2));
}
void TGameEvents::MakeOppRetreatDoneEvent(int32_t OtherFactionUID, int32_t RegionUID, int32_t Value3,
                                          int32_t Value1, int32_t Value2) {
  // Same order of values as MakeOwnRetreatDoneEvent, Value3 first, with the other faction put in
  // front of the region.
  Put(*this, TRec(31).Other(OtherFactionUID).Region(RegionUID).V3(Value3).V1(Value1).V2(Value2));
}

// ---- region values -------------------------------------------------------------------------------

#define QOR_REGION_V2(Method, Sub) \
  void TGameEvents::Method(int32_t RegionUID, int32_t Value2) { Put(*this, TRec(Sub).Region(RegionUID).V2(Value2)); }
// The amount is kept in Value2; Value1 stays at its default for this whole family.
QOR_REGION_V2(MakeLoyaltyGainEvent, 72)
QOR_REGION_V2(MakeLoyaltyLossEvent, 73)
QOR_REGION_V2(MakeEPtsGainRunnerEvent, 131)
QOR_REGION_V2(MakeEPtsGainMerchantEvent, 132)
QOR_REGION_V2(MakeStockpilePlunderedEvent, 179)
QOR_REGION_V2(MakeSocialUprisingEvent, 180)
#undef QOR_REGION_V2

void TGameEvents::MakeTechKnownRegionEvent(int32_t RegionUID, int32_t Value2, int32_t Value3) {
  Put(*this, TRec(140).Region(RegionUID).V2(Value2).V3(Value3));
}

// ---- crises and diplomatic requests --------------------------------------------------------------

#define QOR_CRISIS(Method, Sub)                                                         \
  void TGameEvents::Method(int32_t OtherFactionUID, int32_t Value3, int32_t Value2) {  \
    Put(*this, TRec(Sub).Other(OtherFactionUID).V3(Value3).V2(Value2).Display(2));          \
  }
// Value3 precedes Value2 in the parameters. Both the start and the result of a crisis use display
// mode 2, for each of the three roles.
QOR_CRISIS(MakeCrisisStartInitiatorEvent, 166)
QOR_CRISIS(MakeCrisisStartReceiverEvent, 167)
QOR_CRISIS(MakeCrisisStartMediatorEvent, 168)
QOR_CRISIS(MakeCrisisResultInitiatorEvent, 175)
QOR_CRISIS(MakeCrisisResultReceiverEvent, 176)
QOR_CRISIS(MakeCrisisResultMediatorEvent, 177)
#undef QOR_CRISIS

#define QOR_DIPLO(Method, Sub, Mode)                                                                 \
  void TGameEvents::Method(int32_t OtherFactionUID, int32_t Value2) {                               \
    Put(*this, TRec(Sub).Other(OtherFactionUID).V2(Value2).Display(Mode));                              \
  }
QOR_DIPLO(MakeDiploReqReceiveEvent, 185, 2)
QOR_DIPLO(MakeDiploTradeReqReceiveEvent, 199, 2)
QOR_DIPLO(MakeDiploReqSendEvent, 186, 1)
QOR_DIPLO(MakeDiploReqSuccessSenderEvent, 187, 1)
QOR_DIPLO(MakeDiploReqSuccessRecipientEvent, 188, 1)
QOR_DIPLO(MakeDiploReqFailureSenderEvent, 189, 1)
QOR_DIPLO(MakeDiploReqFailureRecipientEvent, 190, 1)
#undef QOR_DIPLO

// ---- trade, engagement points, income and markets ------------------------------------------------

void TGameEvents::MakeEngagementPtsLossEvent(int32_t Value2) { Put(*this, TRec(127).V2(Value2).Region(-1)); }
// The message belongs to no region, so -1 is set outright and doesn't depend on the default of the
// record.
void TGameEvents::MakeEngagementPtsGainEvent(int32_t Value2) { Put(*this, TRec(128).V2(Value2).Region(-1)); }
void TGameEvents::MakeCaptureEquipmentsEvent(int32_t Value2, int32_t RegionUID) {
  Put(*this, TRec(106).V2(Value2).Region(RegionUID));
}
// The region stands between the two values here and in the loss variant below, while the income
// methods after them take it last. Check the order before copying a call from one group to the
// other.
void TGameEvents::MakeEPtsGainCorsairsEvent(int32_t Value2, int32_t RegionUID, int32_t Value3) {
  Put(*this, TRec(129).V2(Value2).Region(RegionUID).V3(Value3));
}
void TGameEvents::MakeEPtsLossCorsairsEvent(int32_t Value2, int32_t RegionUID, int32_t Value3) {
  Put(*this, TRec(130).V2(Value2).Region(RegionUID).V3(Value3));
}
void TGameEvents::MakeOMWRunnersIncomeEvent(int32_t Value2, int32_t Value3, int32_t RegionUID) {
  Put(*this, TRec(121).V2(Value2).V3(Value3).Region(RegionUID));
}
void TGameEvents::MakeOMWMerIncRaidersFeedbackEvent(int32_t Value2, int32_t Value3, int32_t RegionUID) {
  Put(*this, TRec(123).V2(Value2).V3(Value3).Region(RegionUID));
}
void TGameEvents::MakeOMWMerchantIncomeEvent(int32_t Value2, int32_t Value3, int32_t Value4, int32_t RegionUID) {
  Put(*this, TRec(122).V2(Value2).V3(Value3).V4(Value4).Region(RegionUID));
}
void TGameEvents::MakeNationalMarketResultEvent(int32_t Value3, int32_t /*Unused*/, int32_t Value2,
                                                const std::string& Arg4) {
  // Arg4 goes to slot 11 and slots 8 to 10 stay unmade, so the text keeps its position as fourth
  // argument. The second parameter is ignored.
  Put(*this, TRec(181).V3(Value3).V2(Value2).Args("", "", "", Arg4));
}
void TGameEvents::MakeColonialMarketResultEvent(int32_t Value3, int32_t Value4, int32_t Value2) {
  // The parameters run Value3, Value4, Value2, so the first number of a call doesn't end up in the
  // lowest field.
  Put(*this, TRec(182).V3(Value3).V4(Value4).V2(Value2));
}
// The string goes to the text slot 1, not to a name slot, so Put stores it without MakeEventSafe.
void TGameEvents::MakeTechKnownEvent(const std::string& Text) { Put(*this, TRec(141).Text(Text)); }
void TGameEvents::MakeTechMasteredEvent(const std::string& Text) { Put(*this, TRec(142).Text(Text)); }

// ---- subtypes chosen by the arguments ------------------------------------------------------------

namespace {

// A battle report: the morale points, when there are any, are kept and a victory or defeat
// of more than one point sounds.
TRec BattleRec(int32_t Sub, int32_t RegionUID, int32_t OtherFactionUID, int32_t Turn, int32_t Value1,
               int32_t MoralePoints, int32_t Sound) {
  // A named record is needed because two fields are set under conditions. It can be moved but not
  // copied, as it owns its message.
  TRec R(Sub);
  R.Region(RegionUID).Other(OtherFactionUID).Turn(Turn).V1(Value1).Display(2);
  // INT32_MIN marks that there are no morale points; Value2 then keeps its default. With 2 points
  // the value is stored and the sound set, with 1 or with -3 the value is stored and the sound
  // stays at its default.
  if (MoralePoints != INT32_MIN) {
    R.V2(MoralePoints);
    if (MoralePoints > 1) R.Sound(Sound);
  }
  return R;
}

}  // namespace

void TGameEvents::MakeBattleWonEvent(int32_t RegionUID, int32_t OtherFactionUID, int32_t Turn, int32_t Value1,
                                     const std::string& Attachment, int32_t MoralePoints) {
  // The attachment is written after Put has added the message, through the returned pointer, so it
  // is stored exactly as given. The loss and draw variants do the same.
  Put(*this, BattleRec(23, RegionUID, OtherFactionUID, Turn, Value1, MoralePoints, 21))->Attachment() = Attachment;
}
void TGameEvents::MakeBattleLostEvent(int32_t RegionUID, int32_t OtherFactionUID, int32_t Turn, int32_t Value1,
                                      const std::string& Attachment, int32_t MoralePoints) {
  Put(*this, BattleRec(24, RegionUID, OtherFactionUID, Turn, Value1, MoralePoints, 22))->Attachment() = Attachment;
}
void TGameEvents::MakeBattleDrawEvent(int32_t RegionUID, int32_t OtherFactionUID, int32_t Turn, int32_t Value1,
                                      const std::string& Attachment) {
  // A draw passes INT32_MIN, so neither Value2 nor the sound is set and the -1 given as sound is
  // never read.
  Put(*this, BattleRec(25, RegionUID, OtherFactionUID, Turn, Value1, INT32_MIN, -1))->Attachment() = Attachment;
}

// The caller picks the subtype and it is stored without a check. Note the order of the last
// numbers: Value2, Value4, Value3.
void TGameEvents::MakeSiegeEvent(int32_t SubType, const std::string& Name, const std::string& Name2,
                                 int32_t RegionUID, int32_t Value2, int32_t Value4, int32_t Value3) {
  Put(*this, TRec(SubType).Name(Name).Name2(Name2).Region(RegionUID).V2(Value2).V4(Value4).V3(Value3));
}

void TGameEvents::MakeLeaderLostBatlEvent(const std::string& Name, int32_t RegionUID) {
  // The die picks among several subtypes counted up from 49, a roll of 3 giving 52, so the same
  // loss can appear under different numbers and code that looks for it must accept them all. The
  // range can't grow upwards, as 56 belongs to MakeOffClearedEvent.
  Put(*this, TRec(49 + Dice(6)).Name(Name).Region(RegionUID));
}

void TGameEvents::MakeSpecForcedEvent(const std::string& Name, int32_t RegionUID, bool Success, bool WithDamage) {
  // Failure is tested first, so WithDamage has no effect without success: failure gives 76,
  // success with damage 75, success without it 74.
  Put(*this, TRec(!Success ? 76 : WithDamage ? 75 : 74).Name(Name).Region(RegionUID));
}
void TGameEvents::MakeSpecAmbushEvent(const std::string& Name, int32_t RegionUID, bool Success) {
  Put(*this, TRec(Success ? 77 : 78).Name(Name).Region(RegionUID));
}
void TGameEvents::MakeEvadeOwnEvent(const std::string& Name, int32_t RegionUID, int32_t Value2, bool IsNaval) {
  // Own and opposing evasions interleave: 87 and 88 on land, 89 and 90 at sea. Adding 1 to an own
  // subtype gives the opponent's, not the naval one.
  Put(*this, TRec(IsNaval ? 89 : 87).Name(Name).Region(RegionUID).V2(Value2));
}
void TGameEvents::MakeEvadeOppEvent(const std::string& Name, int32_t RegionUID, int32_t Value2, bool IsNaval) {
  Put(*this, TRec(IsNaval ? 90 : 88).Name(Name).Region(RegionUID).V2(Value2));
}
void TGameEvents::MakePOLCostLowerSeniorityEvent(const std::string& Name, const std::string& Name2,
                                                 int32_t Value2, int32_t Value3, int32_t RegionUID,
                                                 bool NewCommand) {
  Put(*this, TRec(NewCommand ? 93 : 92).Name(Name).Name2(Name2).V2(Value2).V3(Value3).Region(RegionUID));
}
void TGameEvents::MakeLeaderSeniorityEvent(const std::string& Name, int32_t Value2, int32_t RegionUID, bool Gain) {
  Put(*this, TRec(Gain ? 96 : 95).Name(Name).V2(Value2).Region(RegionUID));
}
void TGameEvents::MakeMoraleObjEvent(const std::string& Name, const std::string& Name2, int32_t RegionUID,
                                     bool Gain, int32_t Level) {
  // Level 1 gives step 0, level 2 step 1 and anything else step 2, zero and negative levels
  // included. The subtype therefore stays within 98 to 100 for a gain and 101 to 103 for a loss: a
  // gain at level 2 gives 99, a loss at level 3 gives 103.
  const int32_t Step = Level == 1 ? 0 : Level == 2 ? 1 : 2;
  Put(*this, TRec((Gain ? 98 : 101) + Step).Name(Name).Name2(Name2).Region(RegionUID));
}
void TGameEvents::MakeCapturePrisonersEvent(int32_t Value2, int32_t RegionUID, bool Surrender) {
  // The two subtypes aren't neighbours, so the choice can't be turned into an offset as in
  // MakeMoraleObjEvent.
  Put(*this, TRec(Surrender ? 126 : 107).V2(Value2).Region(RegionUID));
}

void TGameEvents::MakeEcoImpEvent(const std::string& Name, int32_t Value2, int32_t Value3, int32_t Value4,
                                  int32_t ActorUID, int32_t RegionUID) {
  // Just amounts above zero count for the choice of subtype. A zero or negative one is treated as
  // absent here, but its value is still stored in the message.
  const bool Supply = Value2 > 0, Ammo = Value3 > 0, WSU = Value4 > 0;
  // Stands for supply alone and also for the case where none of the three is above zero, since no
  // branch below catches either.
  int32_t Sub = 110;
  // The order matters: all three first, then the pairs, then the single ones, or a pair would
  // catch the case of three. Amounts of 5, 0 and 3 skip the first two tests and give 114.
  if (Supply && Ammo && WSU) Sub = 116;
  else if (Supply && Ammo) Sub = 113;
  else if (Supply && WSU) Sub = 114;
  else if (Ammo && WSU) Sub = 115;
  else if (Ammo) Sub = 111;
  else if (WSU) Sub = 112;
  Put(*this, TRec(Sub).Name(Name).V2(Value2).V3(Value3).V4(Value4).Actor(ActorUID).Region(RegionUID));
}

void TGameEvents::MakeAbortPosEvent(const std::string& Name, int32_t RegionUID, bool LandCohesion,
                                    bool NavalCohesion) {
  // Land cohesion wins when both flags are set (171); naval cohesion alone gives 170 and neither
  // gives 169.
  Put(*this, TRec(LandCohesion ? 171 : NavalCohesion ? 170 : 169).Name(Name).Region(RegionUID));
}
void TGameEvents::MakeCityEvent(int32_t RegionUID, const std::string& Name, int32_t Value2, bool Growth,
                                bool Shrink, int32_t /*Unused*/) {
  // Growth wins over Shrink when both are set; with neither the subtype is 174. The last parameter
  // of the method is ignored.
  Put(*this, TRec(Growth ? 172 : Shrink ? 173 : 174).Region(RegionUID).Name(Name).V2(Value2));
}
void TGameEvents::MakeLossEvent(int32_t SubType, int32_t RegionUID, const std::string& Name,
                                const std::string& Name2, int32_t Value1) {
  // AddLossEvents takes the subtype from its table by cause and kind of loss. Name then holds
  // either the name of the lost element or, for light losses, their number as text, and Name2 the
  // text of the group. No other faction is involved, hence -1.
  Put(*this, TRec(SubType).Region(RegionUID).Name(Name).Name2(Name2).V1(Value1).Other(-1));
}

// ---- messages with their own title ---------------------------------------------------------------

TGameEvent* TGameEvents::MakeMessageEvent(const std::string& Title, const std::string& Text,
                                          const std::string& Name, int32_t DisplayMode, int32_t RegionUID,
                                          int32_t SoundIndex, bool AtFront, const std::string& Arg1,
                                          const std::string& Arg2, const std::string& Arg3,
                                          const std::string& Arg4) {
  // Made with subtype 27, which MakeEndOfGameEvent replaces afterwards through the returned
  // pointer. Just the name is cleaned in Put; title, text and arguments are kept as written.
  TGameEvent* E = Put(*this, TRec(27, 1).Title(Title).Text(Text).Name(Name).Display(DisplayMode).Region(RegionUID)
                             .Sound(SoundIndex).Args(Arg1, Arg2, Arg3, Arg4),
                         AtFront);
  // The title is kept a second time as attachment, and unlike the texts set in the chain it is
  // assigned even when empty.
  E->Attachment() = Title;
  return E;
}

void TGameEvents::MakeCategoryMessageEvent(const std::string& Title, int32_t RegionUID, int32_t Category,
                                           const std::string& Arg1, const std::string& Arg2,
                                           const std::string& Arg3, const std::string& Arg4) {
  // Categories 1 to 7 give 192 to 198 and anything else falls back to 191. Without the upper
  // bound, category 8 would give 199, the subtype of MakeDiploTradeReqReceiveEvent.
  const int32_t Sub = 191 + (Category >= 1 && Category <= 7 ? Category : 0);
  Put(*this, TRec(Sub, 1).Title(Title).Region(RegionUID).Display(1).Args(Arg1, Arg2, Arg3, Arg4))->Attachment() = Title;
}

TGameEvent* TGameEvents::MakeMultiChoiceEvent(const std::string& Title, const std::string& Name) {
  // The last argument puts the message at the front of the list, so the positions of those already
  // there move up by one.
  TGameEvent* E = Put(*this, TRec(184, 1).Title(Title).Name(Name).Region(-1).Display(2).Sound(-1), true);
  E->Attachment() = Title;
  return E;
}

// Shared body of the two pop-up methods below. Name3 goes to slot 4 and Name to slot 2. No
// attachment is written and the region keeps its default, unlike in MakeMessageEvent.
TGameEvent* TGameEvents::MakePopUp(int32_t SubType, const std::string& Title, const std::string& Name3,
                                   const std::string& Text, const std::string& Name, int32_t SoundIndex,
                                   bool AtFront) {
  return Put(*this, TRec(SubType, 1).Title(Title).Name3(Name3).Text(Text).Name(Name).Sound(SoundIndex).Display(2),
                AtFront);
}
TGameEvent* TGameEvents::MakePopUpTextEvent(const std::string& Title, const std::string& Name3, int32_t /*Unused*/,
                                            const std::string& Text, const std::string& Name, int32_t SoundIndex,
                                            bool AtFront) {
  // Differs from MakePopUpAdvTextEvent in the subtype alone, 67 against 125; both ignore their
  // integer parameter.
  return MakePopUp(67, Title, Name3, Text, Name, SoundIndex, AtFront);
}
TGameEvent* TGameEvents::MakePopUpAdvTextEvent(const std::string& Title, const std::string& Name3,
                                               int32_t /*Unused*/, const std::string& Text,
                                               const std::string& Name, int32_t SoundIndex, bool AtFront) {
  return MakePopUp(125, Title, Name3, Text, Name, SoundIndex, AtFront);
}

void TGameEvents::MakeEndOfGameEvent(const std::string& EndText, int32_t SubType) {
  // Anything but exactly five fields is dropped without a message or a log entry. A text that
  // itself contains the delimiter raises the count and so loses the whole message.
  if (EndText.empty() || CountFields(EndText, '|') != 5) return;
  auto Field = [&EndText](int32_t N) { return GetWord(EndText, N, '|', false); };
  // A field that doesn't read as a number counts as 0 and doesn't stop the message.
  auto Number = [&Field](int32_t N) { return StrToIntSafe(Field(N), true, 0); };
  // The fields are title, display mode, text, name and sound, in that order: "Won|2|Long
  // text|Rome|21" gives title Won, mode 2, text Long text, name Rome and sound 21. The message
  // goes to the front of the list, without a region.
  TGameEvent* E = MakeMessageEvent(Field(1), Field(3), Field(4), Number(2), -1, Number(5), true, "", "", "", "");
  // Replaces the 27 set by MakeMessageEvent once the message is already in the list; Kind stays 1.
  E->SubType = SubType;
}
// Victory and defeat read the same five fields and differ in the subtype alone, 65 and 66.
void TGameEvents::MakeVictoryEvent(const std::string& EndText) { MakeEndOfGameEvent(EndText, 65); }
void TGameEvents::MakeDefeatEvent(const std::string& EndText) { MakeEndOfGameEvent(EndText, 66); }
