#include <gtest/gtest.h>

#include "basics/fullscreen_action.h"

namespace vornel::shell {
namespace {

TEST(FullscreenAction, DecisionTable) {
  using A = FullscreenAction;
  struct Case {
    bool inFlight, desired, isFull, owns;
    A expected;
  } cases[] = {
      // Nothing is asked while a transition runs, whatever else holds.
      {true, true, false, false, A::None},
      {true, false, true, true, A::None},
      {true, true, true, true, A::None},
      {true, false, false, false, A::None},
      // Presentation wanted: enter unless already full.
      {false, true, false, false, A::Enter},
      {false, true, false, true, A::Enter},
      {false, true, true, false, A::None},
      {false, true, true, true, A::None},
      // Presentation over: leave only a full screen presentation entered.
      {false, false, true, true, A::Exit},
      {false, false, true, false, A::None},
      {false, false, false, true, A::None},
      {false, false, false, false, A::None},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fullscreenAction(c.desired, c.isFull, c.owns, c.inFlight), c.expected)
        << "inFlight " << c.inFlight << " desired " << c.desired << " full " << c.isFull << " owns " << c.owns;
  }
}

}  // namespace
}  // namespace vornel::shell
