// The attacker draw of a battle round over 50 to 5,000 committed elements, each of
// initiative 3 to 15 (9 to 225 copies) and rate of fire 2, acting until every one has spent
// its fire actions, each action a fixed damage. Interleaved round by round:
// - the engine's draw (copies kept per entry, a changed entry weighed again) beside a plain
//   loop of as many actions, each a uniform pick among the elements still able to act (the
//   aim: within 3 times the plain loop, and no worse than linear in the elements);
// - the engine's draw beside a bag rebuilt for every action, as the rule reads (quadratic),
//   up to 500 elements; both must pick the same elements in the same order.
// "bench_battledraw --rounds N" sets the number of rounds (9 by default), "--only N" one size.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/UPositionBag.h"
#include "bench/BenchHarness.h"
#include "core/UGlobProcCalendar.h"
#include "core/URandomBag.h"

namespace {

constexpr int32_t RateOfFire = 2;
constexpr int32_t Damage = 3;

struct TField {
  std::vector<int32_t> Copies;  // initiative squared per element
};

TField MakeField(int32_t N) {
  TField F;
  RandSeed = 12345;
  for (int32_t I = 0; I < N; ++I) {
    const int32_t Ini = 3 + Random(13);
    F.Copies.push_back(Ini * Ini);
  }
  return F;
}

// The engine's draw: one tree of copies, an entry that spent its fire actions weighs 0.
int64_t KeptDraw(const TField& F, std::vector<int32_t>* Order) {
  RandSeed = 777;
  TPositionBag Bag;
  Bag.Assign(F.Copies);
  std::vector<int32_t> Shots(F.Copies.size(), 0);
  int64_t Hits = 0;
  while (Bag.Total() > 0) {
    const int32_t I = Bag.Draw(false);
    if (Order) Order->push_back(I);
    Hits += Damage;
    if (++Shots[static_cast<size_t>(I)] >= RateOfFire) Bag.Set(I, 0);
  }
  return Hits;
}

// The rule as it reads: the bag built anew from every entry before every action.
int64_t RebuiltDraw(const TField& F, std::vector<int32_t>* Order) {
  RandSeed = 777;
  std::vector<int32_t> Shots(F.Copies.size(), 0);
  int64_t Hits = 0;
  TRandomBag Bag;
  for (;;) {
    Bag.Clear();
    for (size_t I = 0; I < F.Copies.size(); ++I)
      if (Shots[I] < RateOfFire) Bag.Add(static_cast<int32_t>(I), F.Copies[I], false);
    if (Bag.Count() == 0) break;
    const int32_t I = Bag.Draw(false, false);
    if (Order) Order->push_back(I);
    Hits += Damage;
    ++Shots[static_cast<size_t>(I)];
  }
  return Hits;
}

// A plain loop of as many actions: a uniform pick among the elements still able to act.
int64_t PlainLoop(const TField& F) {
  RandSeed = 777;
  std::vector<int32_t> Able(F.Copies.size());
  for (size_t I = 0; I < Able.size(); ++I) Able[I] = static_cast<int32_t>(I);
  std::vector<int32_t> Shots(F.Copies.size(), 0);
  int64_t Hits = 0;
  while (!Able.empty()) {
    const size_t K = static_cast<size_t>(Random(static_cast<int32_t>(Able.size())));
    const int32_t I = Able[K];
    Hits += Damage;
    if (++Shots[static_cast<size_t>(I)] >= RateOfFire) {
      Able[K] = Able.back();
      Able.pop_back();
    }
  }
  return Hits;
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = bench::RoundsFromArgs(argc, argv, 9);
  const int Only = bench::OnlyFromArgs(argc, argv);
  for (int32_t N : {50, 500, 5000}) {
    if (Only && Only != N) continue;
    const TField F = MakeField(N);
    const int Repeat = 200000 / N;  // about the same number of actions per size
    std::vector<int32_t> A, B;
    bench::Check(KeptDraw(F, &A) == RebuiltDraw(F, &B), "hits");
    bench::Check(A == B, "the elements drawn");
    int64_t Sink = 0;
    const bench::TComparison Plain = bench::Compare(
        Rounds, [&] { for (int R = 0; R < Repeat; ++R) Sink += KeptDraw(F, nullptr); },
        [&] { for (int R = 0; R < Repeat; ++R) Sink += PlainLoop(F); });
    const double PerAction = Plain.MedianCpu(true) * 1e6 / (static_cast<double>(Repeat) * RateOfFire * N);
    bench::Print("draw of " + std::to_string(N) + " elements x" + std::to_string(Repeat), "kept", "plain", Plain,
                 true);
    std::printf("  %.1f ns of CPU per element-action with the kept weights\n", PerAction);
    if (N <= 500) {
      const int Fewer = std::max(1, 2000 / N);  // the rebuilt bag is quadratic
      const bench::TComparison Rebuilt = bench::Compare(
          Rounds, [&] { for (int R = 0; R < Fewer; ++R) Sink += KeptDraw(F, nullptr); },
          [&] { for (int R = 0; R < Fewer; ++R) Sink += RebuiltDraw(F, nullptr); });
      bench::Print("draw of " + std::to_string(N) + " elements x" + std::to_string(Fewer), "kept", "rebuilt",
                   Rebuilt, true);
    }
    if (Sink == 42) std::printf("\n");
  }
  return 0;
}
