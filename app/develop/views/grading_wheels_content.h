#pragma once

#include <QList>
#include <QWidget>

namespace vornel::session {
class EditSession;
}

namespace vornel::kit {
class ParamSlider;
}

namespace vornel::develop {

class ColorWheelCell;

// The Grading body: the Shadows, Midtones, Highlights and Global wheels in
// two columns, then Balance and Blend. Every value is a recipe key written
// through the session's binding; a wheel's reset puts back its default hue
// and no amount, leaving its luminance.
class GradingWheelsContent : public QWidget {
  Q_OBJECT

 public:
  explicit GradingWheelsContent(session::EditSession &session, QWidget *parent = nullptr);

  const QList<ColorWheelCell *> &cells() const { return cells_; }
  kit::ParamSlider *balance() const { return balance_; }
  kit::ParamSlider *blend() const { return blend_; }

 private:
  void refresh();

  QList<ColorWheelCell *> cells_;
  kit::ParamSlider *balance_;
  kit::ParamSlider *blend_;
};

}  // namespace vornel::develop
