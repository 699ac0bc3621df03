/*
 * Keeps one shared pool, created when it is first asked for.
 */
#include "kit/file_reading_pool.h"

namespace vornel::kit {

QThreadPool *fileReadingPool() {
  static QThreadPool pool;
  return &pool;
}

}  // namespace vornel::kit
