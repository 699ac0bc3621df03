#include "kit/views/motion.h"

#include "kit/views/accessibility_settings.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace vornel::kit {

namespace {

// Damping envelope below which the spring counts as settled; this fixes how
// long a spring animation runs.
constexpr double settledEnvelope = 0.001;

double springAngularFrequency(double response) { return 2 * std::numbers::pi / response; }

double springSettleSeconds(double response, double damping) {
  return std::log(1 / settledEnvelope) / (damping * springAngularFrequency(response));
}

// The position of an under-damped spring released from 0 towards 1, at
// progress `p` of its settle time; exactly 1 at the end.
template <int ResponseMs, int DampingPercent>
qreal springCurve(qreal p) {
  if (p >= 1) return 1;
  constexpr double response = ResponseMs / 1000.0;
  constexpr double damping = DampingPercent / 100.0;
  const double omega = springAngularFrequency(response);
  const double dampedOmega = omega * std::sqrt(1 - damping * damping);
  const double t = p * springSettleSeconds(response, damping);
  const double envelope = std::exp(-damping * omega * t);
  return 1 - envelope * (std::cos(dampedOmega * t) + damping * omega / dampedOmega * std::sin(dampedOmega * t));
}

template <int ResponseMs, int DampingPercent>
MotionSpec spring() {
  QEasingCurve easing;
  easing.setCustomType(&springCurve<ResponseMs, DampingPercent>);
  const double seconds = springSettleSeconds(ResponseMs / 1000.0, DampingPercent / 100.0);
  return MotionSpec{int(std::lround(seconds * 1000)), easing};
}

std::optional<MotionSpec> unlessReduced(MotionSpec spec) {
  if (accessibilitySettings().reduceMotion) return std::nullopt;
  return spec;
}

}  // namespace

std::optional<MotionSpec> Motion::press() { return unlessReduced({120, QEasingCurve(QEasingCurve::OutQuad)}); }

std::optional<MotionSpec> Motion::surface() { return unlessReduced(spring<200, 85>()); }

std::optional<MotionSpec> Motion::reveal() { return unlessReduced(spring<320, 86>()); }

std::optional<MotionSpec> Motion::celebrate() {
  return unlessReduced({1000, QEasingCurve(QEasingCurve::OutQuad)});
}

AnimatedNumber::AnimatedNumber(QObject *owner, double initial, std::function<void()> changed)
    : owner_(owner), changed_(std::move(changed)), value_(initial), target_(initial) {}

AnimatedNumber::~AnimatedNumber() {
  if (running_) running_->stop();
}

void AnimatedNumber::animateTo(double target, const std::optional<MotionSpec> &motion) {
  target_ = target;
  if (running_) running_->stop();
  if (!motion || motion->durationMs <= 0 || value_ == target) {
    value_ = target;
    if (changed_) changed_();
    return;
  }
  auto *animation = new QVariantAnimation(owner_);
  animation->setStartValue(value_);
  animation->setEndValue(target);
  animation->setDuration(motion->durationMs);
  animation->setEasingCurve(motion->easing);
  QObject::connect(animation, &QVariantAnimation::valueChanged, owner_, [this](const QVariant &value) {
    value_ = value.toDouble();
    if (changed_) changed_();
  });
  QObject::connect(animation, &QVariantAnimation::finished, owner_, [this, target] {
    value_ = target;
    if (changed_) changed_();
  });
  running_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void enterWithMotion(QWidget *widget, QPoint offset, const std::optional<MotionSpec> &motion) {
  if (!widget || !motion) return;
  const QPoint place = widget->pos();
  auto *fade = new QGraphicsOpacityEffect(widget);
  widget->setGraphicsEffect(fade);
  auto *group = new QParallelAnimationGroup(widget);
  auto *opacity = new QPropertyAnimation(fade, "opacity", group);
  opacity->setStartValue(0.0);
  opacity->setEndValue(1.0);
  QList<QPropertyAnimation *> animations{opacity};
  if (!offset.isNull()) {
    auto *move = new QPropertyAnimation(widget, "pos", group);
    move->setStartValue(place + offset);
    move->setEndValue(place);
    animations.append(move);
  }
  for (QPropertyAnimation *animation : animations) {
    animation->setDuration(motion->durationMs);
    animation->setEasingCurve(motion->easing);
  }
  QObject::connect(group, &QAbstractAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace vornel::kit
