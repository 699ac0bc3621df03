#include "kit/views/chrome_materials.h"
#include "kit/views/floating_backdrop.h"
#include "kit/views/theme.h"
#include "widget_test_env.h"

#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace vornel::kit {
namespace {

// A card painting the HUD material, the way cards did under the shadow
// effect.
class MaterialCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    paintHudMaterial(painter, QRectF(rect()), Theme::radiusLg);
  }
};

// A host painting a card's backdrop at `card`, one backdrop for its life.
class BackdropHost : public QWidget {
 public:
  void setCard(QRect card) { card_ = card; }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    backdrop_.paint(painter, card_, Theme::radiusLg);
  }

 private:
  QRect card_;
  FloatingBackdrop backdrop_;
};

// Differing pixels of two images of one size, at most `tolerance` apart
// in a channel counting as the same.
int differingPixels(const QImage &a, const QImage &b, int tolerance) {
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (!test::near(a.pixelColor(x, y), b.pixelColor(x, y), tolerance)) ++differing;
  return differing;
}

TEST(FloatingBackdrop, LooksAsTheFloatShadowEffectUnderTheMaterial) {
  test::ensureWidgetApplication();
  const QMargins room = FloatingBackdrop::shadowMargins();
  EXPECT_EQ(room, QMargins(18, 8, 18, 28)) << "the blur all round, 10 px lower";
  struct Case {
    QSize card;
    bool reduceTransparency;
  };
  // One host for all: its picture, made for one case, must not be shown
  // for the next (another size, or the opaque fill).
  BackdropHost painted;
  for (const Case c : {Case{{340, 180}, false}, Case{{201, 97}, false}, Case{{201, 97}, true}}) {
    SCOPED_TRACE(testing::Message() << c.card.width() << "x" << c.card.height()
                                    << (c.reduceTransparency ? ", opaque" : ""));
    test::setAccessibility(false, c.reduceTransparency, false);
    const QRect card(QPoint(40, 30), c.card);

    QWidget effectHost;
    effectHost.resize(card.right() + room.right() + 20, card.bottom() + room.bottom() + 20);
    auto *shadowed = new MaterialCard(&effectHost);
    shadowed->setGeometry(card);
    applyFloatShadow(shadowed);
    const QImage expected = test::grabbed(effectHost);

    painted.setCard(card);
    painted.resize(effectHost.size());
    const QImage actual = test::grabbed(painted);

    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_EQ(differingPixels(actual, expected, 2), 0);
    const QPoint belowTheCard(card.center().x(), card.bottom() + 12);
    EXPECT_GT(expected.pixelColor(belowTheCard).alpha(), 20) << "a shadow to compare";
  }
  test::setAccessibility(false, false, false);
}

}  // namespace
}  // namespace vornel::kit
