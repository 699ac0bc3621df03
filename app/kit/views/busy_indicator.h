#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace vornel::kit {

// A small indeterminate progress indicator: an arc turning once a second
// while it is shown. Nothing moves while it is hidden.
class BusyIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit BusyIndicator(int diameter = 16, QWidget *parent = nullptr);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void timerEvent(QTimerEvent *event) override;

 private:
  QBasicTimer timer_;
  int angle_ = 0;  // degrees
};

}  // namespace vornel::kit
