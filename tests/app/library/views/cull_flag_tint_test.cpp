// A flag's colours: the theme's for the views that follow it, fixed opaque
// ones for the grid's own cells. An unflagged photo is never drawn in a
// flag's green.

#include "library/views/cull_flag_tint.h"

#include <gtest/gtest.h>

namespace vornel::library::test {
namespace {

TEST(CullFlagTintTest, EachFlagHasItsThemeAndCellColour) {
  struct Case {
    CullFlag flag;
    QColor tint;
    QColor cellTint;
  };
  const Case cases[] = {
      {CullFlag::pick, kit::Theme::success(), QColor(79, 191, 116)},
      {CullFlag::reject, kit::Theme::danger(), QColor(240, 138, 106)},
      {CullFlag::none, kit::Theme::textDisabled(), QColor::fromRgbF(0.34f, 0.34f, 0.34f)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flag));
    EXPECT_EQ(cullFlagTint(c.flag), c.tint);
    EXPECT_EQ(cullFlagNsTint(c.flag), c.cellTint);
    EXPECT_EQ(cullFlagNsTint(c.flag).alpha(), 255);
  }
}

}  // namespace
}  // namespace vornel::library::test
