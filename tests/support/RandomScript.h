// A test's hand on the shared random generator: while one exists, every draw is recorded (its
// N and the answer given, in order), and the answers given to Script are handed out first,
// one per draw; once they are used up the generator's own draws are answered.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/UGlobProcCalendar.h"

namespace qortest {

class TRandomScript {
public:
  TRandomScript() : FOld(RandomHook) {
    Current() = this;
    RandomHook = &Hook;
  }
  ~TRandomScript() {
    RandomHook = FOld;
    Current() = nullptr;
  }
  TRandomScript(const TRandomScript&) = delete;
  TRandomScript& operator=(const TRandomScript&) = delete;

  // Answers of the next draws below N (0 .. N - 1).
  void Script(std::initializer_list<int32_t> Answers) { FAnswers.insert(FAnswers.end(), Answers); }
  // The same given as dice values 1 .. N.
  void Dice(std::initializer_list<int32_t> Values) {
    for (int32_t V : Values) FAnswers.push_back(V - 1);
  }
  // Every draw so far: N and the answer given.
  std::vector<std::pair<int32_t, int32_t>> Draws;

private:
  static TRandomScript*& Current() {
    static TRandomScript* P = nullptr;
    return P;
  }
  static int32_t Hook(int32_t N, int32_t Drawn) {
    TRandomScript& S = *Current();
    if (!S.FAnswers.empty()) {
      Drawn = S.FAnswers.front();
      S.FAnswers.pop_front();
    }
    S.Draws.emplace_back(N, Drawn);
    return Drawn;
  }
  std::deque<int32_t> FAnswers;
  TRandomHook FOld;
};

}  // namespace qortest
