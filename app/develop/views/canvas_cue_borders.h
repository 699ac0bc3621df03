#pragma once

// The borders that tell what a click on the canvas will do: the drop
// highlight while files hover, and the cues of the white-balance pick, the
// mask colour pick and the curve target while one is armed. Several may show
// at once, drawn in that order. Takes no pointer input.

#include <QWidget>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class MetalCanvasView;

class CanvasCueBorders : public QWidget {
  Q_OBJECT

 public:
  CanvasCueBorders(session::EditSession &session, const MetalCanvasView &canvas, QWidget *parent = nullptr);

  // The colours shown, back to front.
  QList<QColor> shownCues() const;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  session::EditSession &session_;
  const MetalCanvasView &canvas_;
};

}  // namespace vornel::develop
