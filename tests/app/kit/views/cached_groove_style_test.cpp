// A scroll bar drawn with its groove's picture looks exactly as one drawn
// by the style alone: at both pixel ratios, at the top, middle and end of
// its range, pressed on its handle, disabled, and after its palette changed
// under a picture already made.

#include "kit/views/cached_groove_style.h"

#include "widget_test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

namespace vornel::kit {
namespace {

// The bar drawn over a background of two colours, so a pixel left undrawn
// would show.
QImage drawn(QScrollBar &bar, double ratio) {
  QImage image(QSizeF(bar.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(QColor(200, 40, 90));
  QPainter painter(&image);
  painter.fillRect(QRect(0, 0, bar.width(), bar.height() / 2), QColor(20, 180, 240));
  bar.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

TEST(CachedGrooveStyleTest, DrawsWhatTheStyleDraws) {
  test::ensureWidgetApplication();
  QScrollBar plain(Qt::Vertical);
  QScrollBar cached(Qt::Vertical);
  CachedGrooveStyle style;
  cached.setStyle(&style);
  ASSERT_FALSE(QApplication::style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, &plain));
  QPalette dark = plain.palette();
  dark.setColor(QPalette::Button, QColor(40, 40, 44));
  dark.setColor(QPalette::Window, QColor(28, 28, 30));
  struct Case {
    const char *name;
    int value;
    bool enabled;
    bool pressed;
    bool darkPalette;
  };
  const Case cases[] = {
      {"top", 0, true, false, false},
      {"middle", 5000, true, false, false},
      {"end", 10000, true, false, false},
      {"handle pressed", 5000, true, true, false},
      {"disabled", 3000, false, false, false},
      {"palette changed", 3000, true, false, true},
      {"palette back", 3000, true, false, false},
  };
  for (const double ratio : {1.0, 2.0}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at ratio " + std::to_string(ratio));
      for (QScrollBar *bar : {&plain, &cached}) {
        bar->resize(16, 900);
        bar->setRange(0, 10000);
        bar->setPageStep(900);
        bar->setValue(c.value);
        bar->setEnabled(c.enabled);
        bar->setSliderDown(c.pressed);
        bar->setPalette(c.darkPalette ? dark : QApplication::palette());
      }
      const QImage expected = drawn(plain, ratio);
      EXPECT_EQ(drawn(cached, ratio), expected);
    }
  }
}

}  // namespace
}  // namespace vornel::kit
