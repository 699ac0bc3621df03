#pragma once

#include <QWidget>

namespace vornel::kit {

// A full-width hairline between groups of controls, with `spacing` pixels of
// room above and below it.
class Divider : public QWidget {
  Q_OBJECT

 public:
  explicit Divider(double spacing = 0, QWidget *parent = nullptr);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  double spacing_;
};

}  // namespace vornel::kit
