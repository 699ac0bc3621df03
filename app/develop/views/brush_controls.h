#pragma once

// The brush settings under a brush mask's adjustments: Size, Softness and
// Erase for the strokes painted next (the session's, not the mask's), and
// the mask's stroke count with Clear Strokes.

#include <QWidget>

class QCheckBox;
class QLabel;

namespace vornel::session {
class EditSession;
}

namespace vornel::kit {
class BorderedButton;
class ParamSlider;
}  // namespace vornel::kit

namespace vornel::develop {

class BrushControls : public QWidget {
  Q_OBJECT

 public:
  BrushControls(session::EditSession &session, qsizetype strokeCount, QWidget *parent = nullptr);

  static const QString hint;

  void setStrokeCount(qsizetype count);

  kit::ParamSlider *sizeSlider() const { return size_; }
  kit::ParamSlider *softnessSlider() const { return softness_; }
  QCheckBox *eraseToggle() const { return erase_; }
  QLabel *strokeCount() const { return count_; }
  kit::BorderedButton *clearButton() const { return clear_; }

 private:
  session::EditSession &session_;
  kit::ParamSlider *size_;
  kit::ParamSlider *softness_;
  QCheckBox *erase_;
  QLabel *count_;
  kit::BorderedButton *clear_;
};

}  // namespace vornel::develop
