/*
 * Checks the table of symbol names against the icons drawn from it. One test renders the listed
 * names and inspects their pixels; the other looks up one known name and one unknown name.
 */
#include <gtest/gtest.h>

#include "kit/gui/symbol_icon.h"

#include <QImage>
#include <QPixmap>

namespace vornel::kit {
namespace {

// Every symbol of the table draws visible pixels in its tint.
TEST(SymbolIcon, EveryTableIconRendersInItsTint) {
  const QStringList names = symbolNames();
  ASSERT_TRUE(names.contains(QStringLiteral("bandage")));
  const QColor tint(255, 0, 0);
  for (const QString &name : names) {
    const QIcon icon = symbolIcon(name, tint);
    ASSERT_FALSE(icon.isNull()) << name.toStdString();
    const QImage image = icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    bool onlyTint = true;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor pixel = image.pixelColor(x, y);
        // Edge pixels may be partly transparent; they count as painted and must still carry the
        // pure tint, with only their alpha lower.
        if (pixel.alpha() == 0) continue;
        ++painted;
        onlyTint = onlyTint && pixel.red() == 255 && pixel.green() == 0 && pixel.blue() == 0;
      }
    }
    // A blank picture has no wrong colour to show, so the number of painted pixels is checked as
    // well.
    EXPECT_GT(painted, 16) << name.toStdString();
    EXPECT_TRUE(onlyTint) << name.toStdString();
  }
}

TEST(SymbolIcon, BandageIsTheBandaidAndUnknownNamesAreEmpty) {
  EXPECT_TRUE(symbolSvgPath(QStringLiteral("bandage")).endsWith(QStringLiteral("/bandaid.svg")));
  EXPECT_TRUE(symbolIcon(QStringLiteral("no.such.symbol")).isNull());
  EXPECT_TRUE(symbolSvgPath(QStringLiteral("no.such.symbol")).isEmpty());
}

}  // namespace
}  // namespace vornel::kit
