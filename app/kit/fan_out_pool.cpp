/*
 * Hands out one pool for the whole process, made on first use.
 */
#include "kit/fan_out_pool.h"

namespace vornel::kit {

QThreadPool *fanOutPool() {
  static QThreadPool pool;
  return &pool;
}

}  // namespace vornel::kit
