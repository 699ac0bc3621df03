/*
 * Keeps one surface attached to the session at the widget's pixel size, paints the picture the
 * session currently offers and forwards input. Show, resize, window state and screen changes all
 * end in syncSurface, and the session's attach signal leads back there if the size has moved on
 * meanwhile. Pointer positions from the canvas and from its layers meet in pointerAt, which feeds
 * both the session and the hovered signal. A left press starts either a canvas drag or a pan, and
 * the moves and release that follow go to whichever one began.
 */
#include "develop/views/metal_canvas_view.h"

#include "develop/canvas_drag.h"
#include "develop/canvas_geometry.h"
#include "develop/canvas_keys.h"
#include "develop/readback_arrangement.h"
#include "develop/views/canvas_painting.h"
#include "kit/views/accessible_factory.h"
#include "kit/views/overlay_host.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace vornel::develop {

using bridge::EditorDestination;

namespace {

// Name and help are fixed texts, while the value is read from the session at each query. The cast
// in text holds because the constructor accepts nothing but a MetalCanvasView.
class CanvasAccessible final : public QAccessibleWidget {
 public:
  explicit CanvasAccessible(MetalCanvasView *view) : QAccessibleWidget(view, QAccessible::Grouping) {}

  QString text(QAccessible::Text kind) const override {
    const auto *view = static_cast<const MetalCanvasView *>(widget());
    switch (kind) {
      case QAccessible::Name: return QStringLiteral("Photo canvas");
      case QAccessible::Value: return view->session().canvasAccessibilityValue();
      case QAccessible::Help:
        return QStringLiteral(
            "Arrow keys pan the viewport. Ctrl plus and minus zoom. Z temporarily shows actual pixels; Escape exits "
            "the active canvas tool.");
      default: return QAccessibleWidget::text(kind);
    }
  }
};

// The dropped items the library takes: local files and folders, in drag
// order.
QList<QUrl> localFileUrls(const QMimeData *mime) {
  QList<QUrl> files;
  if (!mime || !mime->hasUrls()) return files;
  for (const QUrl &url : mime->urls()) {
    if (url.isLocalFile()) files.append(url);
  }
  return files;
}

}  // namespace

