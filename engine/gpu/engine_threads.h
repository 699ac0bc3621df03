#pragma once

namespace vornel::gpu {

// How many threads the engine's parallel work may run on: every processor
// but one, so that the application's interface thread finds a free one
// whenever it wakes during a long export or render instead of waiting behind
// the engine's workers. With two processors or fewer, all of them: giving
// one up would halve the work's speed.
int engine_threads(int processors);

// The same for the processors this process may run on.
int engine_threads();

}  // namespace vornel::gpu
