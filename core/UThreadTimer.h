// Timers whose events run on the main thread. The window's frame loop calls
// DispatchThreadTimers once per frame; a timer whose interval has passed since it was enabled
// or last ran runs its event there, so that no game object is touched from another thread.
// Without a frame loop (background hosting, tests) nothing runs until it is called.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

class TThreadTimer {
public:
  using TClock = std::chrono::steady_clock;

  TThreadTimer(int32_t IntervalMs, std::function<void()> OnTimer);
  ~TThreadTimer();
  TThreadTimer(const TThreadTimer&) = delete;
  TThreadTimer& operator=(const TThreadTimer&) = delete;

  void SetEnabled(bool On);
  bool Enabled() const { return FEnabled; }
  int32_t Interval() const { return FIntervalMs; }

private:
  friend int32_t DispatchThreadTimers(TClock::time_point Now);
  int32_t FIntervalMs;
  std::function<void()> FOnTimer;
  bool FEnabled = false;
  TClock::time_point FNext;
};

// Runs the event of every enabled timer that is due at Now; answers how many ran.
int32_t DispatchThreadTimers(TThreadTimer::TClock::time_point Now = TThreadTimer::TClock::now());
