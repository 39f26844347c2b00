// The group picker on the sample world: base weights and ties, the filters, threat, command
// and leader-fit adjustments, and travel decay after the trim. Groups are made in one of
// Borvia's land regions; the sample's own groups hold an agenda above every bound used here.
#include <algorithm>
#include <cmath>
#include <random>

#include "ai/UAIPickers.h"
#include "core/USettings.h"
#include "database/URegionDefs.h"
#include "forces/UAIAgenda.h"
#include "forces/UGroup.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "tests/ai/ai_fixture.h"
#include "tests/ai/ai_stacks.h"

namespace {

using aitest::AddAgenda;
using aitest::CapitalLandRegion;
using aitest::MakeUnitStack;
using aitest::SetStacksAside;
using aitest::TAITest;
using aitest::UnitsOf;
using namespace aipick;

// Sample unit definitions: Borvia's leaders of rank 3 and 2, infantry corps, heavy battery,
// supply train; an Ardenian line brigade, whose nation Borvia's leaders do not command.
using aitest::DefArdLine;
using aitest::DefArmeling;
using aitest::DefBattery;
using aitest::DefBrigadier;
using aitest::DefInfantry;
using aitest::DefSupply;
using aitest::DefVrennhald;
constexpr int32_t Bound = 200;  // the highest agenda priority a candidate may hold here

class GroupPickerTest : public TAITest {
protected:
  void SetUp() override {
    TAITest::SetUp();
    Bor = Faction("BOR");
    ASSERT_TRUE(Bor);
    Home = CapitalLandRegion(*Bor);
    ASSERT_GE(Home, 0);
    Engine = std::make_unique<TAIEngine>(*Host);
    SetStacksAside(*Bor);
    OldExtend = AIExtendTime;
    AIExtendTime = false;
  }
  void TearDown() override {
    AIExtendTime = OldExtend;
    Engine.reset();
    TAITest::TearDown();
  }
  TGroup* Stack(std::initializer_list<int32_t> Defs, int32_t Region = -1) {
    return MakeUnitStack(*Bor, Region < 0 ? Home : Region, UnitsOf(Defs), {0, "_genName", "_genName", false, 3});
  }
  int32_t Pick(int32_t Criteria, TGroup* Ref = nullptr, int32_t Range = 0, const std::bitset<256>& Kinds = {},
               const TIntList* Exclude = nullptr, int32_t Kind = 0, int32_t Center = -1) {
    TGroup* G = Engine->PickGroup(*Bor, Ref, Center < 0 ? Home : Center, Range, Kind, Bound, Kinds, Criteria, Exclude);
    return G ? G->UID : -1;
  }
  TRegion* View(int32_t R) { return Bor->Regions.Fetch(R, true); }
  // A land region N links from Home (the first found), -1 when none.
  int32_t LandAt(int32_t N) {
    TIntList Near, Far;
    GetRegionDefs()->GetRegionsInRange(Home, Near, N - 1, true, nullptr);
    GetRegionDefs()->GetRegionsInRange(Home, Far, N, true, nullptr);
    for (int32_t I = 0; I < Far.Count(); ++I) {
      const int32_t R = Far.GetInt(I);
      if (R != Home && !Near.Contains(R, false) && GetRegionDefs()->IsLand(R)) return R;
    }
    return -1;
  }

