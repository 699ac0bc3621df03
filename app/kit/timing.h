#pragma once

// Where the application's timers get their durations and its ticks their
// time. Timers are written with the durations users feel (0.45 s history
// coalescing, a toast's 3.2 s); tests install a faster source so those rules
// run in milliseconds, while the code under test keeps naming the real value.

#include <chrono>

namespace vornel::kit {

class TimingSource {
 public:
  virtual ~TimingSource() = default;
  // The interval to give a QTimer for a specified duration.
  virtual std::chrono::milliseconds timerInterval(std::chrono::nanoseconds specified) const;
  // The current tick, for measuring how long work took.
  virtual std::chrono::steady_clock::time_point now() const;
};

// Runs every timer `divisor` times faster (never below 1 ms, so ordering
// between timers of different lengths is kept); ticks stay real.
class AcceleratedTiming final : public TimingSource {
 public:
  explicit AcceleratedTiming(double divisor) : divisor_(divisor > 0 ? divisor : 1) {}
  std::chrono::milliseconds timerInterval(std::chrono::nanoseconds specified) const override;

 private:
  double divisor_;
};

// The source in use: the real one unless a test installed another.
const TimingSource &timing();

// The QTimer interval, in whole milliseconds, for a specified duration.
int timerIntervalMs(std::chrono::nanoseconds specified);

// Installs `source` for its lifetime and restores the previous one after;
// meant for tests, on the GUI thread, before timers start.
class ScopedTimingSource {
 public:
  explicit ScopedTimingSource(const TimingSource &source);
  ~ScopedTimingSource();
  ScopedTimingSource(const ScopedTimingSource &) = delete;
  ScopedTimingSource &operator=(const ScopedTimingSource &) = delete;

 private:
  const TimingSource *previous_;
};

}  // namespace vornel::kit
