#pragma once

#include "kit/binding.h"

#include <QSlider>
#include <QWidget>

class QLabel;

namespace vornel::kit {

// The slider of a preset's strength, 0 to 1, continuous; while focused it
// keeps the arrow keys from the menus' photo navigation.
class StrengthSlider : public QSlider {
  Q_OBJECT

 public:
  static constexpr int resolution = 1000;  // positions per unit of strength

  explicit StrengthSlider(QWidget *parent = nullptr);

 protected:
  bool event(QEvent *event) override;
};

// How strongly the applied preset is laid over the photo: a label, the
// slider and its whole-percent readout. It holds no strength of its own;
// every move goes straight to the binding. Call refresh() when the bound
// strength changes elsewhere.
class StrengthRow : public QWidget {
  Q_OBJECT

 public:
  StrengthRow(const QString &label, ValueBinding strength, QWidget *parent = nullptr);

  void refresh();
  QLabel *title() const { return title_; }
  StrengthSlider *slider() const { return slider_; }
  QLabel *readout() const { return readout_; }

  static constexpr int readoutWidth = 38;
  static constexpr int spacing = 9;

 private:
  ValueBinding strength_;
  QLabel *title_;
  StrengthSlider *slider_;
  QLabel *readout_;
  bool refreshing_ = false;
};

}  // namespace vornel::kit
