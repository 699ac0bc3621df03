#pragma once

#include "kit/views/motion.h"
#include "kit/views/pressable_button.h"

#include <QString>

namespace vornel::kit {

// A compact filter toggle. It keeps no selection: the caller sets `active`
// and reacts to clicked().
class Chip : public PressableButton {
  Q_OBJECT

 public:
  explicit Chip(const QString &title, const QString &systemImage = {}, bool active = false, QWidget *parent = nullptr);

  bool isActive() const { return active_; }
  void setActive(bool active);
  const QString &systemImage() const { return systemImage_; }

  QSize sizeHint() const override;

 protected:
  void paintLabel(QPainter &painter, const QRectF &rect) override;

 private:
  QString systemImage_;
  bool active_;
};

// An outlined capsule suggestion that lights up under the pointer.
class QuickStartChip : public QAbstractButton {
  Q_OBJECT

 public:
  explicit QuickStartChip(const QString &title, QWidget *parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  bool hitButton(const QPoint &position) const override;

 private:
  AnimatedNumber hover_;  // 0 at rest, 1 under the pointer
};

}  // namespace vornel::kit
