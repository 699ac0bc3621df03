#pragma once

// While a photo opens, its quick preview over the surround, fitted inside
// the canvas's inset; fades in and out. An open that keeps the photographer
// waiting covers the photo it replaces and names the photo on its way, so
// the canvas never shows one photo under another's name. Takes no pointer
// input.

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
  void followPendingOpen();
  bool waiting() const;

  session::EditSession &session_;
  const MetalCanvasView &canvas_;
  // The last preview, kept while it fades out.
  QImage image_;
  kit::AnimatedNumber fade_;
  QTimer waitingCue_;
  bool openPending_ = false;
};

}  // namespace vornel::develop