// The drag receives the photo rectangle as a callback, so it is worked out from the widget's size
// at the moment of use and not from the size at construction.
MetalCanvasView::MetalCanvasView(session::EditSession &session, QWidget *parent)
    : QWidget(parent),
      session_(session),
      surface_(std::make_shared<CanvasSurface>()),
      drag_(new CanvasDrag(
          session, [this] { return session_.canvasMap(QSizeF(size())).rect(); }, this)),
      readback_(new ReadbackFrames(this)) {
  kit::installAccessibleInterface<MetalCanvasView, CanvasAccessible>();
  setObjectName(QStringLiteral("develop.canvas"));
  // Qt then leaves the background uncleared before a paint, so paintEvent has to cover the whole
  // widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setAcceptDrops(true);
  readback_->follow(session_);
  layer_ = CanvasSurface::layer(surface_);
  session_.registerMetalLayer(layer_);
  // Queued, so the update runs later on the widget's own thread, whichever thread reports the
  // frame. qOverload picks the update that takes no arguments.
  connect(surface_.get(), &CanvasSurface::frameReady, this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
  connect(&session_, &session::EditSession::metalSurfaceAttachedChanged, this, &MetalCanvasView::onAttachedChanged);
  connect(&session_, &session::EditSession::canvasAccessibilityValueChanged, this, [this] {
    QAccessibleValueChangeEvent change(this, session_.canvasAccessibilityValue());
    QAccessible::updateAccessibility(&change);
  });
  connect(&session_, &session::EditSession::photoIdChanged, this, &MetalCanvasView::onPhotoIdChanged);
  // What the read-back picture depends on; a presented frame arrives through
  // the surface instead.
  const auto repaint = [this] { update(); };
  connect(&session_, &session::EditSession::usingReadbackChanged, this, repaint);
  connect(&session_, &session::EditSession::photoSizeChanged, this, repaint);
  connect(&session_, &session::EditSession::referencePathChanged, this, repaint);
  connect(readback_, &ReadbackFrames::changed, this, repaint);
  const session::ViewportState &view = session_.viewport();
  for (auto changed : {&session::ViewportState::zoomScaleChanged, &session::ViewportState::panOffsetChanged,
                       &session::ViewportState::showBeforeChanged, &session::ViewportState::splitFractionChanged,
                       &session::ViewportState::showReferenceChanged})
    connect(&view, changed, this, repaint);
  // A photo that is already open now does not count as newly opened in onPhotoIdChanged.
  hadPhoto_ = session_.photoId().has_value();
}

void MetalCanvasView::onPhotoIdChanged() {
  const bool hasPhoto = session_.photoId().has_value();
  // A render is requested only on the step from no photo to a photo. Going from one photo to
  // another, or closing one, just repaints from here.
  if (hasPhoto && !hadPhoto_) session_.scheduleRender();
  hadPhoto_ = hasPhoto;
  update();
}

void MetalCanvasView::setSurround(const QColor &surround) {
  if (surround_ == surround) return;
  surround_ = surround;
  update();
}

void MetalCanvasView::setLayer(CanvasLayer layer, QWidget *widget) {
  // Looking the slot up creates it empty if needed. It is a guarded pointer, so a layer destroyed
  // elsewhere reads as null here instead of being deleted twice.
  QPointer<QWidget> &slot = layers_[layer];
  if (slot == widget) return;
  if (slot) slot->deleteLater();
  slot = widget;
  // Passing null removes the layer and leaves its slot empty.
  if (!widget) return;
  // The canvas becomes the parent and so the owner. Reparenting also hides the widget, which is
  // why it may need showing at the end.
  widget->setParent(this);
  kit::coverParent(widget);
  // Hover over a layer still moves the loupe and the canvas cursor.
  widget->setMouseTracking(true);
  widget->installEventFilter(this);
  // The new child lands above its siblings, so the whole stack is put back in order.
  restackLayers();
  // A layer that hid itself (nothing to show yet) stays hidden.
  if (!widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) widget->show();
}

QWidget *MetalCanvasView::layer(CanvasLayer layer) const {
  const auto found = layers_.find(layer);
  // A layer that was never set and one that has since been destroyed both come back as null.
  return found == layers_.end() ? nullptr : found->second.data();
}

void MetalCanvasView::restackLayers() {
  // Each raise puts its widget on top, so the last entry of the list ends up highest.
  for (CanvasLayer layer : allCanvasLayers) {
    if (QWidget *widget = this->layer(layer)) widget->raise();
  }
}

// Watches moves and leaves of direct children without consuming them: the base class answers
// false, so the layer still gets its event. Positions are mapped to canvas coordinates first, as
// the session and the listeners expect those.
bool MetalCanvasView::eventFilter(QObject *watched, QEvent *event) {
  auto *widget = qobject_cast<QWidget *>(watched);
  if (widget && widget->parentWidget() == this) {
    switch (event->type()) {
      case QEvent::MouseMove: pointerAt(widget->mapTo(this, static_cast<QMouseEvent *>(event)->position())); break;
      case QEvent::Leave:
        if (!pointerStaysOver()) pointerAt(std::nullopt);
        break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool MetalCanvasView::pointerStaysOver() const {
  // A leave event does not tell where the pointer went, so the widget under it is looked up. The
  // bare canvas does not count, only something inside it.
  const QWidget *under = QApplication::widgetAt(QCursor::pos());
  return under && under != this && isAncestorOf(under);
}

void MetalCanvasView::pointerAt(std::optional<QPointF> point) {
  // The session is updated before the signal, so a listener that reads the session sees the new
  // point.
  session_.setCanvasCursor(point);
  emit hovered(point);
}

// Members are destroyed after this body, so the surface and its layer still exist while the
// session lets go of them.
MetalCanvasView::~MetalCanvasView() { session_.detachMetalSurface(); }

QSize MetalCanvasView::pixelSize() const {
  const double ratio = devicePixelRatioF();
  // Fractions are cut off and each side is at least 1: 101 points at ratio 1.5 are 151.5, giving
  // 151, and a zero width gives 1.
  return {int(std::max(ratio * width(), 1.0)), int(std::max(ratio * height(), 1.0))};
}

// The session gets the size in points and in pixels: 100 by 80 points at ratio 2 go out as 100 by
// 80 and 200 by 160. The points are sent first in both branches.
void MetalCanvasView::syncSurface() {
  const QSize pixels = pixelSize();
  if (session_.metalSurfaceAttached()) {
    session_.updateCanvasSize(QSizeF(size()));
    session_.onMetalViewResize(QSizeF(pixels));
    return;
  }
  // pixelSize never returns less than 1, so a side of 1 may mean an empty widget. Attaching waits
  // until both sides reach 2; a later show or resize tries again.
  if (pixels.width() < 2 || pixels.height() < 2) return;
  session_.updateCanvasSize(QSizeF(size()));
  session_.attachMetalSurface(layer_, quint32(pixels.width()), quint32(pixels.height()));
}

void MetalCanvasView::onAttachedChanged() {
  if (!session_.metalSurfaceAttached()) {
    // Losing the attachment leads straight to an attempt to attach again at the current size.
    syncSurface();
    return;
  }
  // Size changes during the first attach were dropped by the session; the
  // engine would keep the first size and stretch the photo until the next
  // resize.
  if (surface_->configuredSize() != pixelSize()) syncSurface();
}

// A move to another screen can change the pixel ratio while the size in points stays the same, and
// then no resize event follows. Without a native window nothing is connected and the next show
// tries again; once connected, screenWatch_ keeps later shows from connecting twice.
void MetalCanvasView::watchScreen() {
  QWindow *window = windowHandle();
  if (!window || screenWatch_) return;
  screenWatch_ = connect(window, &QWindow::screenChanged, this, &MetalCanvasView::syncSurface);
}

void MetalCanvasView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  watchScreen();
  syncSurface();
  // Focus is taken on the first show only, so showing the canvas again does not pull it away from
  // another control.
  if (!shownOnce_) {
    shownOnce_ = true;
    setFocus(Qt::OtherFocusReason);
  }
}

void MetalCanvasView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // A resize while hidden is skipped, because showEvent syncs with the size of that moment.
  if (isVisible()) syncSurface();
}

void MetalCanvasView::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) syncSurface();
}

