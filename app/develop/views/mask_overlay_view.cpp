/*
 * Draws the selected mask over the photo and hands mouse input to model_, which works out what a
 * drag does. start_ holds the press point while a drag runs; it separates dragging from hovering
 * and also tells the painter whether the last brush stroke is still growing. The canvas map is
 * worked out afresh for each paint and mouse event, so drawing and hit testing agree after a zoom
 * or resize. The static paint() needs no widget, only a painter, a mask, a map and the brush
 * details.
 */
#include "develop/views/mask_overlay_view.h"

#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vornel::develop {

namespace {

using kit::Theme;
using kit::withOpacity;

void paintRadial(QPainter &painter, const bridge::RadialGeomM &radial, const session::CanvasMap &map) {
  const RadialOnScreen shape = MaskOverlayModel::radialOnScreen(radial, map);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(withOpacity(Qt::white, 0.9), 1.5));
  painter.drawPolyline(shape.outline);
  if (shape.featherRing) {
    // A flat cap keeps the dashes at 4 on and 3 off. The default square cap would add half a pen
    // width to both ends, making them 5 and 2.
    QPen dashed(withOpacity(Qt::white, 0.35), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    dashed.setMiterLimit(10);
    dashed.setDashPattern({4, 3});  // in pen widths, and the pen is 1 wide
    painter.setPen(dashed);
    painter.drawPolyline(*shape.featherRing);
  }
  // Handles are drawn last so that they lie over the outline.
  drawHandle(painter, shape.centre, 12, Theme::accent());
  drawHandle(painter, shape.edgeX, 10, Qt::white);
  drawHandle(painter, shape.edgeY, 10, Qt::white);
}

void paintLinear(QPainter &painter, const bridge::LinearGeomM &linear, const session::CanvasMap &map) {
  const LinearOnScreen shape = MaskOverlayModel::linearOnScreen(linear, map);
  painter.setPen(QPen(withOpacity(Qt::white, 0.9), 1.5));
  painter.drawLine(shape.p1, shape.p2);
  painter.setPen(QPen(withOpacity(Qt::white, 0.25), 0.75));
  painter.drawLine(shape.guide1);
  painter.drawLine(shape.guide2);
  drawHandle(painter, shape.p1, 12, Theme::accent());
  drawHandle(painter, shape.p2, 10, Qt::white);
}

void paintBrush(QPainter &painter, const bridge::BrushMaskM &brush, const session::CanvasMap &map,
                const MaskOverlayView::BrushPaint &paint) {
  // A stroke still being painted is left out of the finished count: with 5 strokes and the last
  // one live, 4 are finished.
  const qsizetype finished = brush.strokes.size() - (paint.lastStrokeLive ? 1 : 0);
  paint.strokes.paint(painter, brush, finished, map, paint.canvasSize, paint.pixelRatio);
  if (!paint.hover) return;
  // The size is a diameter, as a share of the frame's short side: 0.1 on a side of 800 gives a
  // radius of 40.
  const double radius = paint.size * map.frameShortSide() / 2;
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(withOpacity(paint.erase ? QColor(Qt::red) : QColor(Qt::white), 0.9), 1.25));
  painter.drawEllipse(*paint.hover, radius, radius);
  // A thin dark line along the middle of the wider ring keeps the cursor visible over bright parts
  // of the photo.
  painter.setPen(QPen(withOpacity(Qt::black, 0.5), 0.5));
  painter.drawEllipse(*paint.hover, radius, radius);
}

}  // namespace

