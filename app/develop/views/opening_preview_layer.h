#pragma once

// While a photo opens, its quick preview over the surround, fitted inside
// the canvas's inset; fades in and out. An open that keeps the photographer
// waiting covers the photo it replaces and names the photo on its way until
// that photo's first frame is on screen, so the canvas never shows one
// photo under another's name. Takes no pointer input.

#include "kit/views/motion.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class MetalCanvasView;

class OpeningPreviewLayer : public QWidget {
  Q_OBJECT

 public:
  // How long an open runs before the canvas says it is waiting; quicker
  // opens show nothing of their own.
  static constexpr std::chrono::milliseconds waitingCueDelay{500};

  OpeningPreviewLayer(session::EditSession &session, const MetalCanvasView &canvas, QWidget *parent = nullptr);

  double opacity() const { return fade_.value(); }
  // The words shown while a slow open waits; empty while none does.
  QString waitingText() const;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void follow();
  void followOpen();
  bool waiting() const { return inWait_ && cueDue_; }

  session::EditSession &session_;
  const MetalCanvasView &canvas_;
  // The last preview, kept while it fades out.
  QImage image_;
  kit::AnimatedNumber fade_;
  QTimer waitingCue_;
  // From the start of an open (the first of back-to-back ones) until its
  // photo's first frame or its failure.
  bool inWait_ = false;
  // That wait has lasted waitingCueDelay.
  bool cueDue_ = false;
};

}  // namespace vornel::develop
