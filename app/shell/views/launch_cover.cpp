#include "shell/views/launch_cover.h"

#include "kit/views/accessibility_settings.h"
#include "kit/views/motion.h"
#include "kit/views/overlay_host.h"
#include "kit/views/theme.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace vornel::shell {

LaunchCover *LaunchCover::coverIfMotion(QWidget *workspace) {
  if (kit::accessibilitySettings().reduceMotion) return nullptr;
  return new LaunchCover(workspace);
}

LaunchCover::LaunchCover(QWidget *workspace) : QWidget(workspace) {
  setObjectName(QStringLiteral("workspace.launchCover"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  kit::coverParent(this);
}

// The cover paints its own translucent colour: an opacity effect would copy
// the whole window off screen on every paint while the workspace appears,
// and Qt starts one at 0.7, letting the workspace show through too early.
void LaunchCover::paintEvent(QPaintEvent *) {
  QPainter(this).fillRect(rect(), kit::withOpacity(kit::Theme::windowBg(), opacity_));
}

void LaunchCover::dissolve() {
  if (dissolving_) return;
  dissolving_ = true;
  QTimer::singleShot(dissolveDelayMs, this, &LaunchCover::fade);
}

void LaunchCover::fade() {
  const std::optional<kit::MotionSpec> motion = kit::Motion::reveal();
  if (!motion || motion->durationMs <= 0) {
    deleteLater();
    return;
  }
  auto *animation = new QVariantAnimation(this);
  animation->setStartValue(1.0);
  animation->setEndValue(0.0);
  animation->setDuration(motion->durationMs);
  animation->setEasingCurve(motion->easing);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
    opacity_ = value.toDouble();
    update();
  });
  connect(animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace vornel::shell