MaskOverlayView::MaskOverlayView(session::EditSession &session, QWidget *parent)
    : CanvasEditorLayer(session, parent), model_(session) {
  setObjectName(QStringLiteral("develop.maskOverlay"));
  // Without tracking, moves arrive only while a button is held and the cursor ring could not
  // follow the pointer.
  setMouseTracking(true);
  const auto repaint = [this] { update(); };
  connect(&session, &session::EditSession::brushSizeChanged, this, repaint);
  connect(&session, &session::EditSession::brushEraseChanged, this, repaint);
  connect(&session, &session::EditSession::docChanged, this, &MaskOverlayView::followSelection);
  // Arming a tool moves no mouse, so the resting point is passed to the model again to be judged
  // under the new state.
  connect(&session.viewport(), &session::ViewportState::armChanged, this, [this] {
    if (!model_.hoverPoint()) return;
    model_.hover(model_.hoverPoint());
    update();
  });
  followSelection();
}

session::CanvasMap MaskOverlayView::canvasMap() const { return session().canvasMap(QSizeF(size())); }

QString MaskOverlayView::accessibleName() const {
  return MaskOverlayModel::accessibilityName(session().selectedMask());
}

QString MaskOverlayView::accessibleValue() const {
  return MaskOverlayModel::accessibilityValue(session().selectedMask(), session().brushSize());
}

void MaskOverlayView::followSelection() {
  // Without a selection every press belongs to the canvas's own pan.
  const bool selected = session().selectedMask().has_value();
  setAttribute(Qt::WA_TransparentForMouseEvents, !selected);
  if (!selected) {
    // The layer now lets mouse events through, so a release or leave cannot be counted on to end
    // the drag or hide the ring.
    start_.reset();
    model_.hover(std::nullopt);
  }
}

void MaskOverlayView::paint(QPainter &painter, const bridge::LocalMaskM &mask, const session::CanvasMap &map,
                            const BrushPaint &brush) {
  // Nothing can be placed on screen through an unusable map, so nothing is drawn.
  if (!map.isUsable()) return;
  // The painter belongs to the caller, so its pen, brush and hints are put back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  switch (maskShape(mask.kind)) {
    case MaskShape::Radial: paintRadial(painter, mask.radial, map); break;
    case MaskShape::Linear: paintLinear(painter, mask.linear, map); break;
    case MaskShape::Brush: paintBrush(painter, mask.brush, map, brush); break;
  }
  painter.restore();
}

void MaskOverlayView::paintEvent(QPaintEvent *) {
  const std::optional<bridge::LocalMaskM> mask = session().selectedMask();
  if (!mask) return;
  QPainter painter(this);
  // Both tests matter: a drag may be moving a handle rather than painting, and once the release
  // clears start_ the last stroke counts as finished.
  const bool painting = start_ && model_.dragHandle() == MaskHandle::Paint;
  paint(painter, *mask, canvasMap(),
        BrushPaint{.strokes = strokes_,
                   .canvasSize = size(),
                   .pixelRatio = devicePixelRatioF(),
                   .lastStrokeLive = painting,
                   .hover = model_.hoverPoint(),
                   .size = session().brushSize(),
                   .erase = session().brushErase()});
}

void MaskOverlayView::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  start_ = event->position();
  // Start and current point are the same, so the model hears of a press even if the pointer never
  // moves.
  model_.dragChanged(*start_, *start_, canvasMap());
  update();
}

void MaskOverlayView::mouseMoveEvent(QMouseEvent *event) {
  // The button is checked as well as start_, so a move with nothing held is treated as hovering.
  if (start_ && (event->buttons() & Qt::LeftButton)) {
    model_.dragChanged(*start_, event->position(), canvasMap());
  } else {
    model_.hover(event->position());
  }
  update();
}

void MaskOverlayView::mouseReleaseEvent(QMouseEvent *event) {
  if (!start_ || event->button() != Qt::LeftButton) return;
  // Cleared before dragEnded(), so that whatever the call sets off finds no drag in progress.
  start_.reset();
  model_.dragEnded(event->position(), canvasMap());
  update();
}

void MaskOverlayView::leaveEvent(QEvent *event) {
  // Dropping the hover point removes the cursor ring, which would otherwise stay where the pointer
  // left.
  model_.hover(std::nullopt);
  update();
  CanvasEditorLayer::leaveEvent(event);
}

}  // namespace vornel::develop
