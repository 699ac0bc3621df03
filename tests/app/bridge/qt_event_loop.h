#pragma once

#include <functional>

namespace vornel::test {

// Timers and queued calls need an application object and a running loop; gtest
// gives neither, so tests that need them start one here (once per process).
void ensureCoreApplication();

// Runs the event loop for this long, and for at least a few turns however
// long one takes: for checks that something did not happen, and for work
// queued on this thread a hop or two away.
void runEventLoopFor(int milliseconds);

// Runs the event loop until the condition holds or the time is up; answers
// the condition.
bool runEventLoopUntil(const std::function<bool()> &condition, int timeoutMilliseconds);

}  // namespace vornel::test