void MetalCanvasView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  const QRectF bounds(rect());
  if (!session_.photoId()) {
    painter.fillRect(bounds, surround_);
  } else if (session_.usingReadback()) {
    // Laid over the attached surface, which keeps its frames meanwhile.
    paintReadbackArrangement(painter, bounds, readbackArrangement(session_, *readback_, bounds.size()), *readback_,
                             surround_);
  } else {
    // The engine fills around the photo with black; the surround chosen for
    // the canvas shows there instead.
    painter.fillRect(bounds, surround_);
    const QRectF photo = session_.canvasMap(bounds.size()).rect();
    // Without a usable rectangle no clip is set and the frame may fill the widget. The aligned
    // rectangle rounds outwards: edges at 10.3 and 90.6 clip at 10 and 91, so partly covered edge
    // pixels are kept.
    if (isUsableImageRect(photo)) painter.setClipRect(photo.toAlignedRect());
    paintSurfaceFrame(painter, bounds, *surface_, devicePixelRatioF(), surround_);
  }
}

bool MetalCanvasView::event(QEvent *event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      auto *key = static_cast<QKeyEvent *>(event);
      // Accepting the override makes Qt deliver the arrow as a normal key press, which reaches
      // keyPressEvent, instead of triggering a shortcut bound to the same key.
      if (arrowDirection(key->key()) && canvasClaimsArrow(session_, key->modifiers())) {
        event->accept();
        return true;
      }
      break;
    }
    case QEvent::NativeGesture: {
      auto *gesture = static_cast<QNativeGestureEvent *>(event);
      if (gesture->gestureType() != Qt::ZoomNativeGesture) break;
      if (gesturesAllowed()) {
        const double factor = 1 + gesture->value();
        const QPointF anchor = gesture->position();
        // The zoom runs once this handler has returned, so factor and anchor are copied out of the
        // event. A gesture value of 0.05 gives a factor of 1.05. With this as context, the call is
        // dropped if the canvas is destroyed first.
        QTimer::singleShot(0, this, [this, factor, anchor] { session_.zoomViewport(factor, anchor); });
      }
      // Accepted even where zooming is off, so the pinch does not travel on to a parent widget.
      event->accept();
      return true;
    }
    default: break;
  }
  return QWidget::event(event);
}

