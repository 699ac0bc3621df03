#include "presets/views/preset_entry.h"

namespace vornel::presets {

PresetEntry::PresetEntry(const QString &name, const QString &tooltip, Actions actions, QWidget *parent)
    : QAbstractButton(parent), name_(name), actions_(std::move(actions)) {
  setToolTip(tooltip);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (actions_.apply) actions_.apply();
  });
}

void PresetEntry::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  update();
}

void PresetEntry::enterEvent(QEnterEvent *event) {
  QAbstractButton::enterEvent(event);
  hovering_ = true;
  update();
  if (actions_.peek) actions_.peek();
}

void PresetEntry::leaveEvent(QEvent *event) {
  QAbstractButton::leaveEvent(event);
  hovering_ = false;
  update();
  if (actions_.endPeek) actions_.endPeek();
}

}  // namespace vornel::presets
