#include "kit/views/action_hud_overlay.h"
#include "kit/views/symbol.h"
#include "kit/views/toast_kind_style.h"
#include "kit/views/toast_overlay.h"
#include "kit/views/theme.h"
#include "qt_event_loop.h"
#include "widget_test_env.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace vornel::kit {
namespace {

// The workspace under the overlays: counts the clicks that reach it.
class ClickTarget : public QWidget {
 public:
  int clicks = 0;

 protected:
  void mousePressEvent(QMouseEvent *) override { ++clicks; }
};

// Made first, so that the application exists before the window.
struct WidgetApplication {
  WidgetApplication() { test::ensureWidgetApplication(); }
};

class OverlaysTest : public ::testing::Test, private WidgetApplication {
 protected:
  void SetUp() override {
    test::setAccessibility(true, false, false);  // cards and lines settle at once
    window_.resize(900, 600);
    target_ = new ClickTarget;
    target_->setParent(&window_);
    target_->setGeometry(window_.rect());
  }

  // A click at `point` of the window, delivered as the window system would:
  // to the top-most widget that takes it there.
  void clickWindowAt(QPoint point) {
    QWidget *receiver = window_.childAt(point);
    ASSERT_NE(receiver, nullptr);
    QTest::mouseClick(receiver, Qt::LeftButton, {}, receiver->mapFrom(&window_, point));
  }

  QWidget window_;
  ClickTarget *target_ = nullptr;
};

TEST_F(OverlaysTest, HUDLineSitsBottomCentreInTheMonospacedCaptionAndLetsClicksThrough) {
  ActionHUDCenter hud;
  ActionHUDOverlay overlay(&hud, &window_);
  window_.show();
  EXPECT_EQ(overlay.geometry(), window_.rect());
  EXPECT_TRUE(overlay.lineRect().isEmpty());

  hud.show("Undid · Exposure");
  const QRectF line = overlay.lineRect();
  EXPECT_DOUBLE_EQ(line.center().x(), 450);
  EXPECT_DOUBLE_EQ(line.bottom(), 600 - 28);
  EXPECT_NEAR(line.width(), QFontMetricsF(Theme::captionMono()).horizontalAdvance("Undid · Exposure") + 28, 0.01);

  clickWindowAt(line.center().toPoint());
  EXPECT_EQ(target_->clicks, 1);

  window_.resize(500, 400);  // the overlay follows its parent
  EXPECT_DOUBLE_EQ(overlay.lineRect().bottom(), 400 - 28);
}

// The line casts its shadow below it, painted by the overlay itself: an
// effect on an overlay covering the window would blur all of it again at
// every repaint of anything under it (a card's motion, a slider's drag).
TEST_F(OverlaysTest, TheHUDLineCastsItsShadowWithoutAnEffectOnTheOverlay) {
  ActionHUDCenter hud;
  ActionHUDOverlay overlay(&hud, &window_);
  window_.show();
  test::setAccessibility(true, false, false);  // the line shows at once
  hud.show("Undid · Exposure");
  test::setAccessibility(false, false, false);
  const QRect line = overlay.lineRect().toAlignedRect();
  ASSERT_FALSE(line.isEmpty());
  EXPECT_EQ(overlay.graphicsEffect(), nullptr);
  const QImage picture = overlay.grab().toImage();
  EXPECT_GT(qAlpha(picture.pixel(line.center().x(), line.bottom() + 8)), 0) << "shadow under the line";
  EXPECT_EQ(qAlpha(picture.pixel(line.center().x(), line.top() - 30)), 0) << "nothing far above it";
  EXPECT_EQ(qAlpha(picture.pixel(10, 10)), 0);
}

TEST_F(OverlaysTest, ToastCardsStackFromTheTopRightCornerOldestFirst) {
  ToastCenter toasts;
  ToastOverlay overlay(&toasts, &window_);
  window_.show();
  toasts.show("Exported 3 photos");
  toasts.show("Exported 3 photos");
  ASSERT_EQ(toasts.items().size(), 2);
  QWidget *first = overlay.cardFor(toasts.items()[0].id);
  QWidget *second = overlay.cardFor(toasts.items()[1].id);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->geometry().topLeft(), QPoint(900 - 18 - 320, 18));
  EXPECT_EQ(first->width(), 320);
  EXPECT_EQ(second->geometry().top(), first->geometry().bottom() + 1 + 8);
  EXPECT_EQ(first->accessibleName(), "Exported 3 photos");
}

