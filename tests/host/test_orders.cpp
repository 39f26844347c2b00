// The merge of the orders files on the sample module's game: what an orders file may decide,
// what it may not, and the files that are refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "core/ULocalize.h"
#include "core/UQorZip.h"
#include "core/USettings.h"
#include "core/ZuProcUtils.h"
#include "database/UStrucDef.h"
#include "factions/UPlayerPassword.h"
#include "host/UHostOrders.h"
#include "platform/UZipArchive.h"
#include "tests/host/orders_fixture.h"

namespace orderstest {
namespace {

constexpr int32_t sdDepot = 3;

// The text with its line N (counting the first as 0) replaced.
std::string WithLine(const std::string& Text, int32_t N, const std::string& Line) {
  TStringList L;
  L.SetText(Text);
  L.SetStrings(N, Line);
  return L.Text();
}

// A depot asked for in the faction's view of the region, as the economy window adds one.
void RequestDepot(TFaction& F, int32_t Region, const std::string& Name) {
  TRegion* V = F.Regions.Fetch(Region, true);
  TStructureStruc R;
  UStructures::MakeStructureStruc(sdDepot, F.UID, R);
  R.Name = Name;
  auto S = std::make_unique<TStructure>(V->RegionStructures.get(), R, true);
  V->RegionStructures->AddStruc(S, false);
}

using OrdersTest = TOrdersTest;

TEST_F(OrdersTest, WithoutOrdersFilesEveryFactionKeepsItsHoldings) {
  std::vector<std::vector<std::string>> Before;
  std::vector<int32_t> Strucs;
  for (const auto& F : *G().Factions) {
    Before.push_back(Holdings(*F));
    Strucs.push_back(Structures(*F));
  }
  ASSERT_TRUE(Merge()) << AllLog();
  for (int32_t I = 0; I < G().Factions->Count(); ++I) {
    EXPECT_EQ(Holdings(*G().Factions->Get(I)), Before[static_cast<size_t>(I)]);
    EXPECT_EQ(Structures(*G().Factions->Get(I)), Strucs[static_cast<size_t>(I)]);
  }
  EXPECT_EQ(HostLogCount("No orders file, its own record stands in:"), 4) << HostLogText();
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// Files that give no orders: each is logged, and its faction plays its own record.
TEST_F(OrdersTest, OutdatedShortAndForeignFilesChangeNothing) {
  TFaction& Ard = *Fac("ARD");
  TFaction& Bor = *Fac("BOR");
  TFaction& Cal = *Fac("CAL");
  TFaction& Drv = *Fac("DRV");
  auto DropStacks = [](TFaction& C) { C.Groups.Clear(); };
  // Of the previous turn (line 16 holds the turn it was written in).
  qortest::WriteBytes(OrdersPath(Bor), WithLine(OrdersText(Bor, DropStacks), 16, "0"));
  // Fewer than 17 lines.
  qortest::WriteBytes(OrdersPath(Cal), "{Faction}\r\n" + std::to_string(Cal.UID) + "\r\n{/Faction}\r\n");
  // Ardenia's record under the Drevnian file name.
  qortest::WriteBytes(OrdersPath(Drv), OrdersText(Ard, DropStacks));
  std::vector<std::vector<std::string>> Before;
  for (const auto& F : *G().Factions) Before.push_back(Holdings(*F));
  ASSERT_TRUE(Merge()) << AllLog();
  for (int32_t I = 0; I < G().Factions->Count(); ++I) EXPECT_EQ(Holdings(*G().Factions->Get(I)), Before[static_cast<size_t>(I)]);
  const std::string L = HostLogText();
  EXPECT_NE(L.find("Borvian Empire Orders file of another turn, its own record stands in:"), std::string::npos) << L;
  EXPECT_NE(L.find("Orders file without orders (too few lines), its own record stands in:"), std::string::npos) << L;
  EXPECT_NE(L.find("Orders file refused: the record is of another faction (UID " + std::to_string(Ard.UID) + ")"),
            std::string::npos)
      << L;
  EXPECT_NE(L.find("No orders file, its own record stands in:"), std::string::npos);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// A player splits a stack and sends the new one to a neighbouring region; another merges two
// stacks and asks for structures.
TEST_F(OrdersTest, SplitMergeAndStructureRequests) {
  TFaction& Bor = *Fac("BOR");
  TGroup* Guard = GroupNamed(Bor, "Imperial Guard");
  ASSERT_NE(Guard, nullptr);
  const int32_t Home = Guard->StartSubSpace;
  const int32_t Next = LandNeighbour(Home);
  ASSERT_GE(Next, 0);
  const int32_t SplitUnit = Guard->Get(Guard->Count() - 1)->UID;
  const int32_t BorStacks = Bor.Groups.Count(), BorElements = Elements(Bor);
  WriteOrders(Bor, [&](TFaction& C) {
    TGroup* From = C.GetGroupByUID(Guard->UID, true);
    TGroup* To = C.CreateGroup(C.Regions.Fetch(Home, true), uidNew, "Vanguard", 0, 0, false, 0, 1);
    ASSERT_TRUE(To->AddUnit(From->GetUnitByUID(SplitUnit, true), updNone));
    To->Path.AddInt(Home);
    To->Path.AddInt(Next);
    To->EndSubSpace = Next;
    // A depot where Borvia has one (its own left out of the view, as if it were gone).
    for (const auto& V : C.Regions) {
      TStructure* Old = V->RegionStructures->GetDepot();
      if (!Old) continue;
      V->RegionStructures->Extract(Old);
      RequestDepot(C, V->UID, "Second Depot");
      break;
    }
  });

  // Calmaria merges a second stack of its home into the first and asks for a depot there and
  // one at sea; Borvia for a depot where it has one.
  TFaction& Cal = *Fac("CAL");
  TGroup* Legion = GroupNamed(Cal, "Home Legion");
  ASSERT_NE(Legion, nullptr);
  const int32_t CalHome = Legion->StartSubSpace;
  TGroup* Reserve = Cal.CreateGroup(Cal.Regions.Fetch(CalHome, true), uidNew, "Reserve", 0, 0, false, 0, 1);
  ASSERT_TRUE(Reserve->AddUnit(Legion->Get(Legion->Count() - 1), updMove));
  const int32_t ReserveUID = Reserve->UID, Moved = Reserve->Get(0)->UID;
  const int32_t Sea = GroupNamed(Cal, "CAL Squadron")->StartSubSpace;
  TAssetVector DepotCost;
  Cal.GetStrucBuildCost(sdDepot, DepotCost);
  for (size_t A = 0; A < DepotCost.Items.size(); ++A) Cal.ChangeAssetStock(static_cast<int32_t>(A), DepotCost[A] * 3);
  for (int32_t R : {CalHome, Sea}) {
    Cal.Regions.Fetch(R, true)->Control = 100;
    G().RegionCmns->Update(R, 16);
  }
  const int32_t CalStructures = Structures(Cal), CalElements = Elements(Cal);
  const int32_t MoneyBefore = Cal.GetMoney();
  WriteOrders(Cal, [&](TFaction& C) {
    TGroup* R = C.GetGroupByUID(ReserveUID, true);
    TGroup* L = C.GetGroupByUID(Legion->UID, true);
    ASSERT_TRUE(L->AddUnit(R->Get(0), updNone));
    TGroup* Empty = R;
    C.KillGroup(Empty, false);
    RequestDepot(C, CalHome, "First Depot");
    RequestDepot(C, Sea, "Sea Depot");
  });
  // The same depot asked for twice (only a forged file holds that: the view refuses it).
  {
    TStringList T;
    T.SetText(qortest::ReadBytes(OrdersPath(Cal)));
    int32_t At = 0;
    while (At < T.Count() && T[At].find("First Depot") == std::string::npos) ++At;
    int32_t From = At, To = At;
    while (From > 0 && Trim(T[From]) != "{Structure}") --From;
    while (To < T.Count() - 1 && Trim(T[To]) != "{/Structure}") ++To;
    ASSERT_LT(At, T.Count());
    std::vector<std::string> Block;
    for (int32_t I = From; I <= To; ++I) Block.push_back(T[I]);
    for (size_t I = 0; I < Block.size(); ++I) T.Insert(To + 1 + static_cast<int32_t>(I), Block[I]);
    qortest::WriteBytes(OrdersPath(Cal), T.Text());
  }

  ASSERT_TRUE(Merge()) << AllLog();
  const std::string L = HostLogText();
  // The split: a new stack with the unit, on its way to the neighbour.
  EXPECT_NE(L.find("Group created in region: " + std::to_string(Home)), std::string::npos) << L;
  EXPECT_EQ(Bor.Groups.Count(), BorStacks + 1);
  TGroup* Vanguard = GroupNamed(Bor, "Vanguard");
  ASSERT_NE(Vanguard, nullptr);
  ASSERT_EQ(Vanguard->Count(), 1);
  EXPECT_EQ(Vanguard->Get(0)->UID, SplitUnit);
  EXPECT_EQ(Vanguard->Path.Count(), 2);
  EXPECT_EQ(Vanguard->EndSubSpace, Next);
  EXPECT_EQ(Elements(Bor), BorElements);
  // The merge: the reserve is gone, its unit stands in the legion.
  EXPECT_NE(L.find("GameSim Group removed in region:"), std::string::npos) << L;
  EXPECT_EQ(Cal.GetGroupByUID(ReserveUID, true), nullptr);
  EXPECT_NE(Legion->GetUnitByUID(Moved, true), nullptr);
  EXPECT_EQ(Elements(Cal), CalElements);
  // One depot built and paid, the second refused, the one at sea refused and not paid.
  EXPECT_EQ(HostLogCount("Building new structure:"), 1) << L;
  // The second of the same depot is refused as the view is read; a depot where the faction has
  // one, by the merge.
  EXPECT_TRUE(LogHas("don't accepts duplicates")) << AllLog();
  EXPECT_EQ(HostLogCount("strStrucAlreadyHere"), 1) << L;
  EXPECT_EQ(HostLogCount("strPhysicalNoStrucAtSea"), 1) << L;
  EXPECT_EQ(Structures(Cal), CalStructures + 1);
  const TStructure* Depot = Cal.Regions.Fetch(CalHome, false)->RegionStructures->GetDepot();
  ASSERT_NE(Depot, nullptr);
  EXPECT_EQ(Depot->Name, "First Depot");
  // The faction hears of the start (subtype 5) with the kind of structure and its region.
  int32_t Started = 0;
  for (const auto& E : Cal.Events)
    if (E->SubType == 5) {
      ++Started;
      EXPECT_EQ(E->Name(), "Supply Depot");  // the definition's name, as the host log gives it
      EXPECT_EQ(E->RegionUID, CalHome);
    }
  EXPECT_EQ(Started, 1);
  EXPECT_FALSE(Depot->IsCompleted());
  EXPECT_EQ(Cal.GetMoney(), MoneyBefore - DepotCost[astMoney]);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// Units that cannot go where their orders put them drop out; a combination of one element
// is none.
TEST_F(OrdersTest, UnitsThatDoNotFitDropOut) {
  TFaction& Cal = *Fac("CAL");
  TGroup* Legion = GroupNamed(Cal, "Home Legion");
  TGroup* Reserve = Cal.CreateGroup(Cal.Regions.Fetch(Legion->StartSubSpace, true), uidNew, "Reserve", 0, 0, false, 0, 1);
  ASSERT_TRUE(Reserve->AddUnit(Legion->Get(Legion->Count() - 1), updMove));
  const int32_t Moved = Reserve->Get(0)->UID, Lost = Reserve->Get(0)->Count();
  Legion->Capacity = Legion->Count();
  // A unit of one element that claims a combination of two.
  TUnit* Single = nullptr;
  for (const auto& Grp : Cal.Groups)
    for (const auto& U : *Grp)
      if (U->Count() == 1 && !Single) Single = U.get();
  ASSERT_NE(Single, nullptr);
  Single->FormationLevel = 2;
  const int32_t Elems = Elements(Cal);
  WriteOrders(Cal, [&](TFaction& C) {
    TGroup* L = C.GetGroupByUID(Legion->UID, true);
    L->Capacity = -1;  // the player's program does not decide the capacity
    ASSERT_TRUE(L->AddUnit(C.GetUnitByUID(Moved, true), updNone));
  });
  ASSERT_TRUE(Merge()) << AllLog();
  EXPECT_NE(HostLogText().find("can't be attached to group, source group is full"), std::string::npos) << HostLogText();
  EXPECT_EQ(Cal.GetUnitByUID(Moved, true), nullptr);
  EXPECT_EQ(Elements(Cal), Elems - Lost);
  EXPECT_EQ(Single->FormationLevel, 0);
}

// A unit the player split off an existing one takes the elements he moved, as the world holds
// them.
TEST_F(OrdersTest, ANewUnitSplitOffTakesItsElementsFromTheWorld) {
  TFaction& Ard = *Fac("ARD");
  TGroup* First = GroupNamed(Ard, "First Army");
  TUnit* Source = nullptr;
  for (const auto& U : *First)
    if (!Source && U->Count() >= 2) Source = U.get();
  ASSERT_NE(Source, nullptr);
  const int32_t Moved = Source->Get(Source->Count() - 1)->UID, Count = Source->Count();
  const std::vector<std::string> Before = Holdings(Ard);
  const int32_t Units = First->Count();
  WriteOrders(Ard, [&](TFaction& C) {
    TGroup* F1 = C.GetGroupByUID(First->UID, true);
    TUnit* S = F1->GetUnitByUID(Source->UID, true);
    TUnit* N = F1->CreateUnit(S->UnitType, uidNew, "Split Company", updNone);
    ASSERT_NE(N, nullptr);
    while (N->Count() > 0) N->Delete(0);
    ASSERT_TRUE(N->AddSubUnit(S->GetByUID(Moved, true)));
    N->Get(0)->Hits = 999;
  });
  ASSERT_TRUE(Merge()) << AllLog();
  ASSERT_EQ(First->Count(), Units + 1);
  EXPECT_EQ(Source->Count(), Count - 1);
  TUnit* Split = nullptr;
  for (const auto& U : *First)
    if (U->GetBaseName() == "Split Company") Split = U.get();
  ASSERT_NE(Split, nullptr);
  ASSERT_EQ(Split->Count(), 1);
  EXPECT_EQ(Split->Get(0)->UID, Moved);
  // The element as the world held it, in another unit.
  std::vector<std::string> After;
  for (const std::string& H : Holdings(Ard)) After.push_back(H.substr(H.find(':', H.find(':') + 1)));
  std::vector<std::string> Was;
  for (const std::string& H : Before) Was.push_back(H.substr(H.find(':', H.find(':') + 1)));
  std::sort(After.begin(), After.end());
  std::sort(Was.begin(), Was.end());
  EXPECT_EQ(After, Was);
}

// A forged file: more and stronger elements, a new unit of fifty, elements of another faction,
// teleporting paths, hostile names, out-of-range taxes, requests and AI level.
TEST_F(OrdersTest, OnlyDecisionsAreTakenFromAForgedFile) {
  TFaction& Ard = *Fac("ARD");
  TFaction& Bor = *Fac("BOR");
  TGroup* First = GroupNamed(Ard, "First Army");
  TGroup* Second = GroupNamed(Ard, "Second Army");
  ASSERT_TRUE(First && Second);
  const std::vector<std::string> Before = Holdings(Ard);
  const int32_t Elems = Elements(Ard), BorElems = Elements(Bor);
  const int32_t BorElement = Bor.Groups.Get(0)->Get(0)->Get(0)->UID;
  const int32_t Far = First->StartSubSpace == 40 ? 41 : 40;
  int32_t Unlinked = -1;
  for (int32_t I = 0; I < RegionDefs->Count() && Unlinked < 0; ++I)
    if (I != Second->StartSubSpace && !RegionDefs->Get(Second->StartSubSpace)->Links.FindByUID(I)) Unlinked = I;
  const int32_t PopTax = Ard.GetPopTax();
  const std::string Hostile = std::string("Evil|Name&With\xC2\xA4\r\nBreaks") + std::string(200, 'x');
  WriteOrders(Ard, [&](TFaction& C) {
    TGroup* F1 = C.GetGroupByUID(First->UID, true);
    TUnit* U = F1->Get(0);
    for (const auto& E : *U) {
      E->Hits = 999;
      E->Experience = 999;
      E->Cohesion = 999;
    }
    U->CreateSubUnits(U->Get(0)->ModelUID, 3, 100, 100, "Extra");
    // An element of another faction, by UID.
    U->Get(U->Count() - 1)->UID = BorElement;
    TUnit* Big = F1->CreateUnit(U->UnitType, uidNew, "Fifty", updNone);
    ASSERT_NE(Big, nullptr);
    Big->CreateSubUnits(U->Get(0)->ModelUID, 50, 100, 100, "Horde");
    F1->Path.AddInt(Far);
    F1->Path.AddInt(LandNeighbour(Far));
    F1->SetPlayerName(Hostile);
    TGroup* S2 = C.GetGroupByUID(Second->UID, true);
    S2->Path.AddInt(Second->StartSubSpace);
    S2->Path.AddInt(Unlinked);
    C.TaxRates.SetValue(0, 999, false, false);
    C.TaxRates.SetValue(1, 5, false, false);
    C.ActorRequests.Add(987654, "3");
    C.AILevel = 99;
  });
  ASSERT_TRUE(Merge()) << AllLog();
  EXPECT_EQ(Holdings(Ard), Before);
  EXPECT_EQ(Elements(Ard), Elems);
  EXPECT_EQ(Elements(Bor), BorElems);
  EXPECT_NE(HostLogText().find("is not an element of the faction this turn, dropped"), std::string::npos);
  EXPECT_FALSE(First->IsMoving());
  EXPECT_FALSE(Second->IsMoving());
  EXPECT_EQ(First->GetName().find_first_of("|&\r\n"), std::string::npos);
  EXPECT_EQ(First->GetName().find("\xC2\xA4"), std::string::npos);
  EXPECT_LE(First->GetName().size(), MaxOrdersNameLength);
  EXPECT_EQ(First->GetName().rfind("EvilNameWith", 0), 0u) << First->GetName();
  EXPECT_EQ(Ard.GetPopTax(), PopTax);
  EXPECT_EQ(Ard.GetCorpTax(), 5);
  EXPECT_FALSE(Ard.ActorRequests.ContainsKey(987654));
  EXPECT_EQ(Ard.AILevel, 0);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// Files that cannot be read or trusted: refused with the reason, the faction's own record
// standing in.
TEST_F(OrdersTest, UnreadableAndUntrustedFilesAreRefused) {
  TFaction& Bor = *Fac("BOR");
  TFaction& Cal = *Fac("CAL");
  TFaction& Drv = *Fac("DRV");
  auto DropStacks = [](TFaction& C) { C.Groups.Clear(); };
  // An archive of two members.
  const fs::path A = Dir / "a.tmp", B = Dir / "b.tmp";
  qortest::WriteBytes(A, OrdersText(Bor, DropStacks));
  qortest::WriteBytes(B, OrdersText(Bor, DropStacks));
  std::string Why;
  ASSERT_EQ(Plat::ZipAddFiles(OrdersPath(Bor).string(), {{A.string(), "a.tmp"}, {B.string(), "b.tmp"}}, ZipPassword, nullptr, Why),
            2)
      << Why;
  // A line of a gigabyte (a sparse file).
  {
    const int Fd = ::open(OrdersPath(Cal).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::ftruncate(Fd, off_t{1} << 30), 0);
    ::close(Fd);
  }
  // Orders without the faction's password.
  Drv.TextLine[tlPassword] = HashPassword("secret-of-drevnia");
  WriteOrders(Drv, [](TFaction& C) {
    C.Groups.Clear();
    C.TextLine[tlPassword] = HashPassword("guess");
  });
  std::vector<std::vector<std::string>> Before;
  for (const auto& F : *G().Factions) Before.push_back(Holdings(*F));
  ASSERT_TRUE(Merge()) << AllLog();
  for (int32_t I = 0; I < G().Factions->Count(); ++I) EXPECT_EQ(Holdings(*G().Factions->Get(I)), Before[static_cast<size_t>(I)]);
  const std::string L = HostLogText();
  EXPECT_EQ(HostLogCount("Orders file refused:"), 3) << L;
  EXPECT_NE(L.find("the player password does not match"), std::string::npos) << L;
  EXPECT_EQ(L.find("secret-of-drevnia"), std::string::npos);
  EXPECT_EQ((L + AllLog()).find("guess"), std::string::npos);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

TEST_F(OrdersTest, NamesAreCleanedAndCut) {
  EXPECT_EQ(CleanOrdersName("  A|B&C\xC2\xA4" "D\r\nE\x01 "), "ABCDE");
  EXPECT_EQ(CleanOrdersName(std::string(100, 'y')).size(), MaxOrdersNameLength);
  // Never inside a character of several bytes.
  std::string Accents;
  for (int32_t I = 0; I < 40; ++I) Accents += "\xC3\xA9";
  const std::string Cut = CleanOrdersName(Accents);
  EXPECT_EQ(Cut.size(), MaxOrdersNameLength);
  EXPECT_EQ(Cut.size() % 2, 0u);
}

}  // namespace
}  // namespace orderstest