void MetalCanvasView::keyPressEvent(QKeyEvent *event) {
  // Auto-repeat is filtered out, so holding Z begins the temporary view once.
  if (isBareZ(event->key(), event->modifiers()) && !event->isAutoRepeat()) {
    session_.beginTemporaryActual(cursor());
    event->accept();
    return;
  }
  // Escape is taken only if the session had something to leave; otherwise it goes on to the base
  // class.
  if (event->key() == Qt::Key_Escape && handleCanvasEscape(session_)) {
    event->accept();
    return;
  }
  if (const auto direction = arrowDirection(event->key())) {
    emit canvasNudge(*direction, event->modifiers());
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MetalCanvasView::keyReleaseEvent(QKeyEvent *event) {
  // Auto-repeat sends releases too (X11): only the real release ends the
  // hold, and it does whatever modifiers were pressed meanwhile, or the
  // zoom would stay stuck at actual pixels.
  if (event->key() == Qt::Key_Z && !event->isAutoRepeat()) {
    session_.endTemporaryActual();
    event->accept();
    return;
  }
  QWidget::keyReleaseEvent(event);
}

void MetalCanvasView::focusOutEvent(QFocusEvent *event) {
  // The release of Z goes to the widget that has focus by then, so a hold has to end here as well.
  // It is called whether or not a hold is running.
  session_.endTemporaryActual();
  QWidget::focusOutEvent(event);
}

// Key events carry no pointer position, so it is read from the system; outside the canvas there is
// none.
std::optional<QPointF> MetalCanvasView::cursor() const {
  const QPoint local = mapFromGlobal(QCursor::pos());
  if (!rect().contains(local)) return std::nullopt;
  return QPointF(local);
}

bool MetalCanvasView::gesturesAllowed() const { return session_.viewport().destination() != EditorDestination::Crop; }

void MetalCanvasView::mousePressEvent(QMouseEvent *event) {
  // The drag has first claim. A press it takes returns before dragLast_ is set, so it starts no
  // pan.
  if (event->button() == Qt::LeftButton && drag_->claimsPress()) {
    drag_->press(event->position());
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && gesturesAllowed()) dragLast_ = event->position();
  QWidget::mousePressEvent(event);
}

void MetalCanvasView::mouseMoveEvent(QMouseEvent *event) {
  if (drag_->isActive()) {
    drag_->move(event->position());
    pointerAt(event->position());
    return;
  }
  // The button state is checked as well, so if a release never arrived, later moves without the
  // button do not pan.
  if (dragLast_ && (event->buttons() & Qt::LeftButton) && gesturesAllowed()) {
    const QPointF delta = event->position() - *dragLast_;
    // Each step is measured from the previous move: x going 100, 104, 109 pans by 4 and then 5.
    // The true passed below marks a pan under way; the release passes false.
    dragLast_ = event->position();
    session_.setCanvasCursor(event->position());
    QTimer::singleShot(0, this, [this, delta] { session_.panViewport(delta, true); });
    emit hovered(event->position());
    return;
  }
  pointerAt(event->position());
}

void MetalCanvasView::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && drag_->isActive()) {
    drag_->release(event->position());
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && dragLast_) {
    // What is left since the last move. If panning became disallowed meanwhile the step is zero,
    // but the pan is still ended and settled.
    const QPointF delta = gesturesAllowed() ? event->position() - *dragLast_ : QPointF();
    dragLast_.reset();
    // Both calls share one deferred step, so settling comes directly after the final pan.
    QTimer::singleShot(0, this, [this, delta] {
      session_.panViewport(delta, false);
      session_.settleViewportPan();
    });
  }
  QWidget::mouseReleaseEvent(event);
}

void MetalCanvasView::leaveEvent(QEvent *event) {
  // Entering a layer leaves the canvas too; the layer's moves carry on.
  if (!pointerStaysOver()) pointerAt(std::nullopt);
  QWidget::leaveEvent(event);
}

void MetalCanvasView::setDragTarget(bool hovering) {
  // Repeated calls with the same state emit nothing, so dragTargetChanged marks real changes.
  if (dragTarget_ == hovering) return;
  dragTarget_ = hovering;
  emit dragTargetChanged(hovering);
}

void MetalCanvasView::dragEnterEvent(QDragEnterEvent *event) {
  if (localFileUrls(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  setDragTarget(true);
}

void MetalCanvasView::dragLeaveEvent(QDragLeaveEvent *event) {
  setDragTarget(false);
  QWidget::dragLeaveEvent(event);
}

void MetalCanvasView::dropEvent(QDropEvent *event) {
  // A drop ends the drag without a leave event, so the hover state is cleared here.
  setDragTarget(false);
  const QList<QUrl> files = localFileUrls(event->mimeData());
  // The handler may be unset; then, as when it returns false, the drop is refused.
  if (!files.isEmpty() && library_.handleDrop && library_.handleDrop(files)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void MetalCanvasView::wheelEvent(QWheelEvent *event) {
  // Ctrl+wheel stands in for the pinch on a mouse: a notch zooms by a tenth.
  if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
    QWidget::wheelEvent(event);
    return;
  }
  // A notch is 120 units: +120 gives 1.1, -120 gives 0.9, and a fine step of 60 gives 1.05. The
  // event is accepted even when zooming is off.
  if (gesturesAllowed()) session_.zoomViewport(1 + 0.1 * event->angleDelta().y() / 120.0, event->position());
  event->accept();
}

}  // namespace vornel::develop