TEST_F(OverlaysTest, CloseButtonRemovesOnlyItsCard) {
  ToastCenter toasts;
  ToastOverlay overlay(&toasts, &window_);
  window_.show();
  toasts.show("First");
  toasts.show("Second");
  QWidget *first = overlay.cardFor(toasts.items()[0].id);
  auto *close = first->findChild<QAbstractButton *>();
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->toolTip(), "Dismiss");
  QTest::mouseClick(close, Qt::LeftButton);
  ASSERT_EQ(toasts.items().size(), 1);
  EXPECT_EQ(toasts.items()[0].message, "Second");
  // The remaining card moves up into the first place.
  EXPECT_EQ(overlay.cardFor(toasts.items()[0].id)->geometry().top(), 18);
}

TEST_F(OverlaysTest, ACardIsTallEnoughForItsWholeMessage) {
  ToastCenter toasts;
  ToastOverlay overlay(&toasts, &window_);
  window_.show();
  const QStringList messages = {
      "Short",
      "Couldn’t save metadata for ColorfulCups.jpg — its metadata can’t be read, so it was left "
      "unchanged",
      QString("Export failed because the destination folder could not be written to. ").repeated(4)};
  for (const QString &message : messages) toasts.show(message, ToastKind::Failure);
  // The message's room: the card less its margins, symbol, close button and gaps.
  const double textWidth = 320 - 11 - 7 - 18 - 2 * 10 - symbolExtent(Theme::labelStrong());
  const QFontMetricsF metrics(Theme::caption());
  for (qsizetype i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(messages[i].toStdString());
    const QRectF wrapped =
        metrics.boundingRect(QRectF(0, 0, textWidth, 1e6), Qt::TextWordWrap | Qt::AlignLeft, messages[i]);
    const double lines = std::round(wrapped.height() / metrics.lineSpacing());
    const QWidget *card = overlay.cardFor(toasts.items()[i].id);
    EXPECT_GE(card->height(), int(std::max(18.0, lines * metrics.lineSpacing()) + 18));
    EXPECT_EQ(card->width(), 320);
  }
  EXPECT_EQ(overlay.cardFor(toasts.items()[0].id)->height(), 18 + 18);  // the close button's frame
}

TEST_F(OverlaysTest, ClicksOutsideTheCardsReachTheContentBelow) {
  ToastCenter toasts;
  ToastOverlay overlay(&toasts, &window_);
  window_.show();
  clickWindowAt(QPoint(890, 25));  // the top-right corner, no toasts
  EXPECT_EQ(target_->clicks, 1);
  toasts.show("Saved");
  const QRect card = overlay.cardFor(toasts.items()[0].id)->geometry();
  clickWindowAt(card.bottomLeft() + QPoint(0, 20));  // below the card
  clickWindowAt(QPoint(20, 25));                     // the other corner
  EXPECT_EQ(target_->clicks, 3);
  clickWindowAt(card.center());
  EXPECT_EQ(target_->clicks, 3);
}

TEST_F(OverlaysTest, KindsShowTheirSymbolsInTheirTints) {
  EXPECT_EQ(toastSystemImage(ToastKind::Failure), "xmark.octagon.fill");
  EXPECT_EQ(toastTint(ToastKind::Failure), Theme::systemRed());
  EXPECT_EQ(toastSystemImage(ToastKind::Warning), "exclamationmark.triangle.fill");
  EXPECT_EQ(toastTint(ToastKind::Warning), Theme::systemOrange());
  for (const ToastKind kind : {ToastKind::Success, ToastKind::Celebratory}) {
    EXPECT_EQ(toastSystemImage(kind), "checkmark.circle.fill");
    EXPECT_EQ(toastTint(kind), Theme::accent());
  }
}

TEST_F(OverlaysTest, AFailureCardDrawsItsSymbolInRed) {
  ToastCenter toasts;
  ToastOverlay overlay(&toasts, &window_);
  window_.show();
  toasts.show("Export failed", ToastKind::Failure);
  QWidget *card = overlay.cardFor(toasts.items()[0].id);
  card->setGraphicsEffect(nullptr);  // the shadow is not what is looked at
  const QImage image = test::grabbed(*card);
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < 30; ++x) red += test::near(image.pixelColor(x, y), Theme::systemRed(), 20) ? 1 : 0;
  }
  EXPECT_GT(red, 20);
}

}  // namespace
}  // namespace vornel::kit
