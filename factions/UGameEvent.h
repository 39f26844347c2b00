// The message log of a faction: each message (game event) is a fixed record of 15 integers
// and 18 texts whose meaning depends on its subtype, saved in the faction's record as one
// "{Event}" block of 35 lines. Messages are made only by the factories of the log, one per
// subtype or family of subtypes (UGameEventFactories.cpp, the reinforcement and loss reports
// in UGameEventReports.cpp), and turned into the sentence the player reads by GetText from
// the subtype's localized template (UGameEventText.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/UObjectList.h"
#include "platform/UStringList.h"

class TTextWriter;
class TWorld;
class TLoss;

// What a factory fills before it makes a message (the four numbers land in lines 9, 10, 13
// and 8 of the record).
struct TGameEventStruc {
  int32_t UID = -1;
  int32_t Kind = 0;
  int32_t SubType = -1;
  int32_t RegionUID = -1;
  int32_t ActorUID = -1;
  int32_t FactionUID = -1;
  int32_t OtherFactionUID = -1;
  int32_t Turn = 0;
  int32_t Value1 = 0;
  int32_t Value2 = 0;
  int32_t Value3 = 0;
  int32_t Value4 = 0;
  int32_t DisplayMode = 1;
  int32_t SoundIndex = -1;
  // Title, Text, Name, Name2, Name3, three unused texts, Arg1 .. Arg4.
  std::array<std::string, 12> Strings;
};

// The defaults a factory starts from.
void InitGameEventStruc(TGameEventStruc& Rec);

// A unit or stack name as it may enter a message: "|" and "&" (the separators of the
// reinforcement entries), the placeholder mark of the templates and line breaks would shift
// every field or value read after them, so each is replaced.
std::string EventSafeName(const std::string& Name);
// The same replacement made in place.
void MakeEventSafe(std::string& S);

// The 18 texts of a message. Most messages (trades, incomes, losses, retreats) carry none, so
// the texts are held apart and made at the first write by position: such a message stays a
// small record of integers. Reading by position through a const event never makes them; a
// text never written reads as empty either way.
class TEventTexts {
public:
  static constexpr size_t Count = 18;
  using TArray = std::array<std::string, Count>;
  TEventTexts() = default;
  TEventTexts(const TEventTexts& O) : F(O.F ? std::make_unique<TArray>(*O.F) : nullptr) {}
  TEventTexts& operator=(const TEventTexts& O) {
    if (this != &O) F = O.F ? std::make_unique<TArray>(*O.F) : nullptr;
    return *this;
  }
  TEventTexts(TEventTexts&&) noexcept = default;
  TEventTexts& operator=(TEventTexts&&) noexcept = default;
  static constexpr size_t size() { return Count; }
  const std::string& operator[](size_t I) const { return All()[I]; }
  std::string& operator[](size_t I) { return Make()[I]; }
  TArray::const_iterator begin() const { return All().begin(); }
  TArray::const_iterator end() const { return All().end(); }
  // Whether any text was written by position (all may still be empty).
  bool Any() const { return F != nullptr; }

private:
  static inline const TArray None{};
  const TArray& All() const { return F ? *F : None; }
  TArray& Make() {
    if (!F) F = std::make_unique<TArray>();
    return *F;
  }
  std::unique_ptr<TArray> F;
};

class TGameEvent : public TObject {
public:
  static constexpr int32_t RecordLines = 35;
  static constexpr int32_t IntCount = 15;
  static constexpr int32_t StringCount = TEventTexts::Count;

