// A stack's refresh over random sequences of changes (units added, removed, moved between
// stacks, leaders added and ranked, elements lost, experience, models, nations, abilities and
// postures changed), its values held to plain computations: the unit order to a plain stable
// sort of the keys, each unit's picture suffix to a count of its models in an ordered map, the
// command points needed to a list of the units' nations, and the stack's ability types to the
// commanding leader's list of every type.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "forces/UPowerMemo.h"
#include "forces/USubUnitRules.h"
#include "tests/forces/rules_fixture.h"

namespace refreshplain {

using forcestest::TRulesTest;

// The picture suffix as the unit's models give it: the lone model's or leader's portrait, else
// the portrait of the model most elements have (of equal counts the lowest UID).
std::string PlainSuffix(TUnit& U) {
  auto Suffix = [](const TModel* M) {
    if (!M) return std::string();
    const size_t P = M->Portrait.find('_');
    return P == std::string::npos ? M->Portrait : M->Portrait.substr(P);
  };
  const TModel* First = U.Get(0)->GetModel();
  const int32_t Family = First ? First->Family : -1;
  if (Family == 0 || (U.IsSupportOnly() && (Family == 11 || Family == 12))) return Suffix(First);
  std::map<int32_t, int32_t> PerModel;
  for (const auto& E : U) ++PerModel[E->ModelUID];
  int32_t Best = -1, BestCount = 0;
  for (const auto& [UID, N] : PerModel)
    if (N > BestCount) {
      Best = UID;
      BestCount = N;
    }
  return Best >= 0 && Best < Models->Count() ? Suffix(Models->Get(Best)) : U.ImageSuffix;
}

// The stack's health: the average of its units' hit percentages, the units that carry no hits
// left out.
int32_t PlainHealth(TGroup& G) {
  int32_t Sum = 0, N = 0;
  for (const auto& U : G) {
    int32_t Max = 0;
    for (const auto& E : *U) Max += E->MaxHits();
    if (Max <= 0) continue;
    Sum += U->GetHitsPercent(false);
    ++N;
  }
  return N > 0 ? RoundHalfEven(static_cast<double>(Sum) / N) : 0;
}

// The command points the stack's units need: each nation's units at their cost while the stack
// holds one nation of its kind, the nations its commander does not lead at four times theirs
// (two for a unit of no cost).
int32_t PlainNeeded(TGroup& G) {
  constexpr int32_t NationMixCostFactor = 4;
  const int32_t Kind = G.GetKind();
  auto KindOf = [](TUnit& U) {
    const TUnitDef* D = U.GetUnitDef();
    return D && D->ModelTypes.Count() > 0 ? D->GetModelKind() : -1;
  };
  std::string NationText;
  if (G.GetLeader() && !G.Loading) NationText = G.GetUnitsNationTags();
  else if (const TFactionDef* D = G.GetFactionDefOfGroup()) NationText = D->CoopTag;
  std::vector<std::string> Nations;
  for (const auto& U : G) {
    if (KindOf(*U) != Kind) continue;
    const TUnitDef* D = U->GetUnitDef();
    const std::string Tag = D ? D->NationTag : std::string();
    if (std::find(Nations.begin(), Nations.end(), Tag) == Nations.end()) Nations.push_back(Tag);
  }
  int32_t Needed = 0;
  for (const auto& U : G) {
    if (KindOf(*U) != Kind) continue;
    const TUnitDef* D = U->GetUnitDef();
    const std::string Tag = D ? D->NationTag : std::string();
    const int32_t Cost = U->GetCmdCost();
    if (NationText.find(Tag) != std::string::npos || U->IsSupportOnly() || Nations.size() <= 1)
      Needed += Cost;
    else
      Needed += Cost == 0 ? NationMixCostFactor / 2 : Cost * NationMixCostFactor;
  }
  return Needed;
}

// The units in stack order sorted as a plain stable sort of their keys would sort them (each
// key taken with the units not yet keyed still in the stack, as the stack's sort takes them).
void PlainSort(TGroup& G) {
  std::vector<std::pair<int64_t, std::unique_ptr<TUnit>>> Keyed;
  TPowerMemo Memo;
  while (G.Count() > 0) {
    const int64_t K = UnitSortKey(G.Get(0), Memo);
    Keyed.emplace_back(K, G.Extract(0));
  }
  std::stable_sort(Keyed.begin(), Keyed.end(), [](const auto& A, const auto& B) { return A.first > B.first; });
  for (auto& P : Keyed) G.AddUnitObject(std::move(P.second));
}

std::vector<TUnit*> OrderOf(const TGroup& G) {
  std::vector<TUnit*> R;
  for (const auto& U : G) R.push_back(U.get());
  return R;
}

// Puts the stack's units into Order (the same units).
void Reorder(TGroup& G, const std::vector<TUnit*>& Order) {
  for (int32_t I = 0; I < static_cast<int32_t>(Order.size()); ++I)
    G.Exchange(I, G.IndexOf(Order[static_cast<size_t>(I)]));
}

// The stack's sort from the order From, held to the plain sort from the same order and state;
// answers the order the sort gave.
// The units' sort keys read in the stack's order with every unit in (Whole), and with the units
// before each taken out, as the sort reads them (Left); the stack is left as it was.
std::pair<std::vector<int64_t>, std::vector<int64_t>> KeysWholeAndLeft(TGroup& G) {
  std::vector<int64_t> Whole, Left;
  for (const auto& V : G) V->ResetCachedValues();
  {
    TPowerMemo Memo;
    for (const auto& V : G) Whole.push_back(UnitSortKey(V.get(), Memo));
  }
  for (const auto& V : G) V->ResetCachedValues();
  TPowerMemo Memo;
  std::vector<std::unique_ptr<TUnit>> Out;
  while (G.Count() > 0) {
    Left.push_back(UnitSortKey(G.Get(0), Memo));
    Out.push_back(G.Extract(0));
  }
  for (auto& U : Out) G.AddUnitObject(std::move(U));
  return {std::move(Whole), std::move(Left)};
}

std::vector<TUnit*> ExpectPlainSortFrom(TGroup& G, const std::vector<TUnit*>& From) {
  Reorder(G, From);
  for (const auto& V : G) V->ResetCachedValues();
  G.SortUnits();
  const std::vector<TUnit*> Sorted = OrderOf(G);
  Reorder(G, From);
  for (const auto& V : G) V->ResetCachedValues();
  PlainSort(G);
  EXPECT_EQ(Sorted, OrderOf(G));
  return Sorted;
}

// Beside the fixture's: models 7 a ship of the line (family 92), 8 a colonel (land leader of
// rank 2), 9 a gunboat (family 93); definitions 6 ships of the line and gunboats, 7 a colonel
// with line infantry, 8 a mixed brigade of guns, hussars and grenadiers, 9 a lone colonel.
// Only the field guns are support units. Both leaders hold stack abilities (scope 3) of a few types, some of no level, one only for
// activated units, and the line infantry an element ability (scope 2).
class RefreshPlain : public TRulesTest {
protected:
  void SetUp() override {
    TRulesTest::SetUp();
    AddModel("Ship of the Line", 2, 5, 50)->Family = 92;
    TModel* Colonel = AddModel("Colonel Brandt", 0, 1, 10);
    Colonel->LeaderRank = 2;
    Colonel->LandLeader = true;
    Colonel->Family = 0;
    AddModel("Gunboat", 2, 3, 30)->Family = 93;
    AddDef("Line Ships", {{7, 2}, {9, 1}});
    AddDef("Colonel's Brigade", {{8, 1}, {0, 2}});
    AddDef("Mixed Brigade", {{1, 1}, {4, 2}, {5, 2}});
    AddDef("Colonel", {{8, 1}});
    // Portraits with and without a suffix, leaders' nations for the commander's tags.
    for (int32_t M = 0; M < Models->Count(); ++M) {
      Models->Get(M)->Portrait = M % 3 == 0 ? "Plain" + std::to_string(M) : "Pic_" + std::to_string(M);
      if (Models->Get(M)->LeaderRank > 0) Models->Get(M)->NationTag = M == 2 ? "AAA" : "BBB";
      // Combat units but the guns: their nations count.
      Models->Get(M)->IsSupport = M == 1;
    }
    for (int32_t D = 0; D < ListUnitDefs->Count(); ++D) ListUnitDefs->Get(D)->CmdCost = D % 4;
    for (const auto& [Kind, Level, Model] : {std::tuple{0, 1, 2}, std::tuple{3, 2, 2}, std::tuple{7, 0, 2},
                                             std::tuple{7, 1, 8}, std::tuple{17, 1, 8}, std::tuple{23, 2, 8},
                                             std::tuple{12, 1, 8}}) {
      TAbiDef* D = AddAbility(Kind, 3, {{0, 1}});
      if (Kind == 12) D->Params[30] = 1;  // only for an activated unit
      LeaderAbilities.push_back(D);
      Give(Models->Get(Model), D, Level);
    }
    Give(Models->Get(0), AddAbility(5, 2, {{0, 1}}), 1);
  }
  // The stack's ability types as the units' flags and the leader's list of every type give them.
  static std::vector<bool> PlainAbilityTypes(TGroup& G) {
    std::vector<bool> R(24, false);
    std::vector<TAbiSubU*> Kept;
    for (int32_t T = 0; T < 24; ++T) {
      for (const auto& U : G)
        if (U->AbilityTypeFlags[static_cast<size_t>(T)]) R[static_cast<size_t>(T)] = true;
      if (!R[static_cast<size_t>(T)] && G.GetLeaderAbilities(T, Kept, nullptr) > 0) R[static_cast<size_t>(T)] = true;
    }
    return R;
  }
  // A random stack of the faction: 1 to 7 units of Defs, their elements' cohesion full or
  // short, a random posture, refreshed; nil (after a failed expectation) when a unit cannot be made.
  template <class TPick>
  TGroup* RandomStack(TPick& Pick, const std::vector<int32_t>& Defs) {
    TGroup* G = NewStack(Faction, "S");
    G->UpdateLocked = 1;
    const int32_t Units = 1 + Pick(7);
    for (int32_t I = 0; I < Units; ++I) {
      TUnit* U = NewUnit(G, Defs[static_cast<size_t>(Pick(static_cast<int32_t>(Defs.size())))], "U");
      EXPECT_TRUE(U);
      if (!U) return nullptr;
      for (const auto& E : *U) E->SetCohesion(Pick(3) == 0 ? E->MaxCohesion() : Pick(50));
    }
    G->UpdateLocked = 0;
    G->Posture = Pick(3);
    G->Update(updMove);
    return G;
  }
  std::vector<TAbiDef*> LeaderAbilities;
};

TEST_F(RefreshPlain, RandomChangesKeepThePlainValues) {
  const char* const Tags[] = {"", "AAA", "BBB", "CCC"};
  const int32_t Defs = ListUnitDefs->Count();
  int32_t Checked = 0, Mixed = 0, LedMixed = 0, Reordered = 0, Ties = 0, FromLeader = 0, NotFromLeader = 0;
  for (uint32_t Seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(Seed);
    std::mt19937 Rng(Seed);
    auto Pick = [&Rng](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
    for (int32_t D = 0; D < Defs; ++D) ListUnitDefs->Get(D)->NationTag = Tags[Pick(4)];
    std::vector<TGroup*> Stacks;
    for (const char* Name : {"A", "B", "C"}) Stacks.push_back(NewStack(Faction, Name));
    for (int32_t Step = 0; Step < 300; ++Step) {
      TGroup* G = Stacks[static_cast<size_t>(Pick(3))];
      TUnit* U = G->Count() > 0 ? G->Get(Pick(G->Count())) : nullptr;
      TSubUnit* E = U && U->Count() > 0 ? U->Get(Pick(U->Count())) : nullptr;
      switch (Pick(10)) {
        case 0:
        case 1: {
          // A new unit; naval and air units away from land stacks now and then.
          const int32_t Def = Pick(Defs);
          if (G->Count() < 12) NewUnit(G, Def, "Unit");
          break;
        }
        case 2:  // a unit disbanded
          if (U) G->RemoveAndFreeUnit(U);
          break;
        case 3: {  // a unit moved to another stack (merged into it, split off)
          TGroup* To = Stacks[static_cast<size_t>(Pick(3))];
          if (U && To != G) To->AddUnit(U, updMove);
          break;
        }
        case 4:  // an element lost
          if (U && U->Count() > 1) U->Delete(Pick(U->Count()));
          break;
        case 5:  // experience, and hits lost with it
          if (E) {
            E->SetExperience(Pick(400));
            E->Hits = std::max(1, E->MaxHits() - E->Experience % 5);
          }
          break;
        case 6:  // an element of another model (ties of the picture's models)
          if (E && !E->IsLeader()) E->ModelUID = std::vector<int32_t>{0, 1, 4, 5, 7, 9}[static_cast<size_t>(Pick(6))];
          break;
        case 7:  // a leader ranked up or down
          if (E && E->IsLeader()) E->RankOffset = Pick(3) - 1;
          break;
        case 8:  // a definition's nation, a leader ability's terrains, a unit's activation
          ListUnitDefs->Get(Pick(Defs))->NationTag = Tags[Pick(4)];
          LeaderAbilities[static_cast<size_t>(Pick(static_cast<int32_t>(LeaderAbilities.size())))]
              ->ListParams[0]
              .SetFromStr(Pick(2) == 0 ? "" : "77");
          if (U) U->Active = Pick(2);
          break;
        default:  // the stance, and the load's refresh
          G->Posture = Pick(3);
          G->Loading = Pick(4) == 0 ? 1 : 0;
          break;
      }
      for (TGroup* S : Stacks) {
        if (S->Count() == 0) continue;
        S->Update(updMove);
        ++Checked;
        for (const auto& V : *S) EXPECT_EQ(V->ImageSuffix, PlainSuffix(*V)) << V->GetName();
        EXPECT_EQ(S->AvgHealthPercCache, PlainHealth(*S));
        // (The refresh's later steps may change what the points read: they are computed again.)
        S->CalcCommandPoints();
        EXPECT_EQ(S->CmdPointsNeededCache, PlainNeeded(*S));
        {
          const std::vector<bool> Types(S->HasAbilityOfType.begin(), S->HasAbilityOfType.end());
          EXPECT_EQ(Types, PlainAbilityTypes(*S));
          TSubUnit* L = S->GetLeader();
          if (L && Types[3] && !S->Get(0)->AbilityTypeFlags[3]) ++FromLeader;
          if (L && !Types[7]) ++NotFromLeader;
        }
        std::vector<std::string> Nations;
        for (const auto& V : *S) {
          const TUnitDef* D = V->GetUnitDef();
          if (D && std::find(Nations.begin(), Nations.end(), D->NationTag) == Nations.end())
            Nations.push_back(D->NationTag);
        }
        if (Nations.size() > 1) ++Mixed;
        // Mixed nations under a commander who leads some of them.
        if (Nations.size() > 1 && S->GetLeader() && !S->Loading) {
          const std::string Led = S->GetUnitsNationTags();
          for (const auto& V : *S) {
            const TUnitDef* D = V->GetUnitDef();
            if (D && !D->NationTag.empty() && Led.find(D->NationTag) != std::string::npos && !V->IsSupportOnly() &&
                V->GetCmdCost() > 0) {
              ++LedMixed;
              break;
            }
          }
        }
        // The sort from a shuffled order, against the plain sort from the same order and state.
        std::vector<TUnit*> Shuffled = OrderOf(*S);
        std::shuffle(Shuffled.begin(), Shuffled.end(), Rng);
        Reorder(*S, Shuffled);
        for (const auto& V : *S) V->ResetCachedValues();
        S->SortUnits();
        const std::vector<TUnit*> Sorted = OrderOf(*S);
        Reorder(*S, Shuffled);
        std::vector<int64_t> Keys;
        for (const auto& V : *S) V->ResetCachedValues();
        {
          TPowerMemo Memo;
          for (const auto& V : *S) Keys.push_back(UnitSortKey(V.get(), Memo));
        }
        std::sort(Keys.begin(), Keys.end());
        if (std::adjacent_find(Keys.begin(), Keys.end()) != Keys.end()) ++Ties;
        for (const auto& V : *S) V->ResetCachedValues();
        PlainSort(*S);
        EXPECT_EQ(Sorted, OrderOf(*S));
        if (Sorted != Shuffled) ++Reordered;
        S->Loading = 0;
      }
    }
  }
  // The cases that matter came up.
  EXPECT_GT(Checked, 2000);
  EXPECT_GT(Mixed, 200);
  EXPECT_GT(LedMixed, 50);
  EXPECT_GT(Reordered, 400);
  EXPECT_GT(Ties, 200);
  EXPECT_GT(FromLeader, 80);
  EXPECT_GT(NotFromLeader, 80);
  EXPECT_EQ(Criticals(), 0) << AllLog();
}

// A larger stack than the sort keeps its keys for on hand, sorted and pictured as the plain
// computations give them.
TEST_F(RefreshPlain, LargeStacksAndUnits) {
  TGroup* G = NewStack(Faction, "Corps");
  G->UpdateLocked = 1;
  for (int32_t I = 0; I < 40; ++I) NewUnit(G, std::vector<int32_t>{0, 4, 8, 7, 9, 1}[static_cast<size_t>(I % 6)], "U");
  G->UpdateLocked = 0;
  for (int32_t I = 0; I < 40; I += 3) G->Get(I)->Get(0)->ModelUID = I % 2 == 0 ? 5 : 4;
  G->Update(updMove);
  for (const auto& V : *G) EXPECT_EQ(V->ImageSuffix, PlainSuffix(*V));
  std::mt19937 Rng(9);
  std::vector<TUnit*> Shuffled = OrderOf(*G);
  std::shuffle(Shuffled.begin(), Shuffled.end(), Rng);
  ExpectPlainSortFrom(*G, Shuffled);
  // More units than the command points note on the stack, of mixed nations.
  ListUnitDefs->Get(0)->NationTag = "AAA";
  ListUnitDefs->Get(8)->NationTag = "BBB";
  G->CalcCommandPoints();
  EXPECT_EQ(G->CmdPointsNeededCache, PlainNeeded(*G));
}

}  // namespace refreshplain

namespace refreshplain {

// A definition whose first model is out of the list reports at each look-up of its kind: the
// command points look every unit's up twice, also once the stack's nations are known to be
// mixed.
TEST_F(RefreshPlain, CommandPointsLookUpEveryUnit) {
  AddDef("Ghost", {{0, 1}});
  const int32_t Ghost = ListUnitDefs->Count() - 1;
  ListUnitDefs->Get(Ghost)->ModelTypes.Keys.SetInt(0, 99);
  ListUnitDefs->Get(0)->NationTag = "AAA";
  ListUnitDefs->Get(8)->NationTag = "BBB";
  TGroup* G = NewStack(Faction, "Mixed");
  G->UpdateLocked = 1;  // filled without refreshes
  for (int32_t D : {0, 8, 0})
    ASSERT_TRUE(NewUnit(G, D, "U"));
  TUnit* Bad = NewUnit(G, 0, "Bad");
  ASSERT_TRUE(Bad);
  Bad->UnitType = Ghost;
  G->UpdateLocked = 0;
  ClearLog();
  (void)ListUnitDefs->Get(Ghost)->GetModelKind();
  const int32_t Once = CountInLog("TListModels.Get");
  ASSERT_GT(Once, 0);
  (void)G->GetKind();
  ClearLog();
  G->CalcCommandPoints();
  EXPECT_EQ(CountInLog("TListModels.Get"), 2 * Once) << AllLog();
  EXPECT_EQ(G->CmdPointsNeededCache, PlainNeeded(*G));
}

}  // namespace refreshplain

namespace refreshplain {

// Stacks of hundreds of units, shuffled and sorted, in the order of the plain sort that takes
// the units out one by one. The line infantry's veterans (a few elements given experience)
// carry a cohesion ability for the whole stack, so that a key taken with only the units left in
// the stack differs from one taken with all of them; random cohesion makes many keys differ and
// the few definitions many equal.
TEST_F(RefreshPlain, LargeStacksSortAsThePlainSort) {
  rulCohesion = true;
  // Powers large enough for a few points of cohesion to show.
  for (int32_t M : {0, 1, 4, 5}) {
    TModel* Mo = Models->Get(M);
    Mo->Assault = Mo->OffFire = Mo->DefFire = 60;
    Mo->Protection = 30;
    Mo->Initiative = Mo->TQ = 10;
  }
  Give(Models->Get(0), AddAbility(17, 2, {{0, 30}}, 1), 0, 1);
  const std::vector<int32_t> Defs = {0, 4, 7, 8, 1, 9};
  int32_t SuffixMattered = 0, Ties = 0;
  for (const auto& [Seed, Units] : {std::pair{11u, 17}, std::pair{12u, 150}, std::pair{13u, 420}}) {
    SCOPED_TRACE(Units);
    std::mt19937 Rng(Seed);
    auto Pick = [&Rng](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
    TGroup* G = NewStack(Faction, "Army");
    G->UpdateLocked = 1;
    for (int32_t I = 0; I < Units; ++I) {
      TUnit* U = NewUnit(G, Defs[static_cast<size_t>(Pick(static_cast<int32_t>(Defs.size())))], "U");
      ASSERT_TRUE(U);
      for (const auto& E : *U) {
        if (Pick(12) == 0) {
          E->SetExperience(Pick(300));
          E->RebuildAbilities();
        }
        E->SetCohesion(Pick(3) == 0 ? E->MaxCohesion() : 1 + Pick(60));
      }
    }
    G->UpdateLocked = 0;
    G->Update(updMove);
    for (int32_t Round = 0; Round < 3; ++Round) {
      std::vector<TUnit*> Shuffled = OrderOf(*G);
      std::shuffle(Shuffled.begin(), Shuffled.end(), Rng);
      // From a shuffled order, then from the order that sort gave (its keys taken anew).
      const std::vector<TUnit*> Sorted = ExpectPlainSortFrom(*G, Shuffled);
      ExpectPlainSortFrom(*G, Sorted);
      // Whether a key taken with all the units in the stack differs from the one taken with
      // those left, and whether some keys tie.
      Reorder(*G, Shuffled);
      auto [Whole, Left] = KeysWholeAndLeft(*G);
      for (size_t I = 0; I < Whole.size(); ++I) SuffixMattered += Whole[I] != Left[I] ? 1 : 0;
      std::sort(Whole.begin(), Whole.end());
      if (std::adjacent_find(Whole.begin(), Whole.end()) != Whole.end()) ++Ties;
      Reorder(*G, Sorted);
    }
  }
  EXPECT_GT(SuffixMattered, 5);
  EXPECT_GT(Ties, 6);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  rulCohesion = false;
}

}  // namespace refreshplain

namespace refreshplain {

// The stack's power and sort key summed as plainly as they read: every element's power read on
// its own, under the commanding leader, less the command penalty.
std::pair<int32_t, int32_t> PlainPowerAndKey(TGroup& G) {
  double Sum = 0;
  int32_t LeaderValue = 100, Key = 0;
  TSubUnit* Commander = G.GetLeader();
  for (const auto& U : G)
    for (const auto& E : *U) {
      if (!E->IsLeader() && E->GetDomain() != G.GetKind()) continue;
      if (E.get() == Commander) LeaderValue = E->GetLeaderValue();
      if (!E->IsLeader() || E->MaxHits() > 1) Sum += E->GetPower();
      if (E->IsLeader()) {
        const int32_t Rank = E->GetLeaderRank();
        Key += Rank < 2 ? 100 : (Rank == 2 ? 1000 : 10000);
      }
    }
  const int32_t Power = RoundHalfEven((100 - G.GetCommandPenalty()) * (Sum * LeaderValue / 100.0) / 100.0);
  return {Power, Key + Power};
}

// The stack's average cohesion as plainly: each unit's own average, lone leaders left out.
int32_t PlainAverageCohesion(TGroup& G) {
  int32_t Sum = 0, N = 0;
  for (const auto& U : G) {
    if (U->IsLeaderOnly()) continue;
    Sum += U->GetAvgCohesionPerc();
    ++N;
  }
  return N == 0 ? 100 : RoundHalfEven(static_cast<double>(Sum) / N);
}

// A refresh sorts the units by keys that read their elements' powers, each with the units keyed
// before it taken out of the stack, then sums the stack's power and average cohesion with every
// unit in, taking the powers and maxima the keys read where they hold. Its power, key and
// average equal the plain sums over random stacks of land and naval units in shuffled orders,
// with lone leaders, stances, elements short of their maximum cohesion, units whose power was
// read before the refresh, and in some stacks the hussars' cohesion ability acting on the whole
// stack (which a key read after the hussars were taken out does not see).
TEST_F(RefreshPlain, RefreshedPowerAndCohesionAreThePlainSums) {
  rulCohesion = true;
  for (int32_t M : {0, 1, 4, 5, 7, 9}) {
    TModel* Mo = Models->Get(M);
    Mo->Assault = Mo->OffFire = Mo->DefFire = 40;
    Mo->Protection = 20;
    Mo->Initiative = Mo->TQ = 8;
  }
  Give(Models->Get(4), AddAbility(17, 2, {{0, 12}, {1, 130}}, 3), 1);
  const std::vector<int32_t> Land = {0, 1, 3, 4, 7, 8, 9}, Naval = {2, 6};
  int32_t Checked = 0, WithHolder = 0, WithoutHolder = 0, Differs = 0;
  for (uint32_t Seed : {21u, 22u, 23u}) {
    SCOPED_TRACE(Seed);
    std::mt19937 Rng(Seed);
    auto Pick = [&Rng](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
    for (int32_t Round = 0; Round < 60; ++Round) {
      const std::vector<int32_t>& Defs = Pick(4) == 0 ? Naval : Land;
      TGroup* G = RandomStack(Pick, Defs);
      ASSERT_TRUE(G);
      std::vector<TUnit*> Shuffled = OrderOf(*G);
      std::shuffle(Shuffled.begin(), Shuffled.end(), Rng);
      Reorder(*G, Shuffled);
      for (const auto& V : *G)
        if (Pick(4) == 0) (void)V->GetPowerCached();
      G->Update(updMove);
      ++Checked;
      const auto [Power, Key] = PlainPowerAndKey(*G);
      EXPECT_EQ(G->PowerCache, Power);
      EXPECT_EQ(G->SortKey, Key);
      EXPECT_EQ(G->AvgCohesionPercCache, PlainAverageCohesion(*G));
      bool Holder = false;
      for (const auto& V : *G)
        for (const auto& E : *V) Holder = Holder || forcesrules::HoldsAbility(*E, 2, 17);
      ++(Holder ? WithHolder : WithoutHolder);
      // Whether a key read with the first units taken out saw another power than the sum.
      if (Holder) {
        const auto [Whole, Left] = KeysWholeAndLeft(*G);
        Differs += Whole != Left ? 1 : 0;
      }
    }
  }
  EXPECT_GT(WithHolder, 40);
  EXPECT_GT(WithoutHolder, 40);
  EXPECT_GT(Differs, 10);
  EXPECT_EQ(Criticals(), 0) << AllLog();
  rulCohesion = false;
}

// Conditions read through one memo, held to each unit's condition read afresh: a stack's mean
// condition over its units, and the fleet steps' reading unit after unit from the last, where a
// unit now and then leaves for another stack (the memo made new then, as those steps do). Random stacks of land and
// naval units with lone leaders, elements short of their cohesion and, in some, the hussars'
// cohesion ability acting on the whole stack, whose holder leaving changes the others' cohesion.
TEST_F(RefreshPlain, ConditionsReadThroughOneMemoAreThePlainOnes) {
  rulCohesion = true;
  Give(Models->Get(4), AddAbility(17, 2, {{0, 12}, {1, 130}}, 3), 1);
  const std::vector<int32_t> Land = {0, 1, 3, 4, 7, 8, 9}, Naval = {2, 6};
  auto PlainMean = [](TGroup& G, bool Worst) {
    int64_t Sum = 0;
    int32_t N = 0;
    for (const auto& U : G) {
      if (U->IsLeaderOnly()) continue;
      Sum += U->GetCondition(Worst);
      ++N;
    }
    return N == 0 ? 100 : static_cast<int32_t>(Sum / N);
  };
  int32_t Read = 0, Moved = 0, Changed = 0;
  std::mt19937 Rng(31);
  auto Pick = [&Rng](int32_t N) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(N)); };
  for (int32_t Round = 0; Round < 120; ++Round) {
    const std::vector<int32_t>& Defs = Pick(4) == 0 ? Naval : Land;
    TGroup* G = RandomStack(Pick, Defs);
    ASSERT_TRUE(G);
    TGroup* Out = NewStack(Faction, "Out");
    ASSERT_TRUE(NewUnit(Out, Defs.front(), "Keeper"));
    for (const bool Worst : {true, false}) EXPECT_EQ(G->GetAvgCondition(Worst), PlainMean(*G, Worst));
    const bool Worst = Pick(2) == 0;
    TPowerMemo Memo;
    for (int32_t U = G->Count() - 1; U >= 0 && G->Count() > 1; --U) {
      if (U >= G->Count()) continue;
      TUnit* Unit = G->Get(U);
      ASSERT_EQ(Unit->GetCondition(Worst, Memo), Unit->GetCondition(Worst)) << "round " << Round << ", unit " << U;
      ++Read;
      if (Pick(3) != 0) continue;
      std::map<const TUnit*, int32_t> Before;
      for (const auto& V : *G) Before[V.get()] = V->GetCondition(Worst);
      Out->AddUnit(Unit, updMove);
      Memo.Renew();
      ++Moved;
      for (const auto& V : *G) Changed += Before.at(V.get()) != V->GetCondition(Worst) ? 1 : 0;
    }
  }
  EXPECT_GT(Read, 200);
  EXPECT_GT(Moved, 50);
  EXPECT_GT(Changed, 0) << "a unit leaving changes the conditions of those left";
  EXPECT_EQ(Criticals(), 0) << AllLog();
  rulCohesion = false;
}

// An element whose home area is out of the areas' list reports at each reading of its power: a
// refresh whose sort read the powers and reported reads them again for the sum, which reports
// as often as when the sort read nothing.
TEST_F(RefreshPlain, PowersReadWithReportsAreReadAgain) {
  rulCohesion = true;
  MakeMap(16);
  Models->Get(0)->HomeArea = Areas->Count() + 3;
  TGroup* G = NewStack(Faction, "Far from home");
  for (int32_t D : {0, 4, 7, 0})
    ASSERT_TRUE(NewUnit(G, D, "U"));
  G->Update(updMove);
  auto Reports = [&](const std::function<void()>& Step) {
    ClearLog();
    ErrorCount = 0;
    Step();
    ErrorCount = 0;
    return CountInLog("Out of bounds AreaUID");
  };
  for (const auto& V : *G) V->ResetCachedValues();
  // The sort alone, which leaves each unit's power in its cache; then a refresh whose sort reads
  // no power; then one whose sort reads them all.
  const int32_t Sort = Reports([&] { G->SortUnits(); });
  const int32_t Sum = Reports([&] { G->Update(updMove); });
  for (const auto& V : *G) V->ResetCachedValues();
  const int32_t Both = Reports([&] { G->Update(updMove); });
  EXPECT_GT(Sort, 0);
  EXPECT_GT(Sum, 0);
  EXPECT_EQ(Both, Sort + Sum);
  Models->Get(0)->HomeArea = -1;
  rulCohesion = false;
}

}  // namespace refreshplain
