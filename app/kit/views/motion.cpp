#include "kit/views/motion.h"

#include "kit/views/accessibility_settings.h"

#include <QAnimationGroup>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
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

// The running fold of a body is its child of this name.
const QString foldAnimationName = QStringLiteral("vornel.kit.fold");
// The fade of a running fold, so that its end removes that effect only.
const QString foldFadeName = QStringLiteral("vornel.kit.foldFade");

// Qt draws a graphics effect inside another with a second painter on the
// device the outer one is painting, which fails and leaves parts unpainted.
// A widget with an effect of its own, inside one or around one goes without
// its fade (it still moves and folds).
bool mayFade(const QWidget *widget) {
  if (widget->graphicsEffect()) return false;
  for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
    if (up->graphicsEffect()) return false;
  const QList<QWidget *> inside = widget->findChildren<QWidget *>();
  return std::none_of(inside.begin(), inside.end(), [](const QWidget *child) { return child->graphicsEffect(); });
}

QVariantAnimation *runningFold(QWidget *body) {
  return body->findChild<QVariantAnimation *>(foldAnimationName, Qt::FindDirectChildrenOnly);
}

void endFold(QWidget *body, bool open) {
  body->setMaximumHeight(QWIDGETSIZE_MAX);
  // Only the fold's own fade goes; an effect the body has for itself stays.
  if (body->graphicsEffect() && body->graphicsEffect()->objectName() == foldFadeName) body->setGraphicsEffect(nullptr);
  body->setVisible(open);
}

// The picture a leaving widget leaves behind, drawn at its start place plus
// the share of the offset the motion has reached, fading as it goes.
class Afterimage : public QWidget {
 public:
  Afterimage(QPixmap picture, QPoint start, QPoint offset, QWidget *host)
      : QWidget(host), picture_(std::move(picture)), start_(start), offset_(offset) {
    setObjectName(QStringLiteral("vornel.kit.afterimage"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }
  void setProgress(double progress) {
    progress_ = progress;
    update();
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setOpacity(std::clamp(1 - progress_, 0.0, 1.0));
    const QPointF at = QPointF(start_) + QPointF(offset_) * progress_;
    painter.drawPixmap(at, picture_);
  }

 private:
  QPixmap picture_;
  QPoint start_;
  QPoint offset_;
  double progress_ = 0;
};

}  // namespace

std::optional<MotionSpec> Motion::press() { return unlessReduced({120, QEasingCurve(QEasingCurve::OutQuad)}); }

std::optional<MotionSpec> Motion::surface() { return unlessReduced(spring<200, 85>()); }

std::optional<MotionSpec> Motion::reveal() { return unlessReduced(spring<320, 86>()); }

std::optional<MotionSpec> Motion::celebrate() { return unlessReduced({1000, QEasingCurve(QEasingCurve::OutQuad)}); }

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

QAbstractAnimation *enterWithMotion(QWidget *widget, QPoint offset, const std::optional<MotionSpec> &motion) {
  if (!widget || !motion) return nullptr;
  const bool fades = mayFade(widget);
  if (!fades && offset.isNull()) return nullptr;
  const QPoint place = widget->pos();
  auto *group = new QParallelAnimationGroup(widget);
  QList<QPropertyAnimation *> animations;
  QPointer<QGraphicsOpacityEffect> fade;
  if (fades) {
    fade = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(fade);
    auto *opacity = new QPropertyAnimation(fade, "opacity", group);
    opacity->setStartValue(0.0);
    opacity->setEndValue(1.0);
    animations.append(opacity);
  }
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
  QObject::connect(group, &QAbstractAnimation::stateChanged, widget, [widget, fade](QAbstractAnimation::State state) {
    if (state == QAbstractAnimation::Stopped && fade && widget->graphicsEffect() == fade)
      widget->setGraphicsEffect(nullptr);
  });
  group->start(QAbstractAnimation::DeleteWhenStopped);
  return group;
}

void moveEntranceTo(QAbstractAnimation *entrance, QPoint place) {
  auto *group = qobject_cast<QAnimationGroup *>(entrance);
  if (!group) return;
  for (int i = 0; i < group->animationCount(); ++i) {
    auto *move = qobject_cast<QPropertyAnimation *>(group->animationAt(i));
    if (!move || move->propertyName() != "pos") continue;
    move->setStartValue(move->startValue().toPoint() + place - move->endValue().toPoint());
    move->setEndValue(place);
    return;
  }
  // An entrance that only fades leaves the place to its widget (the group's parent).
  if (auto *widget = qobject_cast<QWidget *>(group->parent())) widget->move(place);
}

void leaveWithMotion(QWidget *widget, QWidget *host, QRect clip, QPoint offset,
                     const std::optional<MotionSpec> &motion) {
  if (!widget || !host || !motion || motion->durationMs <= 0 || !widget->isVisible() || widget->size().isEmpty())
    return;
  const QRect place(widget->mapTo(host, QPoint(0, 0)), widget->size());
  if (clip.isEmpty()) clip = place;
  // The widget alone, transparent around it: grab() would lay it on the
  // window's background colour, which would leave as an opaque box.
  QPixmap picture(widget->size() * widget->devicePixelRatio());
  picture.setDevicePixelRatio(widget->devicePixelRatio());
  picture.fill(Qt::transparent);
  widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  auto *ghost = new Afterimage(picture, place.topLeft() - clip.topLeft(), offset, host);
  ghost->setGeometry(clip);
  ghost->show();
  ghost->raise();
  auto *animation = new QVariantAnimation(ghost);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(motion->durationMs);
  animation->setEasingCurve(motion->easing);
  QObject::connect(animation, &QVariantAnimation::valueChanged, ghost,
                   [ghost](const QVariant &value) { ghost->setProgress(value.toDouble()); });
  QObject::connect(animation, &QVariantAnimation::finished, ghost, &QObject::deleteLater);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void foldWithMotion(QWidget *body, bool open, const std::optional<MotionSpec> &motion) {
  if (!body) return;
  QVariantAnimation *running = runningFold(body);
  // Where the body is now, as a share of its full height.
  double from = body->isHidden() ? 0.0 : 1.0;
  if (running) {
    from = running->currentValue().toDouble();
    delete running;
  }
  const double to = open ? 1.0 : 0.0;
  if (!motion || motion->durationMs <= 0 || from == to || !body->parentWidget() || !body->parentWidget()->isVisible()) {
    endFold(body, open);
    return;
  }
  // Shown first: a body that makes its content on show has it to measure.
  if (body->isHidden()) {
    body->setMaximumHeight(0);
    body->show();
  }
  const int full = std::max(1, body->sizeHint().height());
  body->setMaximumHeight(int(std::lround(from * full)));
  QPointer<QGraphicsOpacityEffect> fade;
  if (mayFade(body)) {
    fade = new QGraphicsOpacityEffect(body);
    fade->setObjectName(foldFadeName);
    fade->setOpacity(from);
    body->setGraphicsEffect(fade);
  }

  auto *animation = new QVariantAnimation(body);
  animation->setObjectName(foldAnimationName);
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setDuration(int(std::lround(motion->durationMs * std::abs(to - from))));
  animation->setEasingCurve(motion->easing);
  QObject::connect(animation, &QVariantAnimation::valueChanged, body, [body, fade, full](const QVariant &value) {
    const double share = std::max(0.0, value.toDouble());
    body->setMaximumHeight(int(std::lround(share * full)));
    if (fade) fade->setOpacity(std::min(1.0, share));
  });
  QObject::connect(animation, &QVariantAnimation::finished, body, [body, open] { endFold(body, open); });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace vornel::kit
