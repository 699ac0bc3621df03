#include "kit/views/motion.h"
#include "widget_test_env.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace vornel::kit {
namespace {

const MotionSpec motion{200, QEasingCurve(QEasingCurve::Linear)};

// A shown panel holding a body that holds a row, each laid out in the other.
struct Nest {
  std::unique_ptr<QWidget> panel = std::make_unique<QWidget>();
  QWidget *body = new QWidget;
  QWidget *row = new QWidget;

  Nest() {
    (new QVBoxLayout(panel.get()))->addWidget(body);
    (new QVBoxLayout(body))->addWidget(row);
    row->setMinimumHeight(40);
    panel->resize(200, 120);
    panel->show();
  }
};

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }
};

// Qt cannot paint a graphics effect inside another: an entrance fades only
// where no effect is around or inside it, and never takes an effect the
// widget has for itself.
TEST_F(MotionTest, AnEntranceFadesOnlyWhereNoOtherEffectIsAroundOrInside) {
  const struct {
    const char *name;
    QWidget *Nest::*entering;
    QWidget *Nest::*withEffect;  // null: no other effect
    bool fades;
  } cases[] = {
      {"alone", &Nest::body, nullptr, true},
      {"inside a shadowed body", &Nest::row, &Nest::body, false},
      {"around a shadowed row", &Nest::body, &Nest::row, false},
      {"itself shadowed", &Nest::body, &Nest::body, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Nest nest;
    QWidget *other = c.withEffect ? nest.*c.withEffect : nullptr;
    if (other) other->setGraphicsEffect(new QGraphicsDropShadowEffect);
    QWidget *entering = nest.*c.entering;
    QAbstractAnimation *entrance = enterWithMotion(entering, QPoint(0, 20), motion);
    ASSERT_TRUE(entrance);
    EXPECT_EQ(qobject_cast<QGraphicsOpacityEffect *>(entering->graphicsEffect()) != nullptr, c.fades);
    entrance->stop();
    // Its own fade is gone; any other effect stays where it was.
    if (other)
      EXPECT_TRUE(qobject_cast<QGraphicsDropShadowEffect *>(other->graphicsEffect()));
    else
      EXPECT_FALSE(entering->graphicsEffect());
  }
}

TEST_F(MotionTest, AFoldBesideAnotherEffectFoldsWithoutFadingAndLeavesThatEffect) {
  Nest nest;
  auto *shadow = new QGraphicsDropShadowEffect;
  nest.row->setGraphicsEffect(shadow);
  foldWithMotion(nest.body, false, motion);
  EXPECT_FALSE(nest.body->graphicsEffect());
  EXPECT_LT(nest.body->maximumHeight(), QWIDGETSIZE_MAX);
  foldWithMotion(nest.body, true, std::nullopt);
  EXPECT_EQ(nest.body->maximumHeight(), QWIDGETSIZE_MAX);
  EXPECT_EQ(nest.row->graphicsEffect(), shadow);

  Nest alone;
  foldWithMotion(alone.body, false, motion);
  EXPECT_TRUE(qobject_cast<QGraphicsOpacityEffect *>(alone.body->graphicsEffect()));
  foldWithMotion(alone.body, true, std::nullopt);
  EXPECT_FALSE(alone.body->graphicsEffect());
}

}  // namespace
}  // namespace vornel::kit
