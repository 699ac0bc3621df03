#pragma once

// What every entry of the presets drawer does: a click applies its preset,
// the pointer entering previews it and leaving ends that preview. The whole
// padded rectangle takes clicks and hover; the hover state is the only state
// an entry keeps.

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
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

 private:
  QString name_;
  Actions actions_;
  bool active_ = false;
  bool hovering_ = false;
};

}  // namespace vornel::presets