  TFaction* Bor = nullptr;
  int32_t Home = -1;
  std::unique_ptr<TAIEngine> Engine;
  bool OldExtend = false;
};

TEST_F(GroupPickerTest, TheFirstBaseCriterionSetWeighsAndEqualWeightsGoToTheHigherUID) {
  TGroup* One = Stack({DefInfantry});
  TGroup* Three = Stack({DefInfantry, DefInfantry, DefInfantry});
  TGroup* Battery = Stack({DefBattery});
  TGroup* Train = Stack({DefSupply});
  TGroup* Leader = Stack({DefArmeling});
  TGroup* Strongest = One;
  for (TGroup* G : {Three, Battery, Train, Leader})
    if (G->GetPower() > Strongest->GetPower() ||
        (G->GetPower() == Strongest->GetPower() && G->UID > Strongest->UID))
      Strongest = G;
  struct TCase {
    int32_t Criteria;
    int32_t Expected;
  };
  for (const TCase& C : {TCase{gpcFlat, Leader->UID},
                         TCase{gpcCombat | gpcFlat, Three->UID},
                         TCase{gpcArtillery | gpcPower, Battery->UID},
                         TCase{gpcSupply | gpcCombat, Three->UID},  // combat comes first
                         TCase{gpcSupply | gpcPower, Train->UID},
                         TCase{gpcPower | gpcFlat, Strongest->UID},
                         TCase{gpcGHQPower | gpcFlat, -1}})  // no GHQ here
    EXPECT_EQ(Pick(C.Criteria), C.Expected) << "criteria " << C.Criteria;

  // The battery emptied: nothing here has artillery, and an empty stack is static.
  Battery->Clear();
  EXPECT_EQ(Pick(gpcArtillery), -1);

  // Without a base criterion every group that passes the filters is named once, none picked.
  ClearLog();
  EXPECT_EQ(Pick(gpcPlainOnly | gpcThreat), -1);
  const std::string Log = LogText();
  EXPECT_EQ(Count(Log, "no weighting criteria"), 4) << Log;  // the emptied battery is static
  EXPECT_NE(Log.find("TAIEngine.PickGroup: Group"), std::string::npos);
}

// Without a base criterion the groups are named in the order of the map's range list, region
// by region, whatever order the range walk reaches them in; with one, the pick is the same
// however the regions come.
TEST_F(GroupPickerTest, GroupsWithoutABaseWeightAreNamedInTheMapsRangeOrder) {
  const TRegionDefs* Map = GetRegionDefs();
  constexpr int32_t Range = 3;
  TIntList Around;
  Map->GetRegionsInRange(Home, Around, Range, true, nullptr);
  std::vector<int32_t> Want;
  for (int32_t I = 0; I < Around.Count(); ++I) {
    const int32_t R = Around.GetInt(I);
    if (!Map->IsLand(R)) continue;
    Want.push_back(Stack({DefInfantry}, R)->UID);
    // A second, stronger stack in every other region: the weighed pick has ties and rivals.
    if (I % 2) Want.push_back(Stack({DefInfantry, DefInfantry}, R)->UID);
  }
  ASSERT_GT(Want.size(), 4u);
  ClearLog();
  EXPECT_EQ(Pick(gpcThreat, nullptr, Range), -1);
  const std::string Log = LogText();
  std::vector<int32_t> Named;
  const std::string Tag = "TAIEngine.PickGroup: Group ";
  for (size_t At = Log.find(Tag); At != std::string::npos; At = Log.find(Tag, At + 1))
    Named.push_back(std::stoi(Log.substr(At + Tag.size())));
  EXPECT_EQ(Named, Want) << Log;

  int32_t Best = -1, BestPower = -1;
  for (const int32_t UID : Want) {
    const int32_t P = Bor->GetGroupByUID(UID, false)->GetPower();
    if (P > BestPower || (P == BestPower && UID > Best)) Best = UID, BestPower = P;
  }
  EXPECT_EQ(Pick(gpcPower, nullptr, Range), Best);
}

TEST_F(GroupPickerTest, FiltersLeaveOutTheReferenceLockedExcludedAndOtherKindGroups) {
  TGroup* Ref = Stack({DefInfantry, DefInfantry, DefInfantry, DefInfantry});
  TGroup* Weak = Stack({DefInfantry});
  TGroup* Strong = Stack({DefInfantry, DefInfantry});
  TGroup* Busy = Stack({DefInfantry, DefInfantry, DefInfantry});
  AddAgenda(*Busy, 5, Bound + 1);
  TGroup* Fixed = Stack({DefInfantry, DefInfantry, DefInfantry});
  Fixed->Get(0)->FixType = 1;
  TGroup* Empty = Stack({});  // would win every tie
  ASSERT_TRUE(Empty->IsFixedOrStatic(true, 0));
  EXPECT_EQ(Pick(gpcPower, Ref), Strong->UID);
  EXPECT_EQ(Pick(gpcFlat, Ref), Strong->UID) << "an empty stack is never picked";
  TIntList Ex;
  Ex.AddInt(Strong->UID);
  EXPECT_EQ(Pick(gpcPower, Ref, 0, {}, &Ex), Weak->UID);
  EXPECT_EQ(Pick(gpcPower, Ref, 0, {}, nullptr, 2), -1) << "no fleet stands on land";

  // Goal kinds: the empty set and kind 15 alone filter nothing; another set keeps only
  // holders of one of its kinds.
  Busy->Agendas.Clear();
  AddAgenda(*Busy, 5, Bound);
  AddAgenda(*Weak, 3, 10);
  EXPECT_EQ(Pick(gpcPower, Ref), Busy->UID);
  EXPECT_EQ(Pick(gpcPower, Ref, 0, AIKinds({15})), Busy->UID);
  EXPECT_EQ(Pick(gpcPower, Ref, 0, AIKinds({3})), Weak->UID);
  EXPECT_EQ(Pick(gpcPower, Ref, 0, AIKinds({3, 5})), Busy->UID);
  EXPECT_EQ(Pick(gpcPower, Ref, 0, AIKinds({9})), -1);

  // Headquarters filters.
  Weak->GHQIndex = 3;
  EXPECT_EQ(Pick(gpcPower | gpcHQOnly, Ref), Weak->UID);
  EXPECT_EQ(Pick(gpcPower | gpcPlainOnly, Ref), Busy->UID);
  EXPECT_EQ(Pick(gpcGHQPower, Ref), Weak->UID);
  Weak->GHQIndex = -1;
}

TEST_F(GroupPickerTest, ThreatWeighsByTheRegionAndCoverByWhatTheGroupsCannotMatch) {
  const int32_t Next = LandAt(1);
  ASSERT_GE(Next, 0);
  TGroup* Calm = Stack({DefInfantry, DefInfantry, DefInfantry});
  View(Home)->AIThreat = 0;
  View(Next)->AIThreat = 0;
  EXPECT_EQ(Pick(gpcPower | gpcThreat), -1) << "no threat weighs 0";
  TGroup* Threatened = Stack({DefInfantry}, Next);
  View(Next)->AIThreat = 50;
  EXPECT_EQ(Pick(gpcPower | gpcThreat, nullptr, 1), Threatened->UID);

  // Cover: a group that matches its region's threat keeps its weight; one below it is scaled
  // by how much of the threat it covers, the reference's power helping.
  View(Home)->AIThreat = Calm->GetPower() * 10;
  View(Next)->AIThreat = Threatened->GetPower();
  EXPECT_EQ(Pick(gpcPower | gpcThreatCover, nullptr, 1), Threatened->UID);
  View(Home)->AIThreat = 0;
  View(Next)->AIThreat = 0;
  EXPECT_EQ(Pick(gpcPower | gpcThreatCover | gpcThreat, nullptr, 1), Calm->UID)
      << "cover is weighed instead of threat: a region without threat scales nothing";
}

TEST_F(GroupPickerTest, CommandCriteriaKeepOnlyGroupsShortOfCommandAndCountPendingPoints) {
  TGroup* Led = Stack({DefVrennhald, DefInfantry});
  TGroup* Short = Stack({DefInfantry, DefInfantry, DefInfantry, DefInfantry});
  TGroup* Shorter = Stack({DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry});
  ASSERT_GT(Led->GetCmdPointsBalance(), 0);
  ASSERT_LT(Short->GetCmdPointsBalance(), 0);
  EXPECT_EQ(Pick(gpcPower | gpcCommandPenalty), Shorter->UID);
  TIntList Ex;
  Ex.AddInt(Short->UID);
  Ex.AddInt(Shorter->UID);
  EXPECT_EQ(Pick(gpcPower | gpcCommandPenalty, nullptr, 0, {}, &Ex), -1) << "a led stack with room is left out";
  EXPECT_EQ(Pick(gpcPower, nullptr, 0, {}, &Ex), Led->UID);
  // Points promised by leaders on their way fill the gap.
  Shorter->ExtraCmdPoints = -Shorter->GetCmdPointsBalance() + 1;
  EXPECT_EQ(Pick(gpcPower | gpcCommandPenalty), Short->UID);
  Short->ExtraCmdPoints = -Short->GetCmdPointsBalance() + 1;
  EXPECT_EQ(Pick(gpcPower | gpcLeaderFit), -1);
}

TEST_F(GroupPickerTest, LeaderFitFavoursStacksThatLackTheLeadersTheReferenceBrings) {
  TGroup* Ref = Stack({DefArmeling});
  TGroup* Leaderless = Stack({DefInfantry, DefInfantry, DefInfantry, DefInfantry});
  TGroup* Led = Stack({DefArmeling, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry});
  TGroup* Foreign = Stack({DefArdLine, DefArdLine, DefArdLine, DefArdLine, DefArdLine, DefArdLine});
  for (TGroup* G : {Leaderless, Led, Foreign}) ASSERT_LT(G->GetCmdPointsBalance(), 0) << G->GetDebugInfo();
  // Without the fit the strongest wins; with it the leaderless stack, whose nation the
  // reference's leader commands, is worth four times as much.
  TIntList Ex;
  Ex.AddInt(Foreign->UID);
  EXPECT_EQ(Pick(gpcPower, Ref, 0, {}, &Ex), Led->UID);
  EXPECT_EQ(Pick(gpcPower | gpcLeaderFit, Ref, 0, {}, &Ex), Leaderless->UID);
  // A stack of a nation the reference cannot command counts a quarter, then three times for
  // the leader it lacks: 1 div 4 is 0 before that.
  Ex.Clear();
  Ex.AddInt(Leaderless->UID);
  Ex.AddInt(Led->UID);
  EXPECT_EQ(Pick(gpcFlat | gpcLeaderFit, Ref, 0, {}, &Ex), -1);
  EXPECT_EQ(Pick(gpcPower | gpcLeaderFit, Ref, 0, {}, &Ex), Foreign->UID);
}

TEST_F(GroupPickerTest, TravelDecaysOnlyTheBestAfterTheTrimSoANearerSeventhDropsOut) {
  int32_t Far = -1;
  for (int32_t N = 3; N >= 1 && Far < 0; --N) Far = LandAt(N);
  ASSERT_GE(Far, 0);
  std::vector<TGroup*> Strong;
  for (int32_t I = 0; I < 6; ++I) Strong.push_back(Stack({DefInfantry, DefInfantry, DefInfantry}, Far));
  const int32_t Days = Engine->GetPathCost(*Strong[0], Home, true, false, false);
  ASSERT_LT(Days, 3000);
  ASSERT_GT(Days, 0);
  TGroup* Near = Stack({DefInfantry});
  double Decayed = Strong[0]->GetPower();
  Engine->ApplyTravelDecay(Days, 50, Decayed);
  const int32_t Range = 3;
  const int32_t Best = Strong.back()->UID;  // equal weights: the highest UID
  EXPECT_EQ(Pick(gpcPower | gpcTravelToCenter, nullptr, Range), Best) << "the seventh is dropped untried";
  AIExtendTime = true;
  EXPECT_EQ(Pick(gpcPower | gpcTravelToCenter, nullptr, Range),
            std::trunc(Decayed) < Near->GetPower() ? Near->UID : Best);

  // From the reference's side: a reference at Home reaches the near group at once.
  TGroup* Ref = Stack({DefArmeling});
  const int32_t RefDays = Engine->GetPathCost(*Ref, Far, true, false, false);
  double RefDecayed = Strong[0]->GetPower();
  Engine->ApplyTravelDecay(RefDays, 50, RefDecayed);
  EXPECT_EQ(Pick(gpcPower | gpcRefTravel, Ref, Range),
            std::trunc(RefDecayed) < Near->GetPower() ? Near->UID : Best);
  AIExtendTime = false;
  EXPECT_EQ(Pick(gpcPower | gpcRefTravel, Ref, Range), Best);
  // Without a reference the reference's travel is not weighed.
  EXPECT_EQ(Pick(gpcPower | gpcRefTravel, nullptr, Range), Best);
}

// Random stacks in the regions around Home, some locked, some with agendas of random kinds and
// priorities: from every land region there and every range, the pick is the plain reading's:
// every region the map lists in range, the land ones, each group of the faction's view there that
// passes the filters, the highest base weight, the higher UID on ties.
TEST_F(GroupPickerTest, PicksInRangeAsThePlainReadingOverRandomStacks) {
  const TRegionDefs* Map = GetRegionDefs();
  TIntList Around;
  Map->GetRegionsInRange(Home, Around, 3, true, nullptr);
  std::vector<int32_t> Land;
  for (int32_t I = 0; I < Around.Count(); ++I)
    if (Map->IsLand(Around.GetInt(I))) Land.push_back(Around.GetInt(I));
  ASSERT_GT(Land.size(), 4u);
  std::mt19937 Rng(11);
  for (int32_t I = 0; I < 40; ++I) {
    const size_t N = Rng() % 4;
    const std::vector<aitest::TUnitSpec> Units(std::max<size_t>(N, 1), {N == 0 ? DefSupply : DefInfantry, -1, -1});
    TGroup* G = MakeUnitStack(*Bor, Land[Rng() % Land.size()], Units, {0, "_genName", "_genName", false, 3});
    if (Rng() % 3 == 0) AddAgenda(*G, static_cast<int32_t>(Rng() % 6), Rng() % 2 ? Bound : Bound + 1);
    if (Rng() % 7 == 0) G->Get(0)->FixType = 1;
  }
  auto Plain = [&](int32_t Center, int32_t Range, const std::bitset<256>& Kinds, int32_t Criteria) {
    TIntList In;
    Map->GetRegionsInRange(Center, In, Range, true, nullptr);
    if (!In.Contains(Center, false)) In.AddInt(Center);
    const bool KindFilter = Kinds.any() && !(Kinds.count() == 1 && Kinds.test(15));
    TGroup* Best = nullptr;
    int64_t BestW = -1;
    for (int32_t I = 0; I < In.Count(); ++I) {
      const int32_t R = In.GetInt(I);
      const TRegion* V = Bor->Regions.Find(R);
      if (!V || !Map->IsLand(R)) continue;
      for (TGroup* G : V->RegionGroups) {
        if (G->GetKind() != 0 || G->IsFixedOrStatic(true, 0) || G->Agendas.MaxPriority() > Bound) continue;
        if (KindFilter && !G->Agendas.HasKindIn(Kinds)) continue;
        const int64_t W = Criteria == gpcFlat ? 1 : G->GetPower();
        if (W > BestW || (W == BestW && G->UID > Best->UID)) Best = G, BestW = W;
      }
    }
    return Best && BestW > 0 ? Best->UID : -1;
  };
  int32_t Cases = 0, Found = 0;
  for (const int32_t Center : Land)
    for (int32_t Range = 0; Range <= 3; ++Range)
      for (const std::bitset<256>& Kinds : {std::bitset<256>(), AIKinds({15}), AIKinds({2, 4})})
        for (const int32_t Criteria : {gpcPower, gpcFlat}) {
          const int32_t Expected = Plain(Center, Range, Kinds, Criteria);
          ASSERT_EQ(Pick(Criteria, nullptr, Range, Kinds, nullptr, 0, Center), Expected)
              << "center " << Center << " range " << Range << " criteria " << Criteria;
          ++Cases;
          Found += Expected >= 0;
        }
  EXPECT_GT(Found, Cases / 2);
  EXPECT_LT(Found, Cases);
}

}  // namespace

