/*
 * Gives the canvas editors their shared wiring. Changes of the document, photo size, canvas size,
 * zoom or pan repaint the layer, and a document change also announces the new value to assistive
 * technology. The accessibility object keeps no state: it reads its texts from the layer's virtual
 * methods and sends its actions through nudge to the session.
 */
#include "develop/views/canvas_editor_layer.h"

#include "kit/views/accessible_factory.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

#include "kit/views/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

namespace vornel::develop {

namespace {

using session::CanvasNudgeDirection;

const QString moveLeftAction = QStringLiteral("Move left");
const QString moveRightAction = QStringLiteral("Move right");

class EditorAccessible final : public QAccessibleWidget {
 public:
  explicit EditorAccessible(CanvasEditorLayer *layer) : QAccessibleWidget(layer, QAccessible::Graphic) {}

  // Name, value and hint come from the layer's pure virtual methods, so each editor supplies only
  // those three texts. Other kinds of text fall back to Qt's widget defaults.
  QString text(QAccessible::Text kind) const override {
    switch (kind) {
      case QAccessible::Name: return layer()->accessibleName();
      case QAccessible::Value: return layer()->accessibleValue();
      case QAccessible::Help: return layer()->accessibleHint();
      default: return QAccessibleWidget::text(kind);
    }
  }
  int childCount() const override { return 0; }
  QAccessibleInterface *child(int) const override { return nullptr; }

  // These names come back to doAction as plain strings, so an action added here needs a branch
  // there; a name without one does nothing.
  QStringList actionNames() const override {
    return {increaseAction(), decreaseAction(), moveLeftAction, moveRightAction};
  }
  void doAction(const QString &name) override {
    if (name == increaseAction()) layer()->nudge(CanvasNudgeDirection::Down);
    if (name == decreaseAction()) layer()->nudge(CanvasNudgeDirection::Up);
    if (name == moveLeftAction) layer()->nudge(CanvasNudgeDirection::Left);
    if (name == moveRightAction) layer()->nudge(CanvasNudgeDirection::Right);
  }

 private:
  // The cast holds because the constructor accepts nothing but a CanvasEditorLayer.
  CanvasEditorLayer *layer() const { return static_cast<CanvasEditorLayer *>(widget()); }
};

}  // namespace

CanvasEditorLayer::CanvasEditorLayer(session::EditSession &session, QWidget *parent)
    : QWidget(parent), session_(session) {
  kit::installAccessibleInterface<CanvasEditorLayer, EditorAccessible>();
  // The canvas host keeps the keyboard focus and its arrow keys.
  setFocusPolicy(Qt::NoFocus);
  const auto repaint = [this] { update(); };
  connect(&session_, &session::EditSession::docChanged, this, repaint);
  connect(&session_, &session::EditSession::photoSizeChanged, this, repaint);
  connect(&session_, &session::EditSession::canvasLogicalSizeChanged, this, repaint);
  connect(&session_.viewport(), &session::ViewportState::zoomScaleChanged, this, repaint);
  connect(&session_.viewport(), &session::ViewportState::panOffsetChanged, this, repaint);
  // One element: what it edits is in its value, not in children.
  connect(&session_, &session::EditSession::docChanged, this, [this] {
    // The value is read when the signal arrives. It could not be read in the constructor itself,
    // where accessibleValue is still pure virtual.
    QAccessibleValueChangeEvent event(this, accessibleValue());
    QAccessible::updateAccessibility(&event);
  });
}

void CanvasEditorLayer::nudge(session::CanvasNudgeDirection direction) {
  session_.nudgeCanvas(direction, Qt::NoModifier);
}

// The rim is centred on the disc's edge, so a diameter of 10 covers 10.75 in all. The painter's
// pen and brush stay changed afterwards, and smoothing is left to the caller's render hints.
void drawHandle(QPainter &painter, QPointF centre, double diameter, const QColor &fill) {
  painter.setPen(QPen(kit::withOpacity(Qt::black, 0.6), 0.75));
  painter.setBrush(fill);
  painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

}  // namespace vornel::develop
