/*
 * Checks the curve interpolation against worked values, then its tangents and the way it thins
 * points that nearly share an x.
 */
#include "document/mono_interp.h"

#include <gtest/gtest.h>

namespace vornel::bridge {
namespace {

TEST(MonoInterpTest, WorkedCurves) {
  struct Sample {
    double x, y;
  };
  struct Case {
    const char *name;
    QList<CurvePointM> points;
    QList<Sample> samples;
  };
  // Points may come unsorted, the end values hold outside them (-1 gives 0, 2 gives 1), and with
  // no points x comes back unchanged.
  const Case cases[] = {
      {"steep start, limited", {{0, 0}, {0.1, 0.5}, {1, 1}}, {{0.05, 0.292071}, {0.5, 0.877988}}},
      {"s-curve", {{0, 0}, {0.25, 0.2}, {0.75, 0.8}, {1, 1}}, {{0.1, 0.0752}, {0.5, 0.5}, {0.9, 0.9248}}},
      {"peak not zeroed",
       {{0, 0}, {0.4, 1}, {0.6, 0.2}, {1, 1}},
       {{0.3, 0.932812}, {0.45, 0.863281}, {0.5, 0.60625}, {0.4, 1}}},
      {"identity", {{1, 1}, {0, 0}}, {{0.25, 0.25}, {0.7, 0.7}, {-1, 0}, {2, 1}}},
      {"one point", {{0.5, 0.8}}, {{0, 0.8}, {0.5, 0.8}, {3, 0.8}}},
      {"no points", {}, {{0.3, 0.3}, {1.7, 1.7}}},
      {"flat segment", {{0, 0.2}, {0.5, 0.6}, {1, 0.6}}, {{0.75, 0.6}, {0.9, 0.6}}},
  };
  for (const Case &c : cases)
    for (const Sample &s : c.samples) EXPECT_NEAR(MonoInterp(c.points).eval(s.x), s.y, 5e-7) << c.name << " " << s.x;
}

TEST(MonoInterpTest, LimitedTangentsAndThinning) {
  const MonoInterp steep({{0, 0}, {0.1, 0.5}, {1, 1}});
  ASSERT_EQ(steep.tangents().size(), 3u);
  // The segments' slopes are 5 and 0.5556, so the last two tangents start at their mean 2.7778 and
  // at 0.5556, which is 5 and 1 times the second slope. As 5² + 1² = 26 exceeds 9, both are scaled
  // by 3/√26 = 0.5883.
  EXPECT_NEAR(steep.tangents()[1], 1.6343, 1e-4);
  EXPECT_NEAR(steep.tangents()[2], 0.3269, 1e-4);

  // Same x: the earlier point in the input wins.
  const MonoInterp duplicate({{0.5, 0.9}, {0, 0}, {0.5, 0.1}, {1, 1}});
  EXPECT_EQ(duplicate.ys(), (std::vector<double>{0, 0.9, 1}));
  // A run of points each within 1e-9 of the one before keeps only its first.
  const MonoInterp run({{0.5, 0.2}, {0.5 + 0.6e-9, 0.3}, {0.5 + 1.2e-9, 0.4}});
  EXPECT_EQ(run.xs().size(), 1u);
  EXPECT_EQ(run.eval(0.9), 0.2);
}

}  // namespace
}  // namespace vornel::bridge
