// The set-up widens its theaters on region numbers: on random maps of a few hundred regions
// (texts of one to three digits, so that their text order is not their numeric order), for
// random theaters, exclusions and steps, the widened regions written as lines are the lines of
// TArea::Expand; lists it cannot read so, and links that leave the map, are left to Expand.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support_fixture.h"

#include "database/UArea.h"
#include "database/URegionDef.h"
#include "factions/UFactionTheaters.h"

using namespace factiontest;

namespace {

class TheaterWidening_ : public TSupportTest {
protected:
  // Regions up to Count on the ring's map, each with up to four random links (one way only,
  // as a map may have them); with Outside, now and then a link to a region the map lacks.
  void GrowMap(int32_t Count, bool Outside) {
    for (int32_t I = RegionDefs->Count(); I < Count; ++I) {
      auto R = std::make_unique<TRegionDef>();
      R->UID = I;
      R->Name = "Region " + std::to_string(I);
      RegionDefs->Add(std::move(R));
    }
    for (int32_t I = 0; I < Count; ++I) {
      TRegionDef* D = RegionDefs->Get(I);
      const int32_t Links = static_cast<int32_t>(Rng() % 5);
      for (int32_t K = 0; K < Links; ++K) {
        const int32_t To = static_cast<int32_t>(Rng() % static_cast<uint32_t>(Count));
        if (!D->Links.FindByUID(To)) D->Links.AddLink(To);
      }
      if (Outside && Rng() % 40 == 0) D->Links.AddLink(Rng() % 2 ? Count + 3 : -1);
    }
  }
  int32_t Pick(int32_t Count) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(Count)); }
  std::mt19937 Rng{20261215};
};

struct TWidened {
  bool Read = false, Widened = false;
  std::string Lines;
};

// The theater widened on numbers as the set-up does, the result written as its lines.
TWidened WidenByNumbers(TTheaterWidener& W, const TIntList& Theater, int32_t Steps, const TIntList& Excl,
                        int32_t Count) {
  TWidened Out;
  Out.Read = W.Read(Theater);
  if (!Out.Read) return Out;
  std::vector<char> Excluded(static_cast<size_t>(Count), 0);
  for (int32_t I = 0; I < Excl.Count(); ++I) Excluded[static_cast<size_t>(Excl.GetInt(I))] = 1;
  std::vector<int32_t> Into;
  Out.Widened = W.Widen(Steps, Excluded, Into);
  TIntList L;
  for (const int32_t R : Into) L.AddInt(R);
  Out.Lines = L.Serialize();
  return Out;
}

}  // namespace

TEST_F(TheaterWidening_, RandomTheatersWidenAsExpandListsThem) {
  constexpr int32_t Count = 300;
  GrowMap(Count, false);
  const TLinkTable Links(*RegionDefs);
  TTheaterWidener W(Links);
  for (int32_t Case = 0; Case < 400; ++Case) {
    TArea T;
    const int32_t Lines = 1 + Pick(12);
    // Distinct regions, in any order, near one another or anywhere on the map.
    const int32_t Base = Pick(Count);
    for (int32_t I = 0; I < Lines; ++I) {
      const int32_t R = Case % 2 ? (Base + Pick(25)) % Count : Pick(Count);
      if (!T.HasRegion(R)) T.AddInt(R);
    }
    TIntList Excl;
    const int32_t Excluded = Case % 3 == 0 ? 0 : Pick(40);
    for (int32_t I = 0; I < Excluded; ++I) Excl.AddInt(Pick(Count));
    const int32_t Steps = Pick(5);
    SCOPED_TRACE("case " + std::to_string(Case) + ": " + T.Serialize() + " steps " + std::to_string(Steps) +
                 " excluding " + Excl.Serialize());
    const TWidened Got = WidenByNumbers(W, T, Steps, Excl, Count);
    ASSERT_TRUE(Got.Read && Got.Widened);
    T.Expand(Steps, false, &Excl);
    ASSERT_EQ(Got.Lines, T.Serialize());
  }
}

// Lines in another form than AddInt's, a region named twice or one the map lacks are not read
// (the caller expands such a theater); a list read again after one of them is read afresh.
TEST_F(TheaterWidening_, ListsNotOfPlainDistinctRegionsAreLeftToExpand) {
  constexpr int32_t Count = 120;
  GrowMap(Count, false);
  const TLinkTable Links(*RegionDefs);
  TTheaterWidener W(Links);
  const std::vector<std::pair<std::vector<std::string>, bool>> Cases = {
      {{"4", "17", "105"}, true}, {{"0"}, true},         {{}, true},
      {{"4", "05"}, false},       {{"4", "17", "4"}, false}, {{"4", "-1"}, false},
      {{"120"}, false},           {{"4", " 5"}, false},  {{"4", "x"}, false},
      {{"99999999999"}, false},   {{"119", "+3"}, false},
  };
  TIntList Excl;
  for (const auto& [Texts, Plain] : Cases) {
    TArea T;
    for (const std::string& S : Texts) T.Add(S);
    SCOPED_TRACE(T.Serialize());
    EXPECT_EQ(W.Read(T), Plain);
    // Read again after a list it refused, a plain list widens as Expand lists it.
    TArea Plain2;
    for (const int32_t R : {3, 17, 105}) Plain2.AddInt(R);
    const TWidened Got = WidenByNumbers(W, Plain2, 2, Excl, Count);
    ASSERT_TRUE(Got.Read && Got.Widened);
    Plain2.Expand(2, false, &Excl);
    EXPECT_EQ(Got.Lines, Plain2.Serialize());
  }
}

TEST_F(TheaterWidening_, ALinkOutOfTheMapOnTheWayIsLeftToExpand) {
  constexpr int32_t Count = 200;
  GrowMap(Count, true);
  const TLinkTable Links(*RegionDefs);
  TTheaterWidener W(Links);
  int32_t Refused = 0;
  for (int32_t Case = 0; Case < 200; ++Case) {
    TArea T;
    T.AddInt(Pick(Count));
    const int32_t Steps = 1 + Pick(4);
    TIntList Excl;
    const TWidened Got = WidenByNumbers(W, T, Steps, Excl, Count);
    ASSERT_TRUE(Got.Read);
    if (!Got.Widened) {
      ++Refused;
      continue;
    }
    T.Expand(Steps, false, &Excl);
    ASSERT_EQ(Got.Lines, T.Serialize()) << "case " << Case;
  }
  EXPECT_GT(Refused, 0) << "some walks met a link out of the map";
}
