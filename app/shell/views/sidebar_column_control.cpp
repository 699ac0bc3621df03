/*
 * Moves the boundary between the splitter's first widget and the second, either by a timed slide
 * or at once. Calls to setShown() and the user's drags meet in two shared values, whether the
 * column is shown and the width it opens to. Both ways of moving end in jump(), which settles the
 * column's final state; only drags emit userToggled.
 */
#include "shell/views/sidebar_column_control.h"

#include "kit/views/motion.h"
#include "shell/models/sidebar_column.h"

#include <QSplitter>
#include <QVariantAnimation>

namespace vornel::shell {

SidebarColumnControl::SidebarColumnControl(QSplitter *splitter, QObject *parent)
    : QObject(parent), splitter_(splitter), openWidth_(SidebarGeometry::defaultWidth) {
  // isVisibleTo, since isVisible would be false for every column until the window itself is on
  // screen.
  shown_ = splitter_->widget(0)->isVisibleTo(splitter_);
  connect(splitter_, &QSplitter::splitterMoved, this, &SidebarColumnControl::userMoved);
}

void SidebarColumnControl::userMoved() {
  // Widths during a slide are passing ones and must not be remembered as the user's choice.
  if (running_) return;
  const int width = splitter_->sizes().value(0);
  // Dragging from 260 down to 0 leaves 260 here, so the column reopens to the width it had.
  if (width > 0) openWidth_ = width;
  const bool shown = width > 0;
  if (shown == shown_) return;
  shown_ = shown;
  emit userToggled(shown);
}

void SidebarColumnControl::resize(int width) {
  const int total = splitter_->width() - splitter_->handleWidth();
  splitter_->setSizes({width, std::max(total - width, 0)});
}

void SidebarColumnControl::setShown(bool shown) {
  if (shown == shown_) return;
  // Set before anything moves, because jump() reads it to decide where the column ends up.
  shown_ = shown;
  // A slide stopped midway does not emit finished, so jump() is not run for it and the new slide
  // starts from the width reached.
  if (running_) running_->stop();
  QWidget *sidebar = splitter_->widget(0);
  const std::optional<kit::MotionSpec> motion = kit::Motion::surface();
  if (!motion || motion->durationMs <= 0 || !splitter_->isVisible()) {
    jump();
    return;
  }
  // Narrower than its minimum only while it slides.
  const int from = sidebar->isVisible() ? splitter_->sizes().value(0) : 0;
  sidebar->setMinimumWidth(0);
  // A hidden column is shown at width 0 first, so it slides in from the edge instead of appearing
  // at full width.
  if (!sidebar->isVisible()) {
    sidebar->show();
    resize(0);
  }
  auto *animation = new QVariantAnimation(this);
  animation->setStartValue(from);
  animation->setEndValue(shown ? openWidth_ : 0);
  animation->setDuration(motion->durationMs);
  animation->setEasingCurve(motion->easing);
  connect(animation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &value) { resize(std::max(value.toInt(), 0)); });
  connect(animation, &QVariantAnimation::finished, this, &SidebarColumnControl::jump);
  // The pointer clears itself when the stopped animation is deleted, and from then on userMoved()
  // listens again.
  running_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Gives the column back its minimum width, which a slide had lifted, and hides it when closed.
void SidebarColumnControl::jump() {
  QWidget *sidebar = splitter_->widget(0);
  sidebar->setMinimumWidth(SidebarGeometry::minWidth);
  sidebar->setVisible(shown_);
  if (shown_) resize(openWidth_);
}

}  // namespace vornel::shell
