/*
 * Turns pointer, key and focus events into the three callbacks an entry was given, any of which
 * may be empty. Each way of activating it ends in the clicked signal, which runs apply; entering
 * and leaving run peek and endPeek. Arrow keys move along the window's focus chain, so stepping
 * follows whatever tab order the owner has set. Active and hover changes only ask for a repaint,
 * and the drawing is left to subclasses.
 */
#include "presets/views/preset_entry.h"

#include "kit/views/context_menu_keys.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace vornel::presets {

PresetEntry::PresetEntry(const QString &name, const QString &tooltip, Actions actions, QWidget *parent)
    : QAbstractButton(parent), name_(name), actions_(std::move(actions)) {
  setToolTip(tooltip);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (actions_.apply) actions_.apply();
  });
}

void PresetEntry::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  update();
}

bool PresetEntry::event(QEvent *event) {
  // Up and Down step through the list; Left and Right stay the menus' photo
  // navigation.
  if (event->type() == QEvent::ShortcutOverride) {
    // Accepting the override makes Qt deliver the arrow as an ordinary key press to this entry
    // instead of firing a shortcut bound to it.
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      event->accept();
      return true;
    }
  }
  return QAbstractButton::event(event);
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

void PresetEntry::keyPressEvent(QKeyEvent *event) {
  if (kit::isContextMenuKey(*event)) return kit::requestKeyboardContextMenu(*this);
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter on the keypad carries KeypadModifier, which must not count as a modifier;
      // Ctrl+Return, say, falls through to the base class.
      if (event->modifiers() & ~Qt::KeypadModifier) break;
      return click();
    case Qt::Key_Up:
    case Qt::Key_Down:
      if (PresetEntry *next = neighbour(event->key() == Qt::Key_Down)) next->setFocus(Qt::TabFocusReason);
      return;
    default: break;
  }
  QAbstractButton::keyPressEvent(event);
}

void PresetEntry::focusInEvent(QFocusEvent *event) {
  QAbstractButton::focusInEvent(event);
  update();
  // Once the list is laid out (it may just have been rebuilt), the focused
  // entry is scrolled into view.
  QTimer::singleShot(0, this, [self = QPointer<PresetEntry>(this)] {
    if (!self || !self->hasFocus()) return;
    // Only the nearest enclosing scroll area is moved.
    for (QWidget *up = self->parentWidget(); up; up = up->parentWidget()) {
      if (auto *scroll = qobject_cast<QScrollArea *>(up)) return scroll->ensureWidgetVisible(self, 0, 0);
    }
  });
}

void PresetEntry::focusOutEvent(QFocusEvent *event) {
  QAbstractButton::focusOutEvent(event);
  update();
}

void PresetEntry::contextMenuEvent(QContextMenuEvent *event) { event->accept(); }

// Walks the focus chain, which is a ring, until it is back at this entry. Hidden, disabled and
// non-Tab widgets are passed over; the first real stop decides, and if it is no entry the cast
// yields null and the focus stays put.
PresetEntry *PresetEntry::neighbour(bool forward) const {
  for (QWidget *next = forward ? nextInFocusChain() : previousInFocusChain(); next && next != this;
       next = forward ? next->nextInFocusChain() : next->previousInFocusChain()) {
    if (!next->isVisible() || !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus)) continue;
    return qobject_cast<PresetEntry *>(next);
  }
  return nullptr;
}

}  // namespace vornel::presets
