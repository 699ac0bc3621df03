#pragma once

// While a photo opens, its quick preview over the surround, fitted inside
// the canvas's inset; fades in and out. Takes no pointer input.

#include "kit/views/motion.h"

#include <QImage>
#include <QWidget>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class MetalCanvasView;

class OpeningPreviewLayer : public QWidget {
  Q_OBJECT

 public:
  OpeningPreviewLayer(session::EditSession &session, const MetalCanvasView &canvas, QWidget *parent = nullptr);

  double opacity() const { return fade_.value(); }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void follow();

  session::EditSession &session_;
  const MetalCanvasView &canvas_;
  // The last preview, kept while it fades out.
  QImage image_;
  kit::AnimatedNumber fade_;
};

}  // namespace vornel::develop
