#pragma once

#include <QList>
#include <QWidget>

namespace vornel::session {
class EditSession;
}

namespace vornel::kit {
class BorderedButton;
class ParamSlider;
}  // namespace vornel::kit

class QAbstractButton;

namespace vornel::develop {

// The Crop destination's panel: quarter turns, aspect presets, straighten,
// keystone and frame sliders over the document's crop, and its reset.
// Without a photo, only a hint.
class CropPanel : public QWidget {
  Q_OBJECT

 public:
  explicit CropPanel(session::EditSession &session, QWidget *parent = nullptr);

  kit::BorderedButton *rotateLeft() const { return rotateLeft_; }
  kit::BorderedButton *rotateRight() const { return rotateRight_; }
  const QList<kit::BorderedButton *> &aspectButtons() const { return aspects_; }
  // Angle, Horizontal, Vertical, X, Y, Width, Height.
  const QList<kit::ParamSlider *> &sliders() const { return sliders_; }
  QAbstractButton *resetButton() const { return reset_; }

  static const QString noPhotoHint;

 private:
  void rebuild();
  void refresh();

  session::EditSession &session_;
  bool builtWithPhoto_ = false;
  kit::BorderedButton *rotateLeft_ = nullptr;
  kit::BorderedButton *rotateRight_ = nullptr;
  QList<kit::BorderedButton *> aspects_;
  QList<kit::ParamSlider *> sliders_;
  QAbstractButton *reset_ = nullptr;
};

}  // namespace vornel::develop
