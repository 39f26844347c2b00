// Fixture of the element, leader and command rules: the forces world with factions whose
// modifiers, theater slots, morale and GHQ look-up answer what a test gives them, ability
// definitions built in code, a faction definition with GHQ entries, and on request a map of
// regions in a row with areas.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/USettings.h"
#include "database/UAbiDef.h"
#include "database/UArea.h"
#include "database/UFactionDef.h"
#include "database/UMap.h"
#include "database/URegionDefs.h"
#include "tests/forces/forces_fixture.h"

namespace forcestest {

// A faction whose modifier table, theater slots and morale are the test's.
class TRuleFaction : public TFaction {
public:
  // Modifier index -> value, for every family: written into the faction's modifier matrix.
  struct TModifiers {
    TFaction& Owner;
    TModifiers& operator=(const std::map<int32_t, int32_t>& Values) {
      clear();
      for (const auto& [Kind, Value] : Values) Owner.FacMods.FillKind(Kind, Value);
      return *this;
    }
    void clear() { Owner.FacMods.Clear(); }
    struct TKind {
      TFaction& Owner;
      int32_t Kind;
      void operator=(int32_t Value) { Owner.FacMods.FillKind(Kind, Value); }
    };
    TKind operator[](int32_t Kind) { return {Owner, Kind}; }
  } Modifiers{*this};
  std::map<int32_t, int32_t> Slots;      // theater slot -> value, for every theater
  int32_t Morale = 100;
  TGroup* NearestGHQ = nullptr;
  int32_t GetCICAbiMod(int32_t, int32_t Index) const override {
    auto It = Slots.find(Index);
    return It == Slots.end() ? 0 : It->second;
  }
  int32_t GetMoraleEfficiency() const override { return Morale; }
  TGroup* GetNearestHQGroup(int32_t, const std::string&, bool) const override { return NearestGHQ; }
};

class TRulesTest : public TForcesTest {
protected:
  void SetUp() override {
    TForcesTest::SetUp();
    USettings::ResetSettings();
    World->Factions->Clear();
    North = AddRuleFaction(7, "North");
    South = AddRuleFaction(8, "South");
    Faction = North;
    Foreign = South;
    ModuleData().SetAbiDefs(std::make_unique<TAbiDefs>());
    ModuleData().SetFactionDefs(std::make_unique<TFactionDefs>());
    TFactionDefStruc D;
    D.UID = 7;
    D.Name = "North";
    D.FactionTag = "NOR";
    D.CoopTag = "NOR|";
    D.GHQInfos = "NOR|First Army|x|12|NOR|Second Army|x|3|";
    FactionDefs->Add(std::make_unique<TFactionDef>(D));
  }
  void TearDown() override {
    World.reset();
    ModuleData().SetAreas(nullptr);
    ModuleData().SetRegionDefs(nullptr);
    ModuleData().SetFactionDefs(nullptr);
    ModuleData().SetAbiDefs(nullptr);
    USettings::ResetSettings();
    TForcesTest::TearDown();
  }

  TRuleFaction* AddRuleFaction(int32_t UID, const std::string& Name) {
    auto F = std::make_unique<TRuleFaction>();
    F->UID = UID;
    F->Name = Name;
    TRuleFaction* R = F.get();
    World->Factions->Add(std::move(F));
    return R;
  }

  // An ability definition of that kind and scope with the given parameters.
  static TAbiDef* AddAbility(int32_t Kind, int32_t Scope,
                             std::initializer_list<std::pair<int32_t, int32_t>> Params,
                             int32_t Family = 0) {
    auto D = std::make_unique<TAbiDef>();
    D->UID = AbiDefs->Count();
    D->Kind = Kind;
    D->Appliance = Scope;
    D->Family = Family;
    D->Name = "Ability " + std::to_string(D->UID);
    for (const auto& [I, V] : Params) D->Params[static_cast<size_t>(I)] = V;
    TAbiDef* R = D.get();
    AbiDefs->Add(std::move(D));
    return R;
  }
  // Gives the model the ability at that level (experience step Step, 0: none).
  static void Give(TModel* M, TAbiDef* D, int32_t Level, int32_t Step = 0) {
    auto A = std::make_unique<TAbiModel>();
    A->UID = D->UID;
    A->Definition = D;
    A->Level = Level;
    A->ProgRate = Step;
    M->Abilities.Add(std::move(A));
  }

  // A leader model of that rank, seniority and ratings.
  static TModel* AddLeaderModel(const std::string& Name, int32_t Rank, int32_t Seniority,
                                int32_t Strategic, bool Land = true, bool Naval = false) {
    TModel* M = AddModel(Name, Land ? 0 : 2, 1, 10);
    M->Family = 0;
    M->LeaderRank = Rank;
    M->Seniority = Seniority;
    M->Strategic = Strategic;
    M->LandLeader = Land;
    M->NavalLeader = Naval;
    return M;
  }
  // A unit definition of one element of that model.
  static int32_t AddSingleDef(const std::string& Name, int32_t Model, int32_t CmdCost = 1,
                              const std::string& Nation = "") {
    AddDef(Name, {{Model, 1}});
    TUnitDef* D = ListUnitDefs->Get(ListUnitDefs->Count() - 1);
    D->CmdCost = CmdCost;
    D->NationTag = Nation;
    return D->UID;
  }

  // Regions 0 .. N-1 in a row, each linked to the next; areas: area 0 the regions 0 .. 5
  // (a grand area), area 1 the rest.
  static void MakeMap(int32_t N) {
    auto Map = std::make_unique<TRegionDefs>();
    for (int32_t I = 0; I < N; ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = I;
      R->Name = "R" + std::to_string(I);
      R->GrandArea = I <= 5 ? 0 : 1;
      Map->Add(std::move(R));
    }
    for (int32_t I = 0; I + 1 < N; ++I) {
      Map->Get(I)->Links.AddLink(I + 1);
      Map->Get(I + 1)->Links.AddLink(I);
    }
    ModuleData().SetRegionDefs(std::move(Map));
    ModuleData().SetAreas(std::make_unique<TAreas>());
    for (int32_t A = 0; A < 2; ++A) {
      auto Area = std::make_unique<TArea>();
      Area->UID = A;
      Area->Hierarchy = 1;
      for (int32_t I = A == 0 ? 0 : 6; I < (A == 0 ? 6 : N); ++I) Area->AddInt(I);
      Areas->Add(std::move(Area));
    }
  }

  // A stack of the faction holding one unit of each definition, filled, then updated.
  TGroup* StackOf(TFaction* Owner, std::initializer_list<int32_t> Defs, int32_t Region = 12) {
    TGroup* G = NewStack(Owner, "Stack");
    G->Editing = 1;
    G->StartSubSpace = G->EndSubSpace = Region;
    G->Editing = 0;
    for (int32_t D : Defs) {
      TUnit* U = NewUnit(G, D, "Unit");
      EXPECT_NE(U, nullptr);
    }
    G->Update(updMove);
    return G;
  }

  TRuleFaction* North = nullptr;
  TRuleFaction* South = nullptr;

private:
};

}  // namespace forcestest
