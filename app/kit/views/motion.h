#pragma once

#include <QEasingCurve>
#include <QPoint>
#include <QRect>
#include <QPointer>
#include <QVariantAnimation>

class QWidget;

#include <functional>
#include <optional>

namespace vornel::kit {

// How a change animates: a duration and an easing. Views run it with a
// QVariantAnimation; a missing motion means the change happens at once.
struct MotionSpec {
  int durationMs = 0;
  QEasingCurve easing{};
};

// The animation tokens. They read the Reduce Motion setting on every call, so
// switching it takes effect at the next change without a restart.
struct Motion {
  Motion() = delete;

  static std::optional<MotionSpec> press();      // ease-out, 0.12 s
  static std::optional<MotionSpec> surface();    // spring, response 0.2 s, damping 0.85
  static std::optional<MotionSpec> reveal();     // spring, response 0.32 s, damping 0.86
  static std::optional<MotionSpec> celebrate();  // ease-out, 1.0 s
  static constexpr double surfaceSeconds = 0.2;  // kept under Reduce Motion
};

// A number that follows its target through a motion, for what a view draws
// (press scale, hover fill, a card's fade). Without a motion it jumps; a new
// target stops the running animation and starts from where it is.
class AnimatedNumber {
 public:
  // `changed` runs on every step (a widget's update(), usually).
  AnimatedNumber(QObject *owner, double initial, std::function<void()> changed);
  ~AnimatedNumber();
  AnimatedNumber(const AnimatedNumber &) = delete;
  AnimatedNumber &operator=(const AnimatedNumber &) = delete;

  void animateTo(double target, const std::optional<MotionSpec> &motion);
  double value() const { return value_; }
  double target() const { return target_; }

 private:
  QObject *owner_;
  std::function<void()> changed_;
  QPointer<QVariantAnimation> running_;
  double value_;
  double target_;
};

// Brings `widget` in through the motion: it fades in while moving from its
// place plus `offset` to its place (read when called). The opacity effect
// it needs exists only meanwhile, also when the entrance is stopped early.
// A widget inside, around or with another graphics effect only moves: Qt
// cannot paint one effect inside another. Answers the running entrance;
// without a motion, or with nothing to animate, nothing happens (null).
QAbstractAnimation *enterWithMotion(QWidget *widget, QPoint offset, const std::optional<MotionSpec> &motion);

// Gives a running entrance of enterWithMotion a new place to end at (its
// widget's place changed on the way: new content, a resized host). Its path
// shifts with the place, so the entrance goes on from there.
void moveEntranceTo(QAbstractAnimation *entrance, QPoint place);

// Lets `widget` go through the motion just before it is hidden or moved:
// a picture of it, laid on `host` and clipped to `clip` (in the host's
// coordinates; empty: the widget's own rectangle), moves by `offset` while
// it fades out, then goes. It takes no input. Without a motion, or for a
// widget not shown, nothing happens.
void leaveWithMotion(QWidget *widget, QWidget *host, QRect clip, QPoint offset,
                     const std::optional<MotionSpec> &motion);

// Opens or closes a foldable `body` through the motion. Opening shows it and
// grows it from its present height (0 when hidden) to the height it asks
// for while it fades in; closing shrinks and fades it, then hides it. A call
// while one runs takes over from where the body is (a body near another
// graphics effect folds without fading). Without a motion the body is shown
// or hidden at once.
void foldWithMotion(QWidget *body, bool open, const std::optional<MotionSpec> &motion);

}  // namespace vornel::kit
