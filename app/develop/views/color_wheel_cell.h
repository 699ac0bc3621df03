#pragma once

#include "kit/binding.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace vornel::develop {

class ColorWheelCanvas;
class LumStripView;
class RollingReadout;

// One grading wheel with its title, luminance strip and readout. Call
// refresh() when the bound values change elsewhere.
class ColorWheelCell : public QWidget {
  Q_OBJECT

 public:
  ColorWheelCell(const QString &label, kit::ValueBinding hue, kit::ValueBinding sat, kit::ValueBinding lum,
                 std::function<void()> onResetWheel, std::function<void()> onResetLum, QWidget *parent = nullptr);

  void refresh();
  // True while the readout shows a neutral wheel in the disabled colour.
  bool readoutIsNeutral() const;

  ColorWheelCanvas *wheel() const { return wheel_; }
  LumStripView *strip() const { return strip_; }
  RollingReadout *readout() const { return readout_; }

 private:
  kit::ValueBinding hue_;
  kit::ValueBinding sat_;
  kit::ValueBinding lum_;
  ColorWheelCanvas *wheel_;
  LumStripView *strip_;
  RollingReadout *readout_;
};

}  // namespace vornel::develop
