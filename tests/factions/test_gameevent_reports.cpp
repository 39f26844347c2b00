// Reports that gather many items: the reinforcement report with its entries in one field and
// their list, and the loss reports of a stack's loss records.
#include "event_fixture.h"

#include "core/USharedRecords.h"

namespace {

using factiontest::TEventTest;

// This byte closes each region's block in the entry field: two regions read as 12|3&A|5&B, mark,
// 40|3&C, mark. It is one byte, not the two that UTF-8 would use for that sign.
const std::string Mark = "\xA4";

class EventReportsTest : public TEventTest {
protected:
  // Builds a loss record with one text per lost unit, naval names in Names1 and land names in
  // Names2. The 4 and the 3 passed to TLoss come back as RegionUID and Value1 in
  // LossReportsByCause, so change both places together.
  static std::unique_ptr<TLoss> Loss(uint8_t Cause, int32_t Light, std::vector<std::string> Naval,
                                     std::vector<std::string> Land, const std::string& Group = "1st Corps") {
    auto L = std::make_unique<TLoss>(1000500, Group, 4, 3, Cause);
    L->MinorLosses = Light;
    // The total stays in step with the parts: 3 light losses, one naval and two land names give 6.
    // The air entry added below is not counted.
    L->Losses = Light + static_cast<int32_t>(Naval.size() + Land.size());
    for (const std::string& N : Naval) L->Names1.Add(N);
    for (const std::string& N : Land) L->Names2.Add(N);
    L->Names3.Add("Balloon");  // the air list makes no message
    return L;
  }
  // Keeps the order of the list, so comparing the result checks the order of the events as well as
  // their number.
  std::vector<int32_t> Subtypes() const {
    std::vector<int32_t> R;
    for (const auto& E : *List) R.push_back(E->SubType);
    return R;
  }
};

TEST_F(EventReportsTest, OneRegionWithTwoUnits) {
  const std::string A = TGameEvents::RenforcementEntry(3, "1st Rifles");
  const std::string B = TGameEvents::RenforcementEntry(5, "Horse Guards");
  // The second argument holds one string per region, with that region's entries already joined by
  // a bar. The call puts the region's UID in front and the mark behind.
  List->MakeRenforcementEvent({12}, {A + "|" + B});
  const TGameEvent* E = Only();
  EXPECT_EQ(E->SubType, 28);
  EXPECT_EQ(E->Kind, 1);
  EXPECT_EQ(E->DisplayMode, 2);
  EXPECT_EQ(E->RegionUID, 12);
  EXPECT_EQ(E->SoundIndex, -1);
  EXPECT_EQ(E->Arg(1), "12|3&1st Rifles|5&Horse Guards" + Mark);
  // The old item must be gone afterwards: the list is replaced, not appended to.
  std::vector<std::string> Items{"left over"};
  // The result counts the unit entries, not the items. Two entries give 2, while the list has four
  // items: the region, both entries and an empty one at the end.
  EXPECT_EQ(E->GetRenforcementList(Items), 2);
  EXPECT_EQ(Items, (std::vector<std::string>{"12", "3&1st Rifles", "5&Horse Guards", ""}));
}

TEST_F(EventReportsTest, ManyRegionsSoundAndHaveNoRegion) {
  // The pairs 5 and 6, and 14 and 15, sit on either side of the steps where the sound changes from
  // none to 10 and from 10 to 11. Every region gets one entry here, so the number of regions is
  // also the number of units.
  struct TCase {
    int32_t Regions, RegionUID, Sound;
  } Cases[] = {{0, -1, -1}, {2, -1, -1}, {5, -1, -1}, {6, -1, 10}, {14, -1, 10}, {15, -1, 11}, {40, -1, 11}};
  for (const TCase& C : Cases) {
    // A fresh list for each case, so that the report is the only event and stands at index 0.
    TGameEvents L(Receiver->UID);
    std::vector<int32_t> Regions;
    std::vector<std::string> Units;
    for (int32_t I = 0; I < C.Regions; ++I) {
      Regions.push_back(I);
      Units.push_back(TGameEvents::RenforcementEntry(I, "Unit " + std::to_string(I)));
    }
    L.MakeRenforcementEvent(Regions, Units);
    // An assertion rather than an expectation, because the lines below read index 0 and need the
    // event to exist.
    ASSERT_EQ(L.Count(), 1);
    EXPECT_EQ(L.Get(0)->RegionUID, C.RegionUID) << C.Regions;
    EXPECT_EQ(L.Get(0)->SoundIndex, C.Sound) << C.Regions;
    std::vector<std::string> Items;
    EXPECT_EQ(L.Get(0)->GetRenforcementList(Items), C.Regions);
    // Each region's UID and entry, and one item left empty.
    EXPECT_EQ(Items.size(), static_cast<size_t>(C.Regions == 0 ? 0 : 2 * C.Regions + 1));
  }
  // Two regions: each region's UID, then its entries; the item left over stays empty.
  List->MakeRenforcementEvent({12, 40}, {"3&A|5&B", "3&C"});
  std::vector<std::string> Items;
  // Each region's block ends with its own mark, the last one too.
  EXPECT_EQ(List->Get(0)->Arg(1), "12|3&A|5&B" + Mark + "40|3&C" + Mark);
  EXPECT_EQ(List->Get(0)->GetRenforcementList(Items), 3);
  EXPECT_EQ(Items, (std::vector<std::string>{"12", "3&A", "5&B", "40", "3&C", ""}));
  EXPECT_TRUE(LogText().empty()) << AllLog();
}

TEST_F(EventReportsTest, UnequalCountsGiveAReportWithoutEntries) {
  // Two regions but one string of entries: the report is still made, with an empty entry field,
  // and the mismatch goes to the log.
  List->MakeRenforcementEvent({12, 40}, {"3&A"});
  const TGameEvent* E = Only();
  EXPECT_EQ(E->SubType, 28);
  EXPECT_EQ(E->Arg(1), "");
  EXPECT_EQ(CountLines({"[Error    ]", "TGameEvents.MakeRenforcementEvent", "Count differs"}), 1) << AllLog();
  std::vector<std::string> Items{"x"};
  EXPECT_EQ(E->GetRenforcementList(Items), 0);
  EXPECT_TRUE(Items.empty());
  // Another subtype has no entries to list.
  TGameEvent Other = Message(33);
  Items = {"x"};
  EXPECT_EQ(Other.GetRenforcementList(Items), 0);
  EXPECT_TRUE(Items.empty());
  // The count covers the whole log so far, so it also shows that the call on the empty entry field
  // above did not log this error.
  EXPECT_EQ(CountLines({"[Error    ]", "TGameEvent.GetRenforcementList", "Event is not a renforcement event"}), 1);
}

TEST_F(EventReportsTest, EntriesOfTypedNamesAndOfDamagedRecordsReadBack) {
  // A name holding the separators of the entries and the placeholder stays one entry.
  const std::string Entry = TGameEvents::RenforcementEntry(7, "Rifles\n| 2nd & 3rd \xA4 Coy");
  // Newline and mark become spaces, the bar a slash and the ampersand a plus. The mark stood
  // between two spaces, hence three spaces before Coy.
  EXPECT_EQ(Entry, "7&Rifles / 2nd + 3rd   Coy");
  List->MakeRenforcementEvent({4}, {Entry});
  TStringList L;
  // Sends the event through its saved form and back, so the cleaned entry has to survive that form
  // too.
  ASSERT_TRUE(Only()->Serialize(L));
  auto E = TGameEvent::CreateFromList(L);
  std::vector<std::string> Items;
  EXPECT_EQ(E->GetRenforcementList(Items), 1);
  EXPECT_EQ(Items, (std::vector<std::string>{"4", "7&Rifles / 2nd + 3rd   Coy", ""}));

  // Entries read from a file as they come: empty blocks, a region that is no number, empty
  // entries. The list is as long as the two field counts together.
  struct TCase {
    std::string Entries;
    // The expected count equals the number of ampersands in the field: 1&A&B alone gives 2, and an
    // empty entry gives none.
    int32_t Units;
    std::vector<std::string> Items;
  } Cases[] = {{"", 0, {}},
               {Mark + Mark, 0, {"", "", ""}},
               {"x|1&A", 1, {"0", "1&A", ""}},
               {"4294967296|1&A&B" + Mark + "|", 2, {"0", "1&A&B", "0", ""}},
               {"9||&" + Mark + "3", 1, {"9", "", "&", "3", ""}}};
  // A region that is no number, or is too large such as 4294967296, reads as 0, while the region
  // of an empty block stays empty. In the last case two blocks and three bar-separated fields make
  // five items, and its final block is read without a closing mark. Items is shared by the cases,
  // so each call must also drop the previous result.
  for (const TCase& C : Cases) {
    TGameEvent X = Message(28);
    X.Arg(1) = C.Entries;
    EXPECT_EQ(X.GetRenforcementList(Items), C.Units) << C.Entries;
    EXPECT_EQ(Items, C.Items) << C.Entries;
  }
}

// Events come in the order light, naval, land. The light losses make one event that carries their
// number as text, and for causes 0 to 4 each naval or land name makes its own. Cause 5 differs:
// its land losses make one event however many names there are, and its naval names make none. A
// record without light losses or names makes no event.
TEST_F(EventReportsTest, LossReportsByCause) {
  struct TCase {
    uint8_t Cause;
    int32_t Light;
    std::vector<std::string> Naval, Land;
    std::vector<int32_t> Subtypes;
    std::vector<std::string> Names;
  } Cases[] = {
      {4, 3, {"Frigate"}, {"Line Infantry", "Field Guns"}, {149, 148, 147, 147}, {"3", "Frigate", "Line Infantry", "Field Guns"}},
      {0, 1, {"Brig"}, {"Hussars"}, {155, 154, 153}, {"1", "Brig", "Hussars"}},
      {1, 2, {"Brig"}, {"Hussars"}, {152, 151, 150}, {"2", "Brig", "Hussars"}},
      {2, 2, {"Brig"}, {"Hussars"}, {158, 157, 156}, {"2", "Brig", "Hussars"}},
      {3, 2, {"Brig"}, {"Hussars"}, {163, 162, 161}, {"2", "Brig", "Hussars"}},
      {5, 0, {}, {"Hussars"}, {159}, {"0"}},
      {5, 4, {"Brig"}, {"Hussars", "Lancers"}, {160, 159}, {"4", "4"}},
      {5, 4, {}, {}, {160}, {"4"}},
      {3, 0, {}, {}, {}, {}},
      {0, 0, {}, {"A", "B"}, {153, 153}, {"A", "B"}},
  };
  for (const TCase& C : Cases) {
    List->Clear();
    List->AddLossEvents(*Loss(C.Cause, C.Light, C.Naval, C.Land));
    EXPECT_EQ(Subtypes(), C.Subtypes) << int(C.Cause) << " " << C.Light;
    // Bounded by both lengths, so a wrong number of events fails in the comparison above instead
    // of reading past the end of either list.
    for (int32_t I = 0; I < List->Count() && I < static_cast<int32_t>(C.Names.size()); ++I) {
      const TGameEvent* E = List->Get(I);
      EXPECT_EQ(E->Name(), C.Names[static_cast<size_t>(I)]);
      EXPECT_EQ(E->Name2(), "1st Corps");
      EXPECT_EQ(E->RegionUID, 4);
      EXPECT_EQ(E->Value1, 3);  // the day
      EXPECT_EQ(E->OtherFactionUID, -1);
      EXPECT_EQ(E->FactionUID, Receiver->UID);
    }
  }
  List->Clear();
  // The causes tested above run from 0 to 5. With 6 the record's losses make no event at all, and
  // the log names the cause once.
  List->AddLossEvents(*Loss(6, 3, {"Brig"}, {"Hussars"}));
  EXPECT_TRUE(Subtypes().empty());
  EXPECT_EQ(CountLines({"[Error    ]", "TGameEvents.AddLossEvents", "Unknown loss cause:", "6"}), 1) << AllLog();
}

// Records are taken from the end of the pending list, but inside a record the order stays light,
// naval, land. So Third gives 152 and 151, then Second gives 153, then First gives 149.
TEST_F(EventReportsTest, AFactionTurnsItsPendingLossesLastFirst) {
  Receiver->PendingLosses.Add(Loss(4, 1, {}, {}, "First"));
  Receiver->PendingLosses.Add(Loss(0, 0, {}, {"Guns"}, "Second"));
  Receiver->PendingLosses.Add(Loss(1, 2, {"Brig"}, {}, "Third"));
  Receiver->LossCause = 6;  // the record's own cause counts, not the faction's current one
  Receiver->MakeLossEvents();
  // The call empties the pending list, which is why the second call below leaves the count at
  // four.
  EXPECT_EQ(Receiver->PendingLosses.Count(), 0);
  std::vector<std::pair<int32_t, std::string>> Got;
  // The group's name in Name2 tells which record an event came from.
  for (const auto& E : Receiver->Events) Got.emplace_back(E->SubType, E->Name2());
  EXPECT_EQ(Got, (std::vector<std::pair<int32_t, std::string>>{
                     {152, "Third"}, {151, "Third"}, {153, "Second"}, {149, "First"}}));
  Receiver->MakeLossEvents();  // nothing pending: nothing more
  EXPECT_EQ(Receiver->Events.Count(), 4);
}

}  // namespace
