#include "shell/models/window_placement.h"

#include <gtest/gtest.h>

namespace vornel::shell {
namespace {

TEST(WindowPlacement, CentredOnTheOwnerAndKeptOnTheScreen) {
  // A 1920 × 1080 screen whose top 28 points are the menu bar.
  const QRect screen(0, 28, 1920, 1052);
  struct Case {
    const char *name;
    QRect owner;
    QSize size;
    QPoint expected;
  };
  const Case cases[] = {
      {"centred", {200, 100, 1280, 800}, {600, 400}, {540, 300}},
      {"owner near the top: below the menu bar", {200, 28, 1000, 200}, {600, 400}, {400, 28}},
      {"owner off the right edge", {1600, 300, 800, 600}, {600, 400}, {1320, 400}},
      {"larger than the screen", {0, 28, 1920, 1052}, {2400, 1200}, {0, 28}},
  };
  for (const Case &c : cases) EXPECT_EQ(centredPlacement(c.owner, c.size, screen), c.expected) << c.name;
  // Without a screen to keep to, simply centred.
  EXPECT_EQ(centredPlacement({200, 100, 1280, 800}, {600, 400}, QRect()), QPoint(540, 300));
}

}  // namespace
}  // namespace vornel::shell
