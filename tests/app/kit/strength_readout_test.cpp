/*
 * Checks that a strength from 0 to 1 reads as a whole percentage, with 87.5 rounding up to 88%.
 */
#include "kit/strength_readout.h"

#include <gtest/gtest.h>

namespace vornel::kit {
namespace {

TEST(StrengthReadoutTest, StrengthReadsAsAWholePercentage) {
  const std::pair<double, QString> cases[] = {{0, "0%"}, {0.25, "25%"}, {0.875, "88%"}, {1, "100%"}};
  for (const auto &[strength, text] : cases) EXPECT_EQ(strengthReadout(strength), text);
}

}  // namespace
}  // namespace vornel::kit
