#pragma once

// The white-balance block at the head of the Color section. A RAW photo
// with the engine's white-balance facts gets the As Shot / Auto / Custom well
// and absolute Temp (kelvin) and Tint sliders; every other photo relative
// Temp and Tint on the recipe. Below either: the eyedropper that arms the
// canvas pick and, while it is armed, how to use it. Everything goes through
// the edit session; the set follows the open photo live.

#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace vornel::kit {
class ParamSlider;
class SegmentedWell;
}  // namespace vornel::kit

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class WhiteBalanceControls : public QWidget {
  Q_OBJECT

 public:
  explicit WhiteBalanceControls(session::EditSession &session, QWidget *parent = nullptr);

  bool showsRawSet() const { return rawSet_; }
  kit::SegmentedWell *modeWell() const { return well_; }
  kit::ParamSlider *temperatureSlider() const { return temperature_; }
  kit::ParamSlider *tintSlider() const { return tint_; }
  QAbstractButton *eyedropper() const { return eyedropper_; }
  QLabel *pickHint() const { return hint_; }

 private:
  void rebuildSet();
  void refreshValues();
  void followArm();

  session::EditSession &session_;
  QWidget *set_ = nullptr;
  QVBoxLayout *setColumn_ = nullptr;
  kit::SegmentedWell *well_ = nullptr;
  kit::ParamSlider *temperature_ = nullptr;
  kit::ParamSlider *tint_ = nullptr;
  QAbstractButton *eyedropper_;
  QLabel *hint_;
  bool rawSet_ = false;
};

}  // namespace vornel::develop
