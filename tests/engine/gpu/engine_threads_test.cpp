/*
 * Checks the thread count for a processor count: one or two processors are all used, and the
 * larger cases leave one free.
 */
#include "gpu/engine_threads.h"

#include <gtest/gtest.h>

namespace vornel::gpu {
namespace {

TEST(EngineThreads, OneProcessorIsLeftFreeWhereThatCostsLessThanHalfTheSpeed) {
  struct Case {
    int processors;
    int threads;
  };
  for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{8, 7}, Case{64, 63}})
    EXPECT_EQ(engine_threads(c.processors), c.threads) << c.processors;
}

}  // namespace
}  // namespace vornel::gpu
