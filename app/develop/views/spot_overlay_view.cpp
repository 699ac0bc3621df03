/*
 * Paints the repair spots over the canvas and turns left-button drags into calls on the spot
 * model. paintEvent reads the session's document and maps each spot to the screen through the
 * current canvas map. A press stores its point in start_ and reports a drag of no length, moves
 * report the distance from that point, and the release ends the drag. Moves and releases without a
 * stored start are ignored.
 */
#include "develop/views/spot_overlay_view.h"

#include "kit/views/theme.h"
#include "session/edit_session.h"

#include <QMouseEvent>
#include <QPainter>

namespace vornel::develop {

namespace {

using kit::Theme;
using kit::withOpacity;

QPen strokePen(const QColor &color, double width, QList<qreal> dashes = {}) {
  QPen pen(color, width);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setMiterLimit(10);
  if (!dashes.isEmpty()) {
    // Qt measures dashes in pen widths.
    for (qreal &dash : dashes) dash /= width;
    pen.setDashPattern(dashes);
  }
  return pen;
}

}  // namespace

SpotOverlayView::SpotOverlayView(session::EditSession &session, QWidget *parent)
    : CanvasEditorLayer(session, parent), model_(session) {
  setObjectName(QStringLiteral("develop.spotOverlay"));
}

// Built anew on each call, so painting and each mouse event use the layer's size and the session's
// view as they are at that moment.
session::CanvasMap SpotOverlayView::canvasMap() const { return session().canvasMap(QSizeF(size())); }

QString SpotOverlayView::accessibleValue() const {
  return SpotOverlayModel::accessibilityValue(session().selectedSpot());
}

void SpotOverlayView::paintEvent(QPaintEvent *) {
  const session::CanvasMap map = canvasMap();
  if (!map.isUsable()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  const bridge::EditDoc &doc = session().doc();
  // The index counts only while the session also reports a selected spot; otherwise it stays empty
  // and the detailed drawing is skipped.
  const std::optional<qint64> selected = session().selectedSpot() ? doc.selectedSpotIndex : std::nullopt;

  painter.setPen(strokePen(withOpacity(Qt::white, 0.5), 1.5));
  for (qsizetype i = 0; i < doc.spots.size(); ++i) {
    // An empty selection equals no index, so without one every spot gets the plain circle.
    if (i == selected) continue;
    const SpotOnScreen spot = SpotOverlayModel::onScreen(doc.spots[i], map);
    painter.drawEllipse(spot.destination, spot.radius, spot.radius);
  }
  if (!selected) return;

  const bridge::SpotHealM &chosen = doc.spots[*selected];
  const SpotOnScreen spot = SpotOverlayModel::onScreen(chosen, map);
  painter.setPen(strokePen(withOpacity(Qt::white, 0.4), 1, {4, 3}));
  painter.drawLine(spot.source, spot.destination);
  painter.setPen(strokePen(withOpacity(Theme::accent(), 0.9), 1.5, {5, 3}));
  painter.drawEllipse(spot.source, spot.radius, spot.radius);
  painter.setPen(strokePen(withOpacity(Qt::white, 0.95), 1.5));
  painter.drawEllipse(spot.destination, spot.radius, spot.radius);
  if (SpotOverlayModel::showsFeatherRing(chosen, map)) {
    // The ring shrinks as the feather grows: a radius of 40 with a feather of 0.25 puts it at 30.
    const double inner = spot.radius * (1 - chosen.feather);
    painter.setPen(strokePen(withOpacity(Qt::white, 0.3), 1, {3, 3}));
    painter.drawEllipse(spot.destination, inner, inner);
  }
  // Handles come last so that the circles and the connecting line do not cross over them.
  drawHandle(painter, spot.source, 10, Qt::white);
  drawHandle(painter, spot.destination, 12, Theme::accent());
  drawHandle(painter, spot.radiusHandle, 10, Qt::white);
}

void SpotOverlayView::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return;
  start_ = event->position();
  // Alt, or Ctrl+Alt where the window manager keeps Alt-drags, places the
  // source; read once, as the drag starts.
  sourceModifier_ = event->modifiers().testFlag(Qt::AltModifier);
  model_.dragChanged(*start_, *start_, sourceModifier_, canvasMap());
}

void SpotOverlayView::mouseMoveEvent(QMouseEvent *event) {
  if (!start_ || !(event->buttons() & Qt::LeftButton)) return;
  model_.dragChanged(*start_, event->position(), sourceModifier_, canvasMap());
}

void SpotOverlayView::mouseReleaseEvent(QMouseEvent *event) {
  if (!start_ || event->button() != Qt::LeftButton) return;
  // Takes the start and clears it in one step, so the drag is over before the model acts on its
  // end.
  const QPointF start = *std::exchange(start_, std::nullopt);
  model_.dragEnded(start, event->position(), canvasMap());
}

}  // namespace vornel::develop
