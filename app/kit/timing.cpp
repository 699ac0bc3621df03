/*
 * Supplies timer intervals and clock ticks through one process-wide source that can be swapped.
 * timerIntervalMs() asks timing() for the source at each call, so a swap affects only intervals
 * requested afterwards. A null pointer in the shared slot stands for the real source.
 */
#include "kit/timing.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace vornel::kit {

namespace {

const TimingSource &realTiming() {
  static const TimingSource source;
  return source;
}

std::atomic<const TimingSource *> &installed() {
  static std::atomic<const TimingSource *> source{nullptr};
  return source;
}

std::chrono::milliseconds roundedUp(double milliseconds) {
  // Rounding up keeps a timer from firing early (4.5 ms becomes 5), and the INT_MAX bound lets
  // timerIntervalMs() narrow the count to int.
  const double bounded = std::clamp(std::ceil(milliseconds), 0.0, double(INT_MAX));
  return std::chrono::milliseconds(static_cast<long long>(bounded));
}

}  // namespace

std::chrono::milliseconds TimingSource::timerInterval(std::chrono::nanoseconds specified) const {
  return roundedUp(std::chrono::duration<double, std::milli>(specified).count());
}

std::chrono::steady_clock::time_point TimingSource::now() const { return std::chrono::steady_clock::now(); }

std::chrono::milliseconds AcceleratedTiming::timerInterval(std::chrono::nanoseconds specified) const {
  if (specified <= std::chrono::nanoseconds::zero()) return std::chrono::milliseconds(0);
  return std::max(std::chrono::milliseconds(1),
                  roundedUp(std::chrono::duration<double, std::milli>(specified).count() / divisor_));
}

const TimingSource &timing() {
  const TimingSource *source = installed().load();
  return source ? *source : realTiming();
}

int timerIntervalMs(std::chrono::nanoseconds specified) {
  return static_cast<int>(timing().timerInterval(specified).count());
}

// Only the address is kept, so the source must outlive this object; nested scopes must end in
// reverse order to restore correctly.
ScopedTimingSource::ScopedTimingSource(const TimingSource &source) : previous_(installed().exchange(&source)) {}

ScopedTimingSource::~ScopedTimingSource() { installed().store(previous_); }

}  // namespace vornel::kit
