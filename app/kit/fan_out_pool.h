#pragma once

// The thread pool for work that a background task spreads out and waits for.
//
// A task on the global pool that waits for work it queued on that same pool
// holds a thread while its work needs one: once every thread of the pool is
// such a task (two folder loads at once on a two-core machine), nothing moves
// again. The spread-out work runs here instead, on threads that never wait.

#include <QThreadPool>

namespace vornel::kit {

QThreadPool *fanOutPool();

}  // namespace vornel::kit
