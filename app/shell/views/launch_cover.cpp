#include "shell/views/launch_cover.h"

#include "kit/views/accessibility_settings.h"
#include "kit/views/motion.h"
#include "kit/views/overlay_host.h"
#include "kit/views/theme.h"

#include <QGraphicsOpacityEffect>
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
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kit::Theme::windowBg());
  setPalette(palette);
  setAutoFillBackground(true);
  setGraphicsEffect(new QGraphicsOpacityEffect(this));
  kit::coverParent(this);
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
  auto *effect = static_cast<QGraphicsOpacityEffect *>(graphicsEffect());
  connect(animation, &QVariantAnimation::valueChanged, effect,
          [effect](const QVariant &value) { effect->setOpacity(value.toDouble()); });
  connect(animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace vornel::shell