namespace {

constexpr int32_t DefArmyHQ = 19;  // an army headquarters unit (family 11)

// The leader fit read the plain way, every reading of the reference taken again for each
// candidate through the group's own nation queries.
int64_t PlainLeaderFit(TGroup& Ref, TGroup& G, int64_t Weight) {
  if (!Ref.HasUnitsNationTag(G.GetUnitDefNationTags())) Weight /= 4;
  if (G.IsPlainStack() && G.HasFamily(11) && G.CountLeaderUnits(3, false) == 0 &&
      G.CountCombatUnits(true) + G.CountSupportUnits(true) >= 8 && Ref.CountLeaderUnits(3, false) > 0)
    Weight *= 4;
  if (G.HasForeignNationTag(Ref.GetUnitsNationTags()))
    Weight *= 4;
  else if (Ref.GetLeader() && !G.GetLeader())
    Weight = static_cast<int64_t>(std::nearbyint(Weight * 300 / 100.0));
  return Weight;
}

class LeaderFitTest : public GroupPickerTest {
protected:
  // Every pair of candidates, for references with and without leaders of either rank and of
  // either nation: the pick is the one the plain reading weighs higher (the higher UID on ties).
  void ExpectPairsPickedAsThePlainReading();
};

void LeaderFitTest::ExpectPairsPickedAsThePlainReading() {
  const std::vector<TGroup*> Stacks = {
      Stack({DefInfantry, DefInfantry, DefInfantry, DefInfantry}),
      Stack({DefArmeling, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry}),
      Stack({DefVrennhald, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry}),
      Stack({DefArdLine, DefArdLine, DefArdLine, DefArdLine, DefArdLine, DefArdLine}),
      Stack({DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefArdLine, DefArdLine, DefArdLine, DefArdLine}),
      Stack({DefArmeling, DefArdLine, DefArdLine, DefArdLine, DefArdLine, DefArdLine, DefArdLine}),
      Stack({DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry,
             DefBattery}),
      Stack({DefVrennhald, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry,
             DefInfantry}),
      Stack({DefBrigadier, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry,
             DefInfantry}),
      Stack({DefArmyHQ, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry, DefInfantry,
             DefInfantry}),
  };
  // Every candidate short of command, as the fit asks.
  for (TGroup* G : Stacks) {
    if (G->GetCmdPointsBalance() >= 0) G->ExtraCmdPoints = -G->GetCmdPointsBalance() - 1;
    ASSERT_LT(G->GetCmdPointsBalance() + G->ExtraCmdPoints, 0) << G->GetDebugInfo();
  }
  const std::vector<TGroup*> Refs = {Stack({DefArmeling}), Stack({DefVrennhald}), Stack({DefInfantry, DefInfantry}),
                                     Stack({DefArdLine}), Stack({DefBrigadier}), Stack({DefArmeling, DefVrennhald, DefArdLine})};
  int32_t Cases = 0, Differ = 0;
  for (TGroup* Ref : Refs)
    for (const int32_t Base : {gpcPower, gpcCombat, gpcSqrtPower})
      for (size_t A = 0; A < Stacks.size(); ++A)
        for (size_t B = A + 1; B < Stacks.size(); ++B) {
          TIntList Ex;  // every other group, those of an earlier call too
          for (const auto& G : Bor->Groups)
            if (G && G.get() != Stacks[A] && G.get() != Stacks[B]) Ex.AddInt(G->UID);
          const int32_t Plain = Pick(Base, nullptr, 0, {}, &Ex);  // the base weights alone
          ASSERT_GE(Plain, 0);
          // The base weight the criterion gives.
          auto BaseOf = [&](TGroup* G) {
            switch (Base) {
              case gpcPower: return static_cast<int64_t>(G->GetPower());
              case gpcCombat: return static_cast<int64_t>(100 * G->CountCombatUnits(true));
              default: return static_cast<int64_t>(std::nearbyint(std::sqrt(static_cast<double>(std::max(0, G->GetPower())))));
            }
          };
          const int64_t WA = PlainLeaderFit(*Ref, *Stacks[A], BaseOf(Stacks[A]));
          const int64_t WB = PlainLeaderFit(*Ref, *Stacks[B], BaseOf(Stacks[B]));
          TGroup* Win = WA != WB ? (WA > WB ? Stacks[A] : Stacks[B]) : (Stacks[A]->UID > Stacks[B]->UID ? Stacks[A] : Stacks[B]);
          const int32_t Expected = std::max(WA, WB) > 0 ? Win->UID : -1;
          ASSERT_EQ(Pick(Base | gpcLeaderFit, Ref, 0, {}, &Ex), Expected)
              << "reference " << Ref->GetDebugInfo() << " pair " << A << "," << B << " base " << Base << " weights " << WA
              << " " << WB;
          ++Cases;
          Differ += Expected != Plain;
        }
  EXPECT_GT(Cases, 100);
  EXPECT_GT(Differ, 0) << "the fit never changed a pick";
}

TEST_F(LeaderFitTest, PicksAsThePlainReadingForEveryPairAndReference) { ExpectPairsPickedAsThePlainReading(); }

// The same with nation tags that lie within one another or are empty, for the units' and the
// leaders' nations alike (a leader's definition of its model's nation): a tag is a field found
// anywhere within the other side's text, an empty field never counts, and a stack whose first
// shared nation is its own leaders' can still hold a foreign one after it.
TEST_F(LeaderFitTest, NationTagsWithinOneAnotherAndEmptyReadAsThePlainReading) {
  auto DefTag = [](int32_t Def) -> std::string& { return ListUnitDefs->Get(Def)->NationTag; };
  auto LeaderTag = [](int32_t Def) -> std::string& { return ListUnitDefs->Get(Def)->GetFirstModel()->NationTag; };
  std::vector<std::pair<std::string*, std::string>> Kept;
  for (const int32_t D : {DefInfantry, DefArdLine, DefBattery, DefArmeling, DefVrennhald, DefBrigadier})
    Kept.push_back({&DefTag(D), DefTag(D)});
  for (const int32_t D : {DefArmeling, DefVrennhald, DefBrigadier}) Kept.push_back({&LeaderTag(D), LeaderTag(D)});
  struct TTags {
    const char *Infantry, *Line, *Battery, *Armeling, *Vrennhald, *Brigadier;
  };
  for (const TTags& T : {TTags{"N", "NN", "", "NN", "N", ""}, TTags{"NN", "N", "N", "N", "NN", "NN"},
                         TTags{"", "NN", "NN", "N", "", "N"}, TTags{"AB", "B", "", "B", "AB", "A"},
                         TTags{"A", "B", "", "A", "B", "A"}}) {
    SCOPED_TRACE(std::string(T.Infantry) + "/" + T.Line + "/" + T.Battery + " leaders " + T.Armeling + "/" +
                 T.Vrennhald + "/" + T.Brigadier);
    DefTag(DefInfantry) = T.Infantry, DefTag(DefArdLine) = T.Line, DefTag(DefBattery) = T.Battery;
    for (const auto& [Def, Tag] : {std::pair{DefArmeling, T.Armeling}, std::pair{DefVrennhald, T.Vrennhald},
                                   std::pair{DefBrigadier, T.Brigadier}})
      DefTag(Def) = LeaderTag(Def) = Tag;
    ExpectPairsPickedAsThePlainReading();
    if (HasFatalFailure()) break;
  }
  for (const auto& [Tag, Was] : Kept) *Tag = Was;
}

}  // namespace
