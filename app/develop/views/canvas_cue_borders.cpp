/*
 * Draws rounded outlines just inside the widget's edge, one for each cue in force. It keeps no
 * copy of the cue state: a change of the armed tool or of the drag target only schedules a
 * repaint, which then asks the viewport and the canvas again through shownCues.
 */
#include "develop/views/canvas_cue_borders.h"

#include "develop/views/metal_canvas_view.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

#include <QPainter>
#include <QPainterPath>

namespace vornel::develop {

using kit::Theme;

namespace {
constexpr double cueInset = 6;
constexpr double cueRadius = 6;
constexpr double cueWidth = 2;
}  // namespace

CanvasCueBorders::CanvasCueBorders(session::EditSession &session, const MetalCanvasView &canvas, QWidget *parent)
    : QWidget(parent), session_(session), canvas_(canvas) {
  setObjectName(QStringLiteral("develop.canvas.cues"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The widget paints only the outlines, so the canvas beneath has to show through the rest.
  setAttribute(Qt::WA_NoSystemBackground);
  connect(&session_.viewport(), &session::ViewportState::armChanged, this, qOverload<>(&QWidget::update));
  connect(&canvas_, &MetalCanvasView::dragTargetChanged, this, qOverload<>(&QWidget::update));
}

QList<QColor> CanvasCueBorders::shownCues() const {
  const session::ViewportState &view = session_.viewport();
  QList<QColor> cues;
  if (canvas_.isDragTarget()) cues.append(Theme::accent());
  if (view.wbPickActive()) cues.append(Theme::wbPickCue());
  if (view.maskColorPickActive()) cues.append(Theme::wbPickCue());
  if (view.curveTargetActive()) cues.append(Theme::curveTargetCue());
  return cues;
}

void CanvasCueBorders::paintEvent(QPaintEvent *) {
  const QList<QColor> cues = shownCues();
  if (cues.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  // The pen is centred on this path, so with an inset of 6 and a width of 2 the line runs from 5
  // to 7 points inside the edge.
  outline.addRoundedRect(QRectF(rect()).adjusted(cueInset, cueInset, -cueInset, -cueInset), cueRadius, cueRadius);
  // All cues follow the same outline, so where several are active the last one lies on top.
  for (const QColor &cue : cues) {
    QPen pen(cue, cueWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(outline, pen);
  }
}

}  // namespace vornel::develop
