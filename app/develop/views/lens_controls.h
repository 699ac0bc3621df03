#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QVBoxLayout;

namespace vornel::session {
class EditSession;
}

namespace vornel::shell {
class AppDefaults;
}

namespace vornel::kit {
class ParamSlider;
}

namespace vornel::develop {

// The Optics body: the matched lens profile's switch, name and source, or
// what the engine's lens match found instead; then the manual distortion
// slider. Correcting a photo whose crop, masks or spots would no longer line
// up asks once, until the user accepts ("Correct Anyway") for good.
class LensControls : public QWidget {
  Q_OBJECT

 public:
  // Shows the shift warning; true for "Correct Anyway".
  using ShiftConfirm = std::function<bool(QWidget *parent)>;

  LensControls(session::EditSession &session, shell::AppDefaults &settings, ShiftConfirm confirm,
               QWidget *parent = nullptr);
  // Over the application's settings, asking with a message box.
  explicit LensControls(session::EditSession &session, QWidget *parent = nullptr);

  // The message box with "Cancel" and "Correct Anyway".
  static bool confirmWithMessageBox(QWidget *parent);

  // None while no profile matched.
  QCheckBox *profileToggle() const { return toggle_; }
  kit::ParamSlider *distortion() const { return distortion_; }
  // The texts of the block above the slider, top to bottom.
  QStringList blockTexts() const;

  static const QString shiftTitle;
  static const QString shiftMessage;

 private:
  bool shiftUnacknowledged() const;
  void rebuildBlock();
  void refresh();
  void requestProfileCorrection(bool on);
  void requestDistortion(double value);
  // Asks, and on acceptance applies what waited for it.
  void confirmShift();

  session::EditSession &session_;
  shell::AppDefaults &settings_;
  ShiftConfirm confirm_;
  QVBoxLayout *block_;
  QCheckBox *toggle_ = nullptr;
  kit::ParamSlider *distortion_;
  std::optional<double> pendingDistortion_;
  bool confirmAfterDrag_ = false;
};

}  // namespace vornel::develop
