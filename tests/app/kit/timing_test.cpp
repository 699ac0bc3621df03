/*
 * Checks how a specified duration becomes a timer interval in whole milliseconds. The interval
 * comes from the timing source in force, and a scoped source replaces that one until its scope
 * ends.
 */
#include "kit/timing.h"

#include <gtest/gtest.h>

#include <chrono>

namespace vornel::kit {
namespace {

using namespace std::chrono_literals;

TEST(TimingTest, RealSourceKeepsSpecifiedDurationsRoundedUpToWholeMilliseconds) {
  struct Case {
    std::chrono::nanoseconds specified;
    int expectedMs;
  };
  const Case cases[] = {{450ms, 450}, {140ms, 140}, {3200ms, 3200}, {1500us, 2}, {0ns, 0}, {-5ms, 0}};
  for (const Case &c : cases) EXPECT_EQ(timerIntervalMs(c.specified), c.expectedMs) << c.specified.count();
}

TEST(TimingTest, AcceleratedSourceShortensTimersButKeepsThemApartAndPositive) {
  const AcceleratedTiming fast(100);
  const ScopedTimingSource scope(fast);
  // 450 / 100 = 4.5 and 140 / 100 = 1.4 are both rounded up, so the two timers keep their order.
  EXPECT_EQ(timerIntervalMs(450ms), 5);
  EXPECT_EQ(timerIntervalMs(140ms), 2);
  EXPECT_EQ(timerIntervalMs(10ms), 1);  // never zero: a zero timer would overtake shorter ones
  EXPECT_EQ(timerIntervalMs(0ns), 0);
}

TEST(TimingTest, ScopedSourcesNestAndRestore) {
  const AcceleratedTiming fast(10), faster(1000);
  {
    const ScopedTimingSource outer(fast);
    {
      const ScopedTimingSource inner(faster);
      // 3200 / 1000 = 3.2, rounded up: the inner factor replaces the outer 10 and is not
      // multiplied with it.
      EXPECT_EQ(timerIntervalMs(3200ms), 4);
    }
    EXPECT_EQ(timerIntervalMs(3200ms), 320);
  }
  EXPECT_EQ(timerIntervalMs(3200ms), 3200);
}

}  // namespace
}  // namespace vornel::kit