  // A message read from a record starts from zeros and empty texts.
  TGameEvent() = default;
  explicit TGameEvent(const TGameEventStruc& Rec);
  // A factory's message before its arguments are put in: the defaults of TGameEventStruc,
  // its subtype and kind, every text empty.
  TGameEvent(int32_t ASubType, int32_t AKind)
      : UID(-1), Kind(AKind), SubType(ASubType), RegionUID(-1), ActorUID(-1), FactionUID(-1),
        OtherFactionUID(-1), Turn(0), Value4(0), Value1(0), Value2(0), DisplayMode(1), SoundIndex(-1),
        Value3(0), Reserved(0) {}
  // A message read from one "{Event}" block; made whatever the reading answers.
  static std::unique_ptr<TGameEvent> CreateFromList(const TStringList& Lines);
  // A trade phase makes two messages a transaction, and a faction's log is emptied at each
  // turn: their room comes from a pool.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  int32_t UID = 0;
  int32_t Kind = 0;
  int32_t SubType = 0;
  int32_t RegionUID = 0;
  int32_t ActorUID = 0;
  int32_t FactionUID = 0;  // the faction that receives the message
  int32_t OtherFactionUID = 0;
  int32_t Turn = 0;
  int32_t Value4 = 0;
  int32_t Value1 = 0;
  int32_t Value2 = 0;
  int32_t DisplayMode = 0;
  int32_t SoundIndex = 0;
  int32_t Value3 = 0;
  int32_t Reserved = 0;
  // String lines 0-17; lines 5-7 and 13-17 are never set by the game.
  TEventTexts Strings;
  std::string& Title() { return Strings[0]; }
  std::string& Text() { return Strings[1]; }
  std::string& Name() { return Strings[2]; }
  std::string& Name2() { return Strings[3]; }
  std::string& Name3() { return Strings[4]; }
  std::string& Arg(int32_t N) { return Strings[static_cast<size_t>(7 + N)]; }  // N = 1 .. 4
  std::string& Attachment() { return Strings[12]; }
  const std::string& Title() const { return Strings[0]; }
  const std::string& Text() const { return Strings[1]; }
  const std::string& Name() const { return Strings[2]; }
  const std::string& Name2() const { return Strings[3]; }
  const std::string& Name3() const { return Strings[4]; }
  const std::string& Arg(int32_t N) const { return Strings[static_cast<size_t>(7 + N)]; }
  const std::string& Attachment() const { return Strings[12]; }

  // Empties Dest, then writes the 35 lines of the block.
  bool Serialize(TStringList& Dest) const;
  // The same record written into W at its indentation.
  bool Serialize(TTextWriter& W) const;
  // Reads one block of exactly 35 lines; false (after the report) leaves the message as it was.
  bool UnSerialize(const TStringList& Lines);

  // ---- names and place of the message ----
  // The names read the world's factions (nil: no faction is known) and the map's regions; a
  // UID out of range, or a faction that does not exist, gives "InvalidString".
  std::string GetRegionName() const;
  // The receiving faction's main structure in the region (a harbour does not count), else
  // the region's name.
  std::string GetPlaceName(const TWorld* World) const;
  std::string GetOtherFactionName(const TWorld* World) const;
  std::string GetValue2FactionName(const TWorld* World) const;
  // The region's centre, where the map goes when the message is clicked; -1 without a region.
  int32_t GetRegionX() const;
  int32_t GetRegionY() const;
  // The name of the world's faction of that UID; "InvalidString", reported by Location as an
  // error, when there is none.
  static std::string FactionName(const TWorld* World, int32_t UID, const char* Location);

  // ---- text ----
  // The sentence shown for the message: its subtype's template filled with its values, its
  // own title for the messages that carry one, "strEventUnknown" for any other subtype.
  std::string GetText(const TWorld* World) const;
  // Whether the subtype has a text of its own (any other reads as "strEventUnknown").
  static bool HasTextRule(int32_t SubType);

  // ---- reinforcement entries ----
  // Items: for each region of the entries its UID, then its unit entries; the answer is the
  // number of units. Only for a reinforcement report (reported otherwise: empty, 0).
  int32_t GetRenforcementList(std::vector<std::string>& Items) const;
};

class TGameEvents : public TObjectList<TGameEvent> {
public:
  explicit TGameEvents(int32_t AFactionUID = -1) : FactionUID(AFactionUID) {}
  int32_t FactionUID;  // the owning faction, copied into every message its factories make
  using TObjectList<TGameEvent>::Add;

