#pragma once

// What every entry of the presets drawer does: a click applies its preset,
// the pointer entering previews it and leaving ends that preview. The whole
// padded rectangle takes clicks and hover; the hover state is the only state
// an entry keeps.
//
// From the keyboard an entry is a Tab stop (a click does not focus it, so
// the focus ring shows only for keys): Space or Return applies it, Up and
// Down step to the entry before or after it in the list, and Menu or
// Shift+F10 asks for its context menu, which only a user preset has.

#include <QAbstractButton>

#include <functional>

namespace vornel::presets {

class PresetEntry : public QAbstractButton {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> apply;
    std::function<void()> peek;
    std::function<void()> endPeek;
  };

  PresetEntry(const QString &name, const QString &tooltip, Actions actions, QWidget *parent = nullptr);

  const QString &name() const { return name_; }
  bool isActive() const { return active_; }
  void setActive(bool active);
  bool isHovering() const { return hovering_; }

 protected:
  bool event(QEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  // An entry without a menu takes the request, so no enclosing view offers one.
  void contextMenuEvent(QContextMenuEvent *event) override;
  bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

 private:
  // The next entry along the focus chain, when nothing else that takes the
  // focus lies between: the list's end stops the step.
  PresetEntry *neighbour(bool forward) const;

  QString name_;
  Actions actions_;
  bool active_ = false;
  bool hovering_ = false;
};

}  // namespace vornel::presets
