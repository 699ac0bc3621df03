#pragma once

// The base of the canvas's tool editors (crop frame, repair spots): a layer
// covering the canvas that repaints with the document and the view, and one
// accessibility element with a name, a value, a hint, increase and decrease
// (nudge down and up) and the actions "Move left" and "Move right". The
// arrow keys stay the canvas host's, which nudges through the session.

#include "session/canvas_arm.h"

#include <QPointF>
#include <QString>
#include <QWidget>

class QColor;
class QPainter;

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class CanvasEditorLayer : public QWidget {
  Q_OBJECT

 public:
  CanvasEditorLayer(session::EditSession &session, QWidget *parent = nullptr);

  session::EditSession &session() const { return session_; }
  virtual QString accessibleName() const = 0;
  virtual QString accessibleValue() const = 0;
  virtual QString accessibleHint() const = 0;
  // A nudge of an accessibility action: no modifiers.
  void nudge(session::CanvasNudgeDirection direction);

 private:
  session::EditSession &session_;
};

// A draggable handle of an editor: a disc of `fill` with a thin dark rim.
void drawHandle(QPainter &painter, QPointF centre, double diameter, const QColor &fill);

}  // namespace vornel::develop
