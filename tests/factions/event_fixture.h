// A world for the messages: the receiving faction (with a fort in region 5 and a harbour in
// region 6), another faction, two factions of small UIDs for the numbers that name a faction,
// four merchandises, and arguments with a distinct value for every field a factory fills.
#pragma once

#include <memory>
#include <string>

#include "world_fixture.h"

#include "database/UMerchandise.h"
#include "factions/UGameEvent.h"

namespace factiontest {

// The arguments of the factories: each field its own value.
namespace ev {
inline const std::string Name = "Alpha", Name2 = "Bravo", Name3 = "Charlie", Text = "Delta", Arg4 = "Echo";
constexpr int32_t Region = 5, V1 = 11, V2 = 2, V3 = 3, V4 = 44, Actor = 66, Turn = 9;
}  // namespace ev

class TEventTest : public TWorldTest {
protected:
  void SetUp() override {
    TWorldTest::SetUp();
    TStrucDefStruc H;
    H.UID = 3;
    H.Kind = skHarbor;
    H.Name = "Harbour";
    StrucDefs->Add(std::make_unique<TStrucDef>(H));
    Receiver = AddFaction(0);
    Other = AddFaction(1);
    // Value2 and Value3 name these two in the messages that name a faction by a number.
    for (int32_t UID : {ev::V2, ev::V3}) {
      World->Factions->Add(TFaction::CreateByUID(World->Factions.get(), UID));
      World->Factions->Last()->Name = "Duchy " + std::to_string(UID);
    }
    AddStructure(Receiver, 5, 1, "Fort Hope");
    AddStructure(Receiver, 6, 3, "Low Quay");
    Merchs = std::make_unique<TMerchandises>(P("nomerchandises"));
    for (const char* N : {"Grain", "Cloth", "Silk", "Iron"}) {
      auto M = std::make_unique<TMerchandise>();
      M->UID = Merchs->Count();
      M->Name = N;
      Merchs->Add(std::move(M));
    }
    World->WorldMerchandises = Merchs.get();
    List = std::make_unique<TGameEvents>(Receiver->UID);
    OldMorale = rulNationalMorale;
    ClearLog();
  }
  void TearDown() override {
    rulNationalMorale = OldMorale;
    World->WorldMerchandises = nullptr;
    Merchs.reset();
    List.reset();
    TWorldTest::TearDown();
  }

  // A message to the receiving faction with every field set apart.
  TGameEvent Message(int32_t SubType) const {
    TGameEvent E;
    E.SubType = SubType;
    E.FactionUID = Receiver->UID;
    E.RegionUID = ev::Region;
    E.OtherFactionUID = Other->UID;
    E.Value1 = ev::V1;
    E.Value2 = ev::V2;
    E.Value3 = ev::V3;
    E.Value4 = ev::V4;
    E.Name() = ev::Name;
    E.Name2() = ev::Name2;
    E.Name3() = ev::Name3;
    E.Text() = ev::Text;
    E.Arg(4) = ev::Arg4;
    return E;
  }
  TGameEvent* Only() const {
    EXPECT_EQ(List->Count(), 1);
    return List->Count() > 0 ? List->Get(0) : nullptr;
  }

  TFaction* Receiver = nullptr;
  TFaction* Other = nullptr;
  std::unique_ptr<TMerchandises> Merchs;
  std::unique_ptr<TGameEvents> List;
  int32_t OldMorale = 1;
};

}  // namespace factiontest
