#pragma once

// When work asked for by a burst of requests falls due: once the requests
// rest for a quiet time, as a debounce does, but never later than a maximum
// wait after the oldest change the work has not yet taken in, so that a
// steady stream of requests is still served.

#include <chrono>
#include <optional>

namespace vornel::bridge {

class BoundedDebounce {
 public:
  using Clock = std::chrono::steady_clock;

  BoundedDebounce(Clock::duration quiet, Clock::duration maxWait) : quiet_(quiet), maxWait_(maxWait) {}

  // A request at `now` bringing a change made `age` ago: when the work falls
  // due, which may be `now` or before it when the change waited elsewhere.
  Clock::time_point request(Clock::time_point now, Clock::duration age = {});
  // The work took in every change asked for so far.
  void served() { oldestChange_.reset(); }

 private:
  Clock::duration quiet_;
  Clock::duration maxWait_;
  std::optional<Clock::time_point> oldestChange_;
};

}  // namespace vornel::bridge