  // ---- factories of a fixed subtype, grouped by their parameters ----
  // Name, RegionUID.
  void MakePartialSupplyEvent(const std::string& Name, int32_t RegionUID);
  void MakeOutOfSupplyEvent(const std::string& Name, int32_t RegionUID);
  void MakeDeadNoSupplyEvent(const std::string& Name, int32_t RegionUID);
  void MakeGroupUnFixedEvent(const std::string& Name, int32_t RegionUID);
  void MakeGroupBlockByFrontEvent(const std::string& Name, int32_t RegionUID);
  void MakeUnitDismissedEvent(const std::string& Name, int32_t RegionUID);
  void MakeFleetDestroyedEvent(const std::string& Name, int32_t RegionUID);
  void MakeFleetDisplacedEvent(const std::string& Name, int32_t RegionUID);
  void MakeArmyDisplacedEvent(const std::string& Name, int32_t RegionUID);
  void MakeUnitDrownEvent(const std::string& Name, int32_t RegionUID);
  void MakeLeaderRecoverEvent(const std::string& Name, int32_t RegionUID);
  void MakeUnitUpgradedEvent(const std::string& Name, int32_t RegionUID);
  void MakeLeaderSeniorityGainPromEvent(const std::string& Name, int32_t RegionUID);
  void MakeUnitTrainedEvent(const std::string& Name, int32_t RegionUID);
  void MakeUnitBuiltEvent(const std::string& Name, int32_t RegionUID);
  void MakeCombiUnfinishedEvent(const std::string& Name, int32_t RegionUID);
  void MakeShipsScuttledEvent(const std::string& Name, int32_t RegionUID);
  void MakeGunsSpikedEvent(const std::string& Name, int32_t RegionUID);
  void MakeUnitDisbandedEvent(const std::string& Name, int32_t RegionUID);
  void MakeGeneralDismissedEvent(const std::string& Name, int32_t RegionUID);
  void MakeSurrenderEvent(const std::string& Name, int32_t RegionUID);
  void MakeAcceptSurrenderEvent(const std::string& Name, int32_t RegionUID);
  void MakeLinkInterdictedEvent(const std::string& Name, int32_t RegionUID);
  void MakeNoCPForProdSiteEvent(const std::string& Name, int32_t RegionUID);
  void MakeNoUpkeepProdSiteEvent(const std::string& Name, int32_t RegionUID);
  void MakeIsolatedProdSiteEvent(const std::string& Name, int32_t RegionUID);
  void MakeOnStrikeProdSiteEvent(const std::string& Name, int32_t RegionUID);
  // Name, RegionUID, Value1 / Value2.
  void MakeGroupArrivedEvent(const std::string& Name, int32_t RegionUID, int32_t Value1);
  void MakeOrderDelayedEvent(const std::string& Name, int32_t RegionUID, int32_t Value1);
  void MakeWeatherDamagesEvent(const std::string& Name, int32_t RegionUID, int32_t Value2);
  // Name, Name2, RegionUID (, Value1).
  void MakeOffClearedEvent(const std::string& Name, const std::string& Name2, int32_t RegionUID);
  void MakeLeaderPromotedEvent(const std::string& Name, const std::string& Name2, int32_t RegionUID);
  void MakeOwnRevoltersEvent(const std::string& Name, const std::string& Name2, int32_t RegionUID);
  void MakeOppRevoltersEvent(const std::string& Name, const std::string& Name2, int32_t RegionUID);
  void MakeDefenceRunningEvent(const std::string& Name, const std::string& Name2, int32_t RegionUID);
  void MakeGroupsMergedEvent(const std::string& Name, const std::string& Name2, int32_t RegionUID,
                             int32_t Value1);
  // Name, Name2 (, Name3), Value2, Value3, RegionUID.
  void MakeBombardingEvent(const std::string& Name, const std::string& Name2, int32_t Value2,
                           int32_t Value3, int32_t RegionUID);
  void MakeBombardedEvent(const std::string& Name, const std::string& Name2, int32_t Value2,
                          int32_t Value3, int32_t RegionUID);
  void MakeSeaExchangeEvent(const std::string& Name, const std::string& Name2, int32_t Value2,
                            int32_t Value3, int32_t RegionUID);
  void MakePOLCostLowerSenNewRankEvent(const std::string& Name, const std::string& Name2,
                                       const std::string& Name3, int32_t Value2, int32_t Value3,
                                       int32_t RegionUID);
  // Name, Value2, Value3, RegionUID.
  void MakePOLCostDismissedArmyEvent(const std::string& Name, int32_t Value2, int32_t Value3,
                                     int32_t RegionUID);
  void MakeSupplyCapturedEvent(const std::string& Name, int32_t Value2, int32_t Value3, int32_t RegionUID);
  void MakeSupplyBurnedEvent(const std::string& Name, int32_t Value2, int32_t Value3, int32_t RegionUID);
  // Name, OtherFactionUID, RegionUID.
  void MakeUnitCapturedEvent(const std::string& Name, int32_t OtherFactionUID, int32_t RegionUID);
  // Structures: RegionUID, (OtherFactionUID,) (Value1,) Name.
  void MakeStrucStartedEvent(int32_t RegionUID, const std::string& Name);
  void MakeStrucFinishedEvent(int32_t RegionUID, const std::string& Name, int32_t Value1);
  void MakeStrucGainedEvent(int32_t RegionUID, int32_t OtherFactionUID, int32_t Value1, const std::string& Name);
  void MakeStrucExchangedEvent(int32_t RegionUID, int32_t OtherFactionUID, int32_t Value1,
                               const std::string& Name);
  void MakeStrucNoNeedEvent(int32_t RegionUID, int32_t OtherFactionUID, int32_t Value1, const std::string& Name);
  void MakeStrucLostEvent(int32_t RegionUID, int32_t OtherFactionUID, int32_t Value1, const std::string& Name);
  void MakeGenericDestroyEvent(int32_t RegionUID, const std::string& Name2, int32_t Value1,
                               const std::string& Name);
  // Fights joined and started (the second parameter is not used).
  void MakeJoiningFightEvent(int32_t RegionUID, int32_t Unused, const std::string& Name,
                             int32_t OtherFactionUID, int32_t Value1);
  void MakeStartingFightEvent(int32_t RegionUID, int32_t Unused, const std::string& Name,
                              int32_t OtherFactionUID, int32_t Value1, int32_t Value2);
  // Retreats and routs.
  void MakeOwnRetBeforeDoneEvent(int32_t RegionUID, int32_t Value1);
  void MakeOwnRetreatFailEvent(int32_t RegionUID, int32_t Value1, int32_t Value2);
  void MakeOwnRetreatDoneEvent(int32_t RegionUID, int32_t Value3, int32_t Value1, int32_t Value2);
  void MakeContReducedEvent(int32_t RegionUID, int32_t Value2, int32_t Value1);
  void MakeContIncreasedEvent(int32_t RegionUID, int32_t Value2, int32_t Value1);
  void MakeOwnRoutingEvent(int32_t RegionUID, int32_t Value2, int32_t Value1);
  void MakeOppRoutingEvent(int32_t RegionUID, int32_t Value2, int32_t Value1);
  void MakeFleetCapturedEvent(int32_t OtherFactionUID, int32_t RegionUID);
  void MakeOppRetBeforeDoneEvent(int32_t OtherFactionUID, int32_t RegionUID, int32_t Value1);
  void MakeOppRetreatFailEvent(int32_t OtherFactionUID, int32_t RegionUID, int32_t Value1, int32_t Value2);
  void MakeOppRetreatDoneEvent(int32_t OtherFactionUID, int32_t RegionUID, int32_t Value3, int32_t Value1,
                               int32_t Value2);
  // RegionUID, Value2 (, Value3).
  void MakeLoyaltyGainEvent(int32_t RegionUID, int32_t Value2);
  void MakeLoyaltyLossEvent(int32_t RegionUID, int32_t Value2);
  void MakeEPtsGainRunnerEvent(int32_t RegionUID, int32_t Value2);
  void MakeEPtsGainMerchantEvent(int32_t RegionUID, int32_t Value2);
  void MakeStockpilePlunderedEvent(int32_t RegionUID, int32_t Value2);
  void MakeSocialUprisingEvent(int32_t RegionUID, int32_t Value2);
  void MakeTechKnownRegionEvent(int32_t RegionUID, int32_t Value2, int32_t Value3);
  // Crises (Value3 the mediating faction, -1 none; Value2 the crisis), shown in a window.
  void MakeCrisisStartInitiatorEvent(int32_t OtherFactionUID, int32_t Value3, int32_t Value2);
  void MakeCrisisStartReceiverEvent(int32_t OtherFactionUID, int32_t Value3, int32_t Value2);
  void MakeCrisisStartMediatorEvent(int32_t OtherFactionUID, int32_t Value3, int32_t Value2);
  void MakeCrisisResultInitiatorEvent(int32_t OtherFactionUID, int32_t Value3, int32_t Value2);
  void MakeCrisisResultReceiverEvent(int32_t OtherFactionUID, int32_t Value3, int32_t Value2);
  void MakeCrisisResultMediatorEvent(int32_t OtherFactionUID, int32_t Value3, int32_t Value2);
  // Diplomatic requests (Value2 the diplomatic item); the two received ones open a window.
  void MakeDiploReqReceiveEvent(int32_t OtherFactionUID, int32_t Value2);
  void MakeDiploTradeReqReceiveEvent(int32_t OtherFactionUID, int32_t Value2);
  void MakeDiploReqSendEvent(int32_t OtherFactionUID, int32_t Value2);
  void MakeDiploReqSuccessSenderEvent(int32_t OtherFactionUID, int32_t Value2);
  void MakeDiploReqSuccessRecipientEvent(int32_t OtherFactionUID, int32_t Value2);
  void MakeDiploReqFailureSenderEvent(int32_t OtherFactionUID, int32_t Value2);
  void MakeDiploReqFailureRecipientEvent(int32_t OtherFactionUID, int32_t Value2);
  // Trade (Value3 the merchandise) and engagement points.
  // Inline: the trade phase makes two a transaction, and the calls cost as much as the
  // message's making.
  void MakeResourcesSoldEvent(int32_t OtherFactionUID, int32_t Value3, int32_t Value2, int32_t Value4) {
    AddTrade(164, OtherFactionUID, Value2, Value3, Value4);
  }
  void MakeResourcesBoughtEvent(int32_t OtherFactionUID, int32_t Value3, int32_t Value2, int32_t Value4) {
    AddTrade(165, OtherFactionUID, Value2, Value3, Value4);
  }
  void MakeEngagementPtsLossEvent(int32_t Value2);
  void MakeEngagementPtsGainEvent(int32_t Value2);
  void MakeCaptureEquipmentsEvent(int32_t Value2, int32_t RegionUID);
  void MakeEPtsGainCorsairsEvent(int32_t Value2, int32_t RegionUID, int32_t Value3);
  void MakeEPtsLossCorsairsEvent(int32_t Value2, int32_t RegionUID, int32_t Value3);
  void MakeOMWRunnersIncomeEvent(int32_t Value2, int32_t Value3, int32_t RegionUID);
  void MakeOMWMerIncRaidersFeedbackEvent(int32_t Value2, int32_t Value3, int32_t RegionUID);
  void MakeOMWMerchantIncomeEvent(int32_t Value2, int32_t Value3, int32_t Value4, int32_t RegionUID);
  // Markets (the second parameter of the national one is not used) and research.
  void MakeNationalMarketResultEvent(int32_t Value3, int32_t Unused, int32_t Value2, const std::string& Arg4);
  void MakeColonialMarketResultEvent(int32_t Value3, int32_t Value4, int32_t Value2);
  void MakeTechKnownEvent(const std::string& Text);
  void MakeTechMasteredEvent(const std::string& Text);

