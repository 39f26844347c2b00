// AltercuSubUnit on the sample game: draws under Probability and Attempts, the options applied
// to each sub-unit drawn, faults of its parameters, and a seeded run that kills, converts and
// heals between selections, the same twice.
#include <algorithm>
#include <memory>

#include "core/UGlobProcCalendar.h"
#include "core/ZuProcUtils.h"
#include "database/UModel.h"
#include "forces/UGroup.h"
#include "forces/USubUnit.h"
#include "forces/UUnit.h"
#include "tests/scripting/script_fixture.h"

namespace {

using scripttest::TScriptTest;

constexpr int32_t Capital = 43;  // Borvia's capital, where the Imperial Guard stands

class AlterSubUnits : public TScriptTest {
protected:
  void SetUp() override {
    TScriptTest::SetUp();
    G = &SampleGame();
    E = &EngineOf(*G);
    Bor = E->FindFactionByTag("BOR");
    ASSERT_NE(Bor, nullptr);
  }
  int32_t Act(const std::vector<std::string>& Lines) {
    std::vector<std::string> All = {"StartEvent = Test|999|0|NULL|NULL|NULL|NULL", "Conditions", "Actions",
                                    "SelectFaction = BOR", "SelectSubUnits = Region " + std::to_string(Capital)};
    All.insert(All.end(), Lines.begin(), Lines.end());
    All.push_back("EndEvent");
    return Run(*E, All);
  }
  std::vector<TSubUnit*> InCapital() {
    std::vector<TSubUnit*> R;
    for (const auto& Grp : Bor->Groups)
      if (Grp->StartSubSpace == Capital)
        for (const auto& U : *Grp)
          for (const auto& X : *U) R.push_back(X.get());
    return R;
  }
  TGameSim* G = nullptr;
  TScriptEngine* E = nullptr;
  TFaction* Bor = nullptr;
};

TEST_F(AlterSubUnits, DrawsFollowProbabilityAndAttempts) {
  const int32_t N = static_cast<int32_t>(InCapital().size());
  ASSERT_GT(N, 2);
  struct TCase {
    std::string Params;
    int32_t Altered;
    bool Exhausted;
  };
  const TCase Cases[] = {
      {"ApplyToList;ChgCohesion 1", N, false},
      {"ApplyToList;Probability 100;ChgCohesion 1", N, false},
      {"ApplyToList;Probability 0;ChgCohesion 1", 0, true},
      {"ApplyToList;Probability -1000000000;ChgCohesion 1", 0, true},
      {"ApplyToList;Attempts 0;ChgCohesion 1", 0, true},
      {"ApplyToList;Attempts -5;ChgCohesion 1", 0, true},
      {"ApplyToList;Attempts 2;ChgCohesion 1", 2, true},
      {"ApplyToList;Attempts 1000000000;Probability 1000000000;ChgCohesion 1", N, false},
      {"ChgCohesion 1", 1, false},  // the last selected sub-unit alone
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(Act({"AltercuSubUnit = " + C.Params}), 0) << C.Params;
    EXPECT_EQ(CountIn(*E, "cohesion changed to"), C.Altered) << C.Params;
    EXPECT_EQ(CountIn(*E, "All Attempts done, breaking loop"), C.Exhausted ? 1 : 0) << C.Params;
    if (C.Altered == 0) {
      EXPECT_EQ(E->SubUnitSel(), nullptr);
      EXPECT_EQ(E->GroupSel(), nullptr);
      EXPECT_EQ(E->RegionSel(), nullptr);
    } else {
      EXPECT_NE(E->SubUnitSel(), nullptr);
    }
  }
  // Probability 0 with a billion attempts: the step budget ends the loop.
  ScriptStepBudget = 20000;
  EXPECT_GE(Act({"AltercuSubUnit = ApplyToList;Attempts 1000000000;Probability 0;ChgCohesion 1"}), 1);
  EXPECT_EQ(CountIn(*E, "cohesion changed to"), 0);
}

TEST_F(AlterSubUnits, OptionsAndTheirFaults) {
  // ChgHealthPerc 20 is also found as ChgHealth 20: 20 hits, then 20 percent of the maximum.
  std::vector<TSubUnit*> Own = InCapital();
  TSubUnit* Troop = nullptr;
  for (TSubUnit* X : Own)
    if (!X->IsLeader()) Troop = X;
  ASSERT_NE(Troop, nullptr);
  const int32_t Max = Troop->MaxHits();
  for (TSubUnit* X : Own) X->SetHits(1);
  EXPECT_EQ(Act({"AltercuSubUnit = ApplyToList;ChgHealthPerc 20"}), 0);
  const int32_t Perc = static_cast<int32_t>((20LL * Max + 50) / 100);  // no half occurs for these maxima
  EXPECT_EQ(Troop->Hits, std::min(Max, 1 + 20 + Perc));
  // A convert to a model with a name given; fixing of the unit and of the stack.
  EXPECT_EQ(Act({"AltercuSubUnit = ApplyToList;Convert 0 Veterans;SetFixing 3"}), 0);
  for (TSubUnit* X : InCapital()) {
    EXPECT_EQ(X->ModelUID, 0);
    EXPECT_EQ(X->Name, "Veterans");
    EXPECT_EQ(X->GetUnit()->FixType, 3);
  }
  struct TCase {
    std::string Params;
    int32_t Errors;
  };
  const TCase Cases[] = {
      {"", 1},
      {"ApplyToList;Probability", 1},
      {"ApplyToList;Attempts", 1},
      {"ApplyToList;ChgHealth", 1},
      {"ApplyToList;Convert", 1},
      {"ApplyToList;SkipAttribs", 1},
      {"ApplyToList;SkipAttribs 50", 1},
      {"ApplyToList;Move", 1},
      {"ChgXPLevel", 1},
      {"ApplyToList;Move 1000000", static_cast<int32_t>(Own.size())},
      {"ApplyToList;Move -3", static_cast<int32_t>(Own.size())},
      {"ApplyToList;Move x", 0},
      {"ApplyToList;ChgHealth 1000000000;ChgCohesion -1000000000;ChgXPLevel 1000000000", 0},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(Act({C.Params.empty() ? std::string("AltercuSubUnit") : "AltercuSubUnit = " + C.Params}), C.Errors)
        << C.Params;
    for (TSubUnit* X : InCapital()) EXPECT_GE(X->Hits, 1) << C.Params;
  }
  // Moving the stack by land to the eastern home beside it.
  EXPECT_EQ(Act({"AltercuSubUnit = Move 24"}), 0);
  EXPECT_EQ(CountIn(*E, "moved to "), 1);
  EXPECT_EQ(E->GroupSel()->StartSubSpace, 24);
}

// Each option of a value, alone or beside another, changes every sub-unit drawn as often as a
// search of the parameters finds options of its kind (a name found inside a longer one
// included); written without its value, it is a fault that ends the command.
TEST_F(AlterSubUnits, EachValueOptionAppliesWhenTheParametersHoldIt) {
  const int32_t N = static_cast<int32_t>(InCapital().size());
  ASSERT_GT(N, 0);
  struct TKind {
    const char* Option;
    const char* Line;
  };
  const TKind Kinds[] = {
      {"ChgHealth", "health changed to"},       {"ChgHealthPerc", "health changed to"},
      {"SetHealthPerc", "health changed to"},   {"ChgCohesion", "cohesion changed to"},
      {"ChgCohesionPerc", "cohesion changed to"}, {"SetCohesionPerc", "cohesion changed to"},
      {"ChgXPLevel", "level changed to"},       {"SetFixing", "fixation type changed to"},
      {"SetParentGroupFixing", "fixation type changed to"},
  };
  for (const TKind& K : Kinds)
    for (const char* Beside : {"", "Probability 100", "SetFixing 1", "ChgCohesionPerc 1"}) {
      TStringList Params;
      Params.Add("ApplyToList");
      Params.Add(std::string(K.Option) + " 2");
      if (*Beside) Params.Add(Beside);
      const std::string Line =
          std::string("AltercuSubUnit = ApplyToList;") + K.Option + " 2" + (*Beside ? ";" : "") + Beside;
      EXPECT_EQ(Act({Line}), 0) << Line;
      for (const char* Change : {"health changed to", "cohesion changed to", "level changed to", "fixation type changed to"}) {
        int32_t Found = 0;
        for (const TKind& J : Kinds)
          Found += std::string(J.Line) == Change && !TScriptEngine::FindParam(J.Option, Params).empty() ? 1 : 0;
        EXPECT_EQ(CountIn(*E, Change), N * Found) << Line << ": " << Change;
      }
      const std::string Bare = std::string("AltercuSubUnit = ApplyToList;") + K.Option + (*Beside ? ";" : "") + Beside;
      EXPECT_EQ(Act({Bare}), 1) << Bare;
      EXPECT_EQ(CountIn(*E, "specified but missing argument"), 1) << Bare;
    }
}

// Kill, Convert and heal at random, with a selection made again between the two runs; a
// second game with the same seed draws the same sub-units and ends with the same world.
TEST_F(AlterSubUnits, ASeededRunKillsConvertsAndHealsTheSameTwice) {
  const std::vector<std::string> Lines = {
      "AltercuSubUnit = ApplyToList;Probability 60;Kill",
      "SelectSubUnits = Region " + std::to_string(Capital),
      "AltercuSubUnit = ApplyToList;Probability 70;Convert PRIMUPG;ChgHealthPerc 20",
      "AltercuSubUnit = ApplyToList;Kill",
      "SelectSubUnits = Region " + std::to_string(Capital),
      "AltercuSubUnit = ApplyToList;Kill",
  };
  auto Play = [&]() {
    RandSeed = 4242;
    EXPECT_EQ(Act(Lines), 0);
    std::vector<std::string> Altered;
    for (int32_t I = 0; I < E->Report.Count(); ++I)
      if (E->Report[I].find("AlterCuSubUnit") != std::string::npos || E->Report[I].find("removed") != std::string::npos)
        Altered.push_back(E->Report[I]);
    return std::make_pair(Altered, gamefiletest::Text(*G));
  };
  const size_t Before = InCapital().size();
  const auto First = Play();
  EXPECT_FALSE(First.first.empty());
  // The list's second Kill finds only sub-units that the first kill freed or left: nothing
  // freed is touched, and the capital is empty once the last selection is killed.
  EXPECT_EQ(InCapital().size(), 0u);
  EXPECT_GT(Before, 0u);
  ASSERT_TRUE(G->LoadFromFile(scripttest::ShippedGame));
  E = &EngineOf(*G);
  Bor = E->FindFactionByTag("BOR");
  const auto Second = Play();
  EXPECT_EQ(First.first, Second.first);
  EXPECT_EQ(First.second, Second.second);
}

// The one-pass look-up of a list answers for each reference what the look-up of that
// reference alone answers: lists in selection order, shuffled, with repeats, references
// of no faction, of a stack the sub-unit left, and of sub-units freed since.
TEST_F(AlterSubUnits, TheListLookUpAnswersAsEachReferenceAlone) {
  std::vector<TForceRef> All;
  for (const auto& F : *G->Factions)
    for (const auto& Grp : F->Groups)
      for (const auto& U : *Grp)
        for (const auto& X : *U) All.push_back(TScriptEngine::RefOf(X.get()));
  ASSERT_GT(All.size(), 20u);
  const std::vector<TSubUnit*> Capital0 = InCapital();
  ASSERT_GT(Capital0.size(), 2u);
  // Freed: the capital's sub-units killed after their references were taken.
  ASSERT_EQ(Act({"AltercuSubUnit = ApplyToList;Kill"}), 0);
  std::vector<TForceRef> Odd = {TForceRef(), TForceRef{987654, 1, 1, 1}, All[0], All[0], All[1], All.back()};
  TForceRef Moved = All[2];
  Moved.Group = All.back().Group;  // its stack is another: found wherever the faction holds it
  Odd.push_back(Moved);
  TForceRef Gone = All[3];
  Gone.SubUnit = -5;
  Odd.push_back(Gone);
  uint32_t Seed = 99;
  for (int32_t Case = 0; Case < 12; ++Case) {
    std::vector<TForceRef> Refs = All;
    if (Case % 3 == 1)
      for (size_t I = Refs.size(); I > 1; --I) {
        Seed = Seed * 1103515245u + 12345u;
        std::swap(Refs[I - 1], Refs[(Seed >> 16) % I]);
      }
    if (Case % 3 == 2) Refs.resize(Refs.size() / (Case + 1));
    for (size_t I = 0; I < Odd.size(); ++I)
      Refs.insert(Refs.begin() + static_cast<long>((I * 7 + Case) % (Refs.size() + 1)), Odd[I]);
    const std::vector<TSubUnit*> Found = E->ResolveSubUnits(Refs);
    ASSERT_EQ(Found.size(), Refs.size());
    size_t None = 0;
    for (size_t I = 0; I < Refs.size(); ++I) {
      ASSERT_EQ(Found[I], E->ResolveSubUnit(Refs[I])) << Case << " " << I;
      None += Found[I] == nullptr;
    }
    EXPECT_GT(None, 0u);
  }
}

// A value change over a list some of whose sub-units were freed alters the others alone.
TEST_F(AlterSubUnits, ValueChangesSkipTheSubUnitsFreedSinceTheSelection) {
  RandSeed = 77;
  ASSERT_EQ(Act({"AltercuSubUnit = ApplyToList;Probability 50;Kill", "AltercuSubUnit = ApplyToList;ChgCohesion -1"}),
            0);
  const std::vector<TSubUnit*> Left = InCapital();
  ASSERT_FALSE(Left.empty());
  size_t Altered = 0;
  for (int32_t I = 0; I < E->Report.Count(); ++I)
    if (E->Report[I].find("cohesion changed to") != std::string::npos) {
      ++Altered;
      const bool Named = std::any_of(Left.begin(), Left.end(), [&](TSubUnit* S) {
        return E->Report[I].find(" " + std::to_string(S->UID) + " ") != std::string::npos;
      });
      EXPECT_TRUE(Named) << E->Report[I];
    }
  EXPECT_EQ(Altered, Left.size());
}

// Selecting an element with its unit and stack in one walk selects what the three setters
// select: for every element of the game, an element whose unit left its stack, and none.
TEST_F(AlterSubUnits, SelectingAnElementAnswersAsTheThreeSetters) {
  std::vector<TSubUnit*> All;
  for (const auto& F : *G->Factions)
    for (const auto& Grp : F->Groups)
      for (const auto& U : *Grp)
        for (const auto& X : *U) All.push_back(X.get());
  ASSERT_GT(All.size(), 20u);
  TGroup* Home = All.back()->GetGroup();
  ASSERT_NE(Home, nullptr);
  std::unique_ptr<TUnit> Left = Home->DetachUnit(All.back()->GetUnit());
  ASSERT_NE(Left, nullptr);
  All.push_back(nullptr);
  TSubUnit* Other = All.front();
  for (TSubUnit* X : All) {
    // Another element selected before each, so that every reference is written anew.
    E->SetElementSel(Other);
    E->SetSubUnitSel(X);
    E->SetUnitSel(X ? X->GetUnit() : nullptr);
    E->SetGroupSel(X ? X->GetGroup() : nullptr);
    const TSubUnit* S = E->SubUnitSel();
    const TUnit* U = E->UnitSel();
    const TGroup* Grp = E->GroupSel();
    E->SetElementSel(Other);
    E->SetElementSel(X);
    EXPECT_EQ(E->SubUnitSel(), S);
    EXPECT_EQ(E->UnitSel(), U);
    EXPECT_EQ(E->GroupSel(), Grp);
    if (X && X->GetGroup()) {
      EXPECT_EQ(S, X);
      EXPECT_EQ(Grp, X->GetGroup());
    }
  }
  EXPECT_EQ(E->SubUnitSel(), nullptr);
}

}  // namespace
