#pragma once

// The thread pool for background tasks that only read the user's files
// (folder scans, marks, sidecar scans) and may wait for work they spread
// over the fan-out pool. Nothing on it writes, so quitting need not wait for
// it: a read from a hung network mount may never end. Tasks that write the
// user's data stay on the global pool, which quitting waits for.

#include <QThreadPool>

namespace vornel::kit {

QThreadPool *fileReadingPool();

}  // namespace vornel::kit
