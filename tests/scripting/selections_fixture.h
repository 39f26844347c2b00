// Fixture of the script selections on the sample game: the engine of the sample game, event
// actions run and counted, a city added or levelled, the elements and the largest stack of a
// faction.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "regions/URegion.h"
#include "regions/URegionCommon.h"
#include "regions/UStructures.h"
#include "tests/scripting/script_fixture.h"

namespace scripttest {

inline constexpr int32_t sdHarbour = 0, sdCity = 2;

class Selections : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    G = &SampleGame();
    E = &EngineOf(*G);
  }
  TFaction* Faction(const std::string& Tag) { return E->FindFactionByTag(Tag); }
  // The lines as the actions of an event that may always occur; the run's error count.
  int32_t Act(const std::vector<std::string>& Lines) {
    std::vector<std::string> All = {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions"};
    All.insert(All.end(), Lines.begin(), Lines.end());
    All.push_back("EndEvent");
    return Run(*E, All);
  }
  // A structure of the definition and level for the faction in the region, the region commons
  // computed anew.
  void AddStructure(TFaction& F, int32_t Region, int32_t Def, int32_t Level) {
    TRegion* View = F.Regions.Fetch(Region, true);
    TStructureStruc R;
    UStructures::MakeStructureStruc(Def, F.UID, R);
    R.Level = Level;
    auto S = std::make_unique<TStructure>(View->RegionStructures.get(), R, false);
    ASSERT_TRUE(View->RegionStructures->AddStruc(S, true));
    G->CalcRegionCommons(16);
  }
  void AddCity(TFaction& F, int32_t Region, int32_t Level) { AddStructure(F, Region, sdCity, Level); }
  void SetCityLevel(int32_t Region, int32_t Level) {
    TStructure* City = G->RegionCmns->GetCity(Region);
    ASSERT_NE(City, nullptr);
    City->Level = Level;
  }
  static std::vector<TSubUnit*> ElementsOf(TFaction& F) {
    std::vector<TSubUnit*> R;
    for (int32_t I = 0; I < F.Groups.Count(); ++I)
      for (const auto& U : *F.Groups.Get(I))
        for (const auto& X : *U) R.push_back(X.get());
    return R;
  }
  int32_t ElementCount(TFaction& F) { return static_cast<int32_t>(ElementsOf(F).size()); }
  TGroup* LargestGroup(TFaction& F) {
    TGroup* Best = nullptr;
    for (int32_t I = 0; I < F.Groups.Count(); ++I)
      if (!Best || F.Groups.Get(I)->GetSubUnitCount() > Best->GetSubUnitCount()) Best = F.Groups.Get(I);
    return Best;
  }
  TGameSim* G = nullptr;
  TScriptEngine* E = nullptr;
};

}  // namespace scripttest
