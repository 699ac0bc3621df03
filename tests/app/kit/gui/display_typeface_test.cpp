/*
 * Checks that registering the display typeface makes its family name known to Qt's font database.
 */
#include <gtest/gtest.h>

#include "kit/gui/display_typeface.h"

#include <QFontDatabase>
#include <QStringList>

namespace vornel::kit {
namespace {

TEST(DisplayTypeface, RegistersItsFamily) {
  registerDisplayTypeface();
  EXPECT_TRUE(QFontDatabase::families().contains(displayTypefaceFamily));
}

}  // namespace
}  // namespace vornel::kit
