// The border-force offer: a sender gets it once the unfixed land units on its side of the
// border with the recipient need 24 command points; fixed units and ships do not count.
#include <memory>
#include <string>

#include "database/UDiplomacyDef.h"
#include "database/UModel.h"
#include "database/URegionDefs.h"
#include "database/UUnitDef.h"
#include "factions/UDiplomacy.h"
#include "regions/URegionCommon.h"
#include "tests/scripting/script_fixture.h"
#include "tests/support/DefBuilders.h"

namespace {

using scripttest::TScriptTest;

class DiploOfferBorder : public TScriptTest {};

TEST_F(DiploOfferBorder, TwentyFourCommandPointsOnTheBorder) {
  TGameSim& G = SampleGame();
  rulDiplomacyMode = 2;
  // The sample's nations share no border: the sender is given a national region beside the
  // recipient's, and holds it.
  TFaction* S = G.Factions->Get(0);
  TFaction* R = G.Factions->Get(1);
  ASSERT_GT(R->GetNationalRgns().Count(), 0);
  const int32_t Theirs = R->GetNationalRgns().GetInt(0);
  ASSERT_EQ(G.RegionCmns->Fetch(Theirs)->Owner, R);
  const TRegionDefs& Map = *GetRegionDefs();
  int32_t Border = -1;
  for (const auto& L : Map.Get(Theirs)->Links)
    if (Border < 0 && L->RegionUID != Theirs && Map.IsLand(L->RegionUID) && !R->IsNationalRegion(L->RegionUID))
      Border = L->RegionUID;
  ASSERT_GE(Border, 0);
  S->NationalRegions.AddInt(Border);
  S->CalcNationalRgns();
  ASSERT_TRUE(S->IsNationalRegion(Border));

  // Every other definition costs nothing: the count is what the test's own stacks bring.
  for (int32_t I = 0; I < ListUnitDefs->Count(); ++I) ListUnitDefs->Get(I)->CmdCost = 0;
  TModel* Foot = qortest::AddModel("Border Foot", 0, 10, 50);
  TModel* Ship = qortest::AddModel("Border Sloop", 2, 3, 50);
  qortest::AddDef("Border Battalion", {{Foot->UID, 1}});
  TUnitDef* Land = ListUnitDefs->Get(ListUnitDefs->Count() - 1);
  qortest::AddDef("Border Flotilla", {{Ship->UID, 1}});
  TUnitDef* Naval = ListUnitDefs->Get(ListUnitDefs->Count() - 1);
  Naval->CmdCost = 50;
  TGroup* Stack = S->CreateGroup(S->Regions.Fetch(Border, true), uidNew, "Border watch", -1, 0, false, 0, 1);
  ASSERT_TRUE(Stack);
  auto Raise = [&](TUnitDef* D) {
    TUnit* U = Stack->CreateUnit(D->UID, uidNew, D->Name, updNone);
    EXPECT_TRUE(U && U->FillFromUnitDef(-1, 100, 100, 0));
    return U;
  };
  Raise(Land);
  TUnit* Fixed = Raise(Land);
  Fixed->FixType = 1;
  TGroup* Fleet = S->CreateGroup(S->Regions.Fetch(Border, true), uidNew, "Border fleet", -1, 0, false, 0, 1);
  ASSERT_TRUE(Fleet);
  TUnit* Sloop = Fleet->CreateUnit(Naval->UID, uidNew, "Sloop", updNone);
  ASSERT_TRUE(Sloop && Sloop->FillFromUnitDef(-1, 100, 100, 0));
  Stack->Update(updMove);
  Fleet->Update(updMove);
  G.RegionCmns->Update(Border, 16);  // the region lists the two stacks
  G.RegionCmns->Fetch(Border)->Owner = S;

  auto* D = new TDiplomacyDef();
  D->UID = 100 + G.DiplomacyDefs->Count();
  D->Name = "Border force";
  D->Kind = 3;
  D->Family = 2;
  G.DiplomacyDefs->Add(D);
  auto Items = [&] {
    TDiploItemList L;
    S->GetDiploItemList(R, 0, false, &L);
    int32_t N = 0;
    for (const auto& I : L) N += I->DefUID == D->UID;
    return N;
  };
  // The fixed unit counts nothing at any cost; so does the fleet.
  for (const auto& [Cost, Expected] : {std::pair{23, 0}, std::pair{24, 1}}) {
    SCOPED_TRACE(Cost);
    Land->CmdCost = Cost;
    EXPECT_EQ(Items(), Expected);
  }
}

}  // namespace
