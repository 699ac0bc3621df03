/*
 * Runs a policy built from a surface role and two switches through five combinations, and compares
 * its material, scrim and border with the expected row.
 */
#include "kit/chrome_material_policy.h"

#include <gtest/gtest.h>

namespace vornel::kit {
namespace {

TEST(ChromeMaterialPolicyTest, SettingsSwitchToOpaqueScrimsAndOnlyContrastRaisesBorders) {
  struct Case {
    ChromeMaterialPolicy policy;
    bool usesMaterial;
    double scrim;
    double border;
  };
  // Either switch alone gives scrim 1.0 without material; only the second lifts the border from
  // 0.16 to 0.45. The role shows only with both off: 0.22 against 0.45.
  const Case cases[] = {
      {{ChromeSurfaceRole::Persistent, false, false}, true, 0.22, 0.16},
      {{ChromeSurfaceRole::Hud, true, false}, false, 1.0, 0.16},
      {{ChromeSurfaceRole::Hud, false, true}, false, 1.0, 0.45},
      {{ChromeSurfaceRole::Hud, false, false}, true, 0.45, 0.16},
      {{ChromeSurfaceRole::Persistent, true, true}, false, 1.0, 0.45},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.policy.usesMaterial(), c.usesMaterial);
    EXPECT_DOUBLE_EQ(c.policy.scrimOpacity(), c.scrim);
    EXPECT_DOUBLE_EQ(c.policy.borderOpacity(), c.border);
  }
}

}  // namespace
}  // namespace vornel::kit
