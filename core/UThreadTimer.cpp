#include "core/UThreadTimer.h"

#include <algorithm>
#include <vector>

namespace {

// The living timers, in creation order; only the main thread touches them.
std::vector<TThreadTimer*>& Timers() {
  static std::vector<TThreadTimer*> List;
  return List;
}

}  // namespace

TThreadTimer::TThreadTimer(int32_t IntervalMs, std::function<void()> OnTimer)
    : FIntervalMs(std::max<int32_t>(IntervalMs, 2)), FOnTimer(std::move(OnTimer)) {
  Timers().push_back(this);
}

TThreadTimer::~TThreadTimer() {
  auto& L = Timers();
  L.erase(std::remove(L.begin(), L.end(), this), L.end());
}

void TThreadTimer::SetEnabled(bool On) {
  if (On && !FEnabled) FNext = TClock::now() + std::chrono::milliseconds(FIntervalMs);
  FEnabled = On;
}

int32_t DispatchThreadTimers(TThreadTimer::TClock::time_point Now) {
  // An event may free timers (its own among them): walk a copy and skip the ones gone.
  const std::vector<TThreadTimer*> Due = Timers();
  int32_t Ran = 0;
  for (TThreadTimer* T : Due) {
    auto& L = Timers();
    if (std::find(L.begin(), L.end(), T) == L.end()) continue;
    if (!T->FEnabled || Now < T->FNext || !T->FOnTimer) continue;
    T->FNext = Now + std::chrono::milliseconds(T->FIntervalMs);
    ++Ran;
    T->FOnTimer();
  }
  return Ran;
}
