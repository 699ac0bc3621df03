#include "library/photo_reads_at_quit.h"

#include "kit/fan_out_pool.h"
#include "kit/file_reading_pool.h"
#include "library/sharpness_store.h"
#include "library/thumbnail_provider.h"
#include "bridge/shared_engine.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace vornel::library {

bool photoReadsEndWithin(std::chrono::milliseconds bound) {
  const QDeadlineTimer deadline(bound);
  const auto left = [&] { return int(std::max<qint64>(0, deadline.remainingTime())); };
  // Thumbnails and focus scores not started yet are dropped at once; the
  // scans wait for what they spread over the fan-out pool, so they are
  // waited for before it.
  return ThumbnailProvider::shared().dropPendingAndWait(left()) && SharpnessStore::scoringEndsWithin(left()) &&
         kit::fileReadingPool()->waitForDone(left()) && kit::fanOutPool()->waitForDone(left()) &&
         bridge::SharedEngine::workLeftBehindEndsWithin(std::chrono::milliseconds(left()));
}

}  // namespace vornel::library