  // ---- factories whose subtype or fields follow their arguments ----
  // Battles: Turn the turn, Value1 the day, Attachment the receiving faction's battle
  // summary text; MoralePoints the national morale moved, INT32_MIN for none.
  void MakeBattleWonEvent(int32_t RegionUID, int32_t OtherFactionUID, int32_t Turn, int32_t Value1,
                          const std::string& Attachment, int32_t MoralePoints);
  void MakeBattleLostEvent(int32_t RegionUID, int32_t OtherFactionUID, int32_t Turn, int32_t Value1,
                           const std::string& Attachment, int32_t MoralePoints);
  void MakeBattleDrawEvent(int32_t RegionUID, int32_t OtherFactionUID, int32_t Turn, int32_t Value1,
                           const std::string& Attachment);
  void MakeSiegeEvent(int32_t SubType, const std::string& Name, const std::string& Name2, int32_t RegionUID,
                      int32_t Value2, int32_t Value4, int32_t Value3);
  // One of the six texts of a leader lost in battle, drawn by a die of the shared generator.
  void MakeLeaderLostBatlEvent(const std::string& Name, int32_t RegionUID);
  void MakeSpecForcedEvent(const std::string& Name, int32_t RegionUID, bool Success, bool WithDamage);
  void MakeSpecAmbushEvent(const std::string& Name, int32_t RegionUID, bool Success);
  void MakeEvadeOwnEvent(const std::string& Name, int32_t RegionUID, int32_t Value2, bool IsNaval);
  void MakeEvadeOppEvent(const std::string& Name, int32_t RegionUID, int32_t Value2, bool IsNaval);
  void MakePOLCostLowerSeniorityEvent(const std::string& Name, const std::string& Name2, int32_t Value2,
                                      int32_t Value3, int32_t RegionUID, bool NewCommand);
  void MakeLeaderSeniorityEvent(const std::string& Name, int32_t Value2, int32_t RegionUID, bool Gain);
  void MakeMoraleObjEvent(const std::string& Name, const std::string& Name2, int32_t RegionUID, bool Gain,
                          int32_t Level);
  void MakeCapturePrisonersEvent(int32_t Value2, int32_t RegionUID, bool Surrender);
  // Value2 supply, Value3 ammunition, Value4 war supply: the subtype names those above 0.
  void MakeEcoImpEvent(const std::string& Name, int32_t Value2, int32_t Value3, int32_t Value4,
                       int32_t ActorUID, int32_t RegionUID);
  void MakeAbortPosEvent(const std::string& Name, int32_t RegionUID, bool LandCohesion, bool NavalCohesion);
  void MakeCityEvent(int32_t RegionUID, const std::string& Name, int32_t Value2, bool Growth, bool Shrink,
                     int32_t Unused);
  // A loss report (147 .. 163): Name the lost element or count, Name2 the stack, Value1 the day.
  void MakeLossEvent(int32_t SubType, int32_t RegionUID, const std::string& Name, const std::string& Name2,
                     int32_t Value1);

