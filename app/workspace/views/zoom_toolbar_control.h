#pragma once

#include <QWidget>

class QSlider;
class QToolButton;

namespace vornel::session {
class EditSession;
}

namespace vornel::workspace {

// Zoom out, a slider from fit to 800 %, zoom in. The slider follows the
// viewport; only the user's moves reach the session, through setZoomScale,
// so the session's scheduler coalesces them into renders. The toolbar
// disables it while no photo is open.
class ZoomToolbarControl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int sliderSteps = 1000;
  static constexpr int sliderWidth = 100;

  explicit ZoomToolbarControl(session::EditSession &session, QWidget *parent = nullptr);

  QSlider *slider() const { return slider_; }
  QToolButton *zoomOutButton() const { return out_; }
  QToolButton *zoomInButton() const { return in_; }
  // "Fit" or the actual scale in percent.
  QString zoomText() const;

 private:
  void sync();

  session::EditSession &session_;
  QToolButton *out_;
  QSlider *slider_;
  QToolButton *in_;
};

}  // namespace vornel::workspace
