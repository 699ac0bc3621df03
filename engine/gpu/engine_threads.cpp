/*
 * Takes the processor count from oneTBB and turns it into a worker count: 8 gives 7, 2 stays 2.
 */
#include "gpu/engine_threads.h"

#include <tbb/info.h>

namespace vornel::gpu {

int engine_threads(int processors) { return processors > 2 ? processors - 1 : processors; }

int engine_threads() { return engine_threads(tbb::info::default_concurrency()); }

}  // namespace vornel::gpu