  // ---- messages that carry their own title ----
  TGameEvent* MakeMessageEvent(const std::string& Title, const std::string& Text, const std::string& Name,
                               int32_t DisplayMode, int32_t RegionUID, int32_t SoundIndex, bool AtFront,
                               const std::string& Arg1, const std::string& Arg2, const std::string& Arg3,
                               const std::string& Arg4);
  // A scripted message of a category of the message list (1 .. 7; any other is 0).
  void MakeCategoryMessageEvent(const std::string& Title, int32_t RegionUID, int32_t Category,
                                const std::string& Arg1, const std::string& Arg2, const std::string& Arg3,
                                const std::string& Arg4);
  // Always at the front of the list.
  TGameEvent* MakeMultiChoiceEvent(const std::string& Title, const std::string& Name);
  TGameEvent* MakePopUpTextEvent(const std::string& Title, const std::string& Name3, int32_t Unused,
                                 const std::string& Text, const std::string& Name, int32_t SoundIndex,
                                 bool AtFront);
  TGameEvent* MakePopUpAdvTextEvent(const std::string& Title, const std::string& Name3, int32_t Unused,
                                    const std::string& Text, const std::string& Name, int32_t SoundIndex,
                                    bool AtFront);
  // A faction's end-of-game message "title|display mode|text|name|sound": a message at the
  // front of the list; a text of any other shape makes none.
  void MakeVictoryEvent(const std::string& EndText);
  void MakeDefeatEvent(const std::string& EndText);

