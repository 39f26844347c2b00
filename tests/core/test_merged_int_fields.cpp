// The integer fields of a value read in one walk answer as each field read on its own, for
// fields of every form, delimiters doubled, leading and closing, and more or fewer fields
// than asked for.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/UKeyLine.h"
#include "core/ZuProcUtils.h"

namespace {

void ExpectAsEachField(const std::string& S, char Delim, int32_t Count) {
  std::vector<int32_t> Got(static_cast<size_t>(Count) + 1, 777);
  MergedIntFields(S, Delim, Got.data(), Count);
  for (int32_t I = 0; I < Count; ++I)
    ASSERT_EQ(Got[static_cast<size_t>(I)], StrToIntSafe(GetWord(S, I + 1, Delim, true), true, 0))
        << ::testing::PrintToString(S) << " field " << I + 1 << " of " << Count;
  // Nothing is written beyond the fields asked for.
  ASSERT_EQ(Got[static_cast<size_t>(Count)], 777) << ::testing::PrintToString(S);
}

TEST(MergedIntFields, AsEachFieldReadAlone) {
  const std::string Cases[] = {"",          "|",          "||",         "1|2|3|4|5|6|0|0|0|0|0|0", "9||9|9",
                               "|7|",       "9|x|7",      " 5 | 6 |",   "-|--3|3-",                "0012|-0|+4",
                               "2147483647|2147483648|-2147483648|99999999999",
                               "0x10|1e3|\t8\t", "1|2|3|4|5|6|7|8|9|10|11|12|13|14"};
  for (const std::string& S : Cases)
    for (int32_t Count : {0, 1, 3, 12, 20}) ExpectAsEachField(S, '|', Count);
  std::mt19937 Rng(12);
  const std::string Pieces[] = {"|", "|", "||", "0", "7", "-3", "123456789", "1234567890", " ", "x", "-", ",", "\t"};
  for (int32_t Round = 0; Round < 20000; ++Round) {
    std::string S;
    for (size_t N = Rng() % 30; N > 0; --N) S += Pieces[Rng() % std::size(Pieces)];
    ExpectAsEachField(S, Rng() % 4 ? '|' : ',', static_cast<int32_t>(Rng() % 16));
    if (HasFailure()) break;
  }
}

}  // namespace
