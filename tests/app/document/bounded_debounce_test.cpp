/*
 * Plays lists of timed requests against the debounce and checks when each change is served. A
 * burst is served after a quiet time, but no later than a maximum wait counted from its oldest
 * change. Time is passed in as numbers, so nothing sleeps and the results are exact. The caller
 * has to keep the due time and report back once the work has run.
 */
#include "document/bounded_debounce.h"

#include <gtest/gtest.h>

#include <vector>

namespace vornel::bridge {
namespace {

using std::chrono::milliseconds;
using Clock = BoundedDebounce::Clock;

// Requests at these times (ms from the start), each bringing a change made
// `age` before it; the work runs whenever its due time has come before the
// next request. Answers when each change was served.
struct Request {
  // Must not decrease from one request to the next, as the simulation walks through them in order.
  int at;
  int age = 0;
};

std::vector<int> servedTimes(const std::vector<Request> &requests, milliseconds quiet, milliseconds maxWait) {
  const Clock::time_point start{};
  BoundedDebounce debounce(quiet, maxWait);
  // -1 marks a change that was never served, so a lost one shows in the comparison.
  std::vector<int> served(requests.size(), -1);
  std::optional<Clock::time_point> due;
  size_t firstWaiting = 0;
  // Serves all waiting changes before `end` at the same moment, then tells the debounce that the
  // burst is over.
  const auto serveUpTo = [&](size_t end, Clock::time_point at) {
    for (; firstWaiting < end; ++firstWaiting)
      served[firstWaiting] = int(std::chrono::duration_cast<milliseconds>(at - start).count());
    debounce.served();
    due.reset();
  };
  for (size_t i = 0; i < requests.size(); ++i) {
    const Clock::time_point now = start + milliseconds(requests[i].at);
    // Work due at exactly this time runs before the new request, which then starts a burst of its
    // own.
    if (due && *due <= now) serveUpTo(i, *due);
    due = debounce.request(now, milliseconds(requests[i].age));
    // A change that has waited too long is due on arrival, so this request is part of what is
    // served.
    if (*due <= now) serveUpTo(i + 1, now);
  }
  if (due) serveUpTo(requests.size(), *due);
  return served;
}

TEST(BoundedDebounceTest, ABurstIsServedOnceItRestsOrOnceItsOldestChangeWaitedLongEnough) {
  const milliseconds quiet(500);
  const milliseconds maxWait(1000);
  struct Case {
    const char *name;
    std::vector<Request> requests;
    std::vector<int> served;
  };
  // With 450 ms between changes, the request at 900 would rest until 1400, but the first change
  // caps it at 1000. The one at 1350 starts anew and is served at 1850. In the last case the
  // second change was made at 250 - 900 = -650, so the maximum is reached at 350.
  const Case cases[] = {
      {"one request", {{0}}, {500}},
      {"two 300 ms apart: one run, a rest after the second", {{0}, {300}}, {800, 800}},
      {"a rest between bursts", {{0}, {700}}, {500, 1200}},
      {"a change every 250 ms: served each second",
       {{0}, {250}, {500}, {750}, {1000}, {1250}, {1500}, {1750}, {2000}, {2250}},
       {1000, 1000, 1000, 1000, 2000, 2000, 2000, 2000, 2750, 2750}},
      {"a change every 450 ms", {{0}, {450}, {900}, {1350}}, {1000, 1000, 1000, 1850}},
      {"a change that already waited elsewhere", {{0, 600}}, {400}},
      {"a change that waited beyond the maximum: at once", {{100, 1500}}, {100}},
      {"an older change than the burst's first", {{0}, {250, 900}}, {350, 350}},
  };
  for (const Case &c : cases) EXPECT_EQ(servedTimes(c.requests, quiet, maxWait), c.served) << c.name;
}

}  // namespace
}  // namespace vornel::bridge
