#pragma once

#include <QTimer>
#include <QWidget>

namespace vornel::library {

// An indeterminate progress spinner: a turning arc, turning only while shown.
class BusySpinner : public QWidget {
  Q_OBJECT

 public:
  explicit BusySpinner(QWidget *parent = nullptr);

  QSize sizeHint() const override { return {28, 28}; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

 private:
  QTimer tick_;
  int angle_ = 0;
};

}  // namespace vornel::library
