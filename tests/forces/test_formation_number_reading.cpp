// The formation number read from a stack's name, against a plain word-by-word reading.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "forces/UGroup.h"

namespace {

// Split on spaces, drop one trailing "." from a word longer than it, take the first word made
// only of numerals, and sum its letters, one counting negatively before a larger one.
int32_t PlainRoman(const std::string& Name) {
  auto Value = [](char C) {
    const std::string Letters = "IVXLCDM";
    const int32_t Of[] = {1, 5, 10, 50, 100, 500, 1000};
    const size_t K = Letters.find(C);
    return C != '\0' && K != std::string::npos ? Of[K] : 0;
  };
  std::vector<std::string> Words;
  std::string Cur;
  for (char C : Name) {
    if (C == ' ') {
      Words.push_back(Cur);
      Cur.clear();
    } else {
      Cur += C;
    }
  }
  Words.push_back(Cur);
  for (std::string W : Words) {
    if (W.size() > 1 && W.back() == '.') W.pop_back();
    if (W.empty()) continue;
    bool All = true;
    for (char C : W) All = All && Value(C) != 0;
    if (!All) continue;
    int64_t Total = 0;
    for (size_t K = 0; K < W.size(); ++K) {
      const int32_t V = Value(W[K]);
      Total += K + 1 < W.size() && V < Value(W[K + 1]) ? -V : V;
    }
    return static_cast<int32_t>(Total);
  }
  return -1;
}

TEST(FormationNumberReading, RomanNamesReadAsTheirNumber) {
  struct Case {
    std::string Name;
    int32_t Want;
  };
  const std::vector<Case> Cases = {
      {"XII. Fleet", 12},
      {"Fleet XIV", 14},
      {"  MCMXCIX.  Army ", 1999},
      {"IIII. Corps", 4},       // not canonical, read letter by letter
      {"IM Corps", 999},        // likewise
      {"Grand Fleet", -1},
      {"", -1},
      {"   ", -1},
      {".", -1},
      {"X..", -1},              // only one closing dot is taken off
      {".X", -1},
      {"X.X V", 5},             // a dot inside a word spoils it
      {"x. Fleet", -1},         // lower case letters are not numerals
      {"CIVILIAN War", -1},     // numerals followed by other letters
      {"Mixed\tIV V", 5},       // a tab does not part words
      {"Vth Army II.", 2},
      {"\xC3\x89lite I", 1},
      {"I.", 1},
      {"Army I", 1},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(TGroup::FormationNumberIn(C.Name, false), C.Want) << '"' << C.Name << '"';
    EXPECT_EQ(PlainRoman(C.Name), C.Want) << "plain reading of \"" << C.Name << '"';
  }
}

TEST(FormationNumberReading, RandomNamesReadAsThePlainReading) {
  // Mostly numerals, dots and spaces, so that words that nearly are numbers are common.
  const std::string Alphabet = "IVXLCDM.  .IXMa\tiz\xC3-";
  std::mt19937 Rng(81);
  std::uniform_int_distribution<size_t> Pick(0, Alphabet.size() - 1);
  std::uniform_int_distribution<int> Length(0, 14);
  for (int N = 0; N < 20000; ++N) {
    std::string Name;
    const int L = Length(Rng);
    for (int K = 0; K < L; ++K) Name += Alphabet[Pick(Rng)];
    ASSERT_EQ(TGroup::FormationNumberIn(Name, false), PlainRoman(Name)) << '"' << Name << '"';
  }
  // A long numeral sums past what small names reach.
  const std::string Long = std::string(5000, 'M') + "CM. Fleet";
  EXPECT_EQ(TGroup::FormationNumberIn(Long, false), PlainRoman(Long));
  EXPECT_EQ(TGroup::FormationNumberIn(Long, false), 5000900);
}

}  // namespace