  // ---- reports that gather many items ----
  // One reinforcement report: Units[i] holds the entries of region Regions[i] (one, or
  // several joined by "|"), each made by RenforcementEntry.
  void MakeRenforcementEvent(const std::vector<int32_t>& Regions, const std::vector<std::string>& Units);
  // One unit entry of a reinforcement report: its definition UID, "&" and its name.
  static std::string RenforcementEntry(int32_t UnitDefUID, const std::string& UnitName);
  // The loss reports of one loss record, for its own cause: the light losses, then each
  // naval and each land element lost.
  void AddLossEvents(const TLoss& Loss);

private:
  TGameEvent* Append(const TGameEventStruc& Rec, bool AtFront = false);
  TGameEvent* MakePopUp(int32_t SubType, const std::string& Title, const std::string& Name3,
                        const std::string& Text, const std::string& Name, int32_t SoundIndex, bool AtFront);
  void MakeEndOfGameEvent(const std::string& EndText, int32_t SubType);
  // A trade message (no text, no region) appended, as the general factories append theirs.
  // Forced inline: left to itself the compiler calls it, and the call's saving and restoring
  // of registers cost a third of the message's making.
  [[gnu::always_inline]] void AddTrade(int32_t SubType, int32_t Other, int32_t Value2, int32_t Value3, int32_t Value4) {
    std::unique_ptr<TGameEvent> E(new TGameEvent(SubType, 0));
    E->OtherFactionUID = Other;
    E->Value2 = Value2;
    E->Value3 = Value3;
    E->Value4 = Value4;
    E->FactionUID = FactionUID;
    FItems.push_back(std::move(E));
  }
};
