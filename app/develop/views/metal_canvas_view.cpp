#include "develop/views/metal_canvas_view.h"

#include "develop/canvas_keys.h"
#include "develop/views/canvas_painting.h"
#include "session/edit_session.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace vornel::develop {

using bridge::EditorDestination;

namespace {

class CanvasAccessible final : public QAccessibleWidget {
 public:
  explicit CanvasAccessible(MetalCanvasView *view) : QAccessibleWidget(view, QAccessible::Grouping) {}

  QString text(QAccessible::Text kind) const override {
    const auto *view = static_cast<const MetalCanvasView *>(widget());
    switch (kind) {
      case QAccessible::Name:
        return QStringLiteral("Photo canvas");
      case QAccessible::Value:
        return view->session().canvasAccessibilityValue();
      case QAccessible::Help:
        return QStringLiteral(
            "Arrow keys pan the viewport. Ctrl plus and minus zoom. Z temporarily shows actual pixels; Escape exits "
            "the active canvas tool.");
      default:
        return QAccessibleWidget::text(kind);
    }
  }
};

QAccessibleInterface *canvasAccessibleFactory(const QString &className, QObject *object) {
  if (className == QLatin1String("vornel::develop::MetalCanvasView") && object && object->isWidgetType())
    return new CanvasAccessible(static_cast<MetalCanvasView *>(object));
  return nullptr;
}

// The colour around the photo before the first frame arrives.
const QColor surround(0, 0, 0);

}  // namespace

MetalCanvasView::MetalCanvasView(session::EditSession &session, QWidget *parent)
    : QWidget(parent), session_(session), surface_(std::make_shared<CanvasSurface>()) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(canvasAccessibleFactory);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
  setObjectName(QStringLiteral("develop.canvas"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_AcceptTouchEvents);
  layer_ = CanvasSurface::layer(surface_);
  session_.registerMetalLayer(layer_);
  connect(surface_.get(), &CanvasSurface::frameReady, this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
  connect(&session_, &session::EditSession::metalSurfaceAttachedChanged, this, &MetalCanvasView::onAttachedChanged);
  connect(&session_, &session::EditSession::canvasAccessibilityValueChanged, this, [this] {
    QAccessibleValueChangeEvent change(this, session_.canvasAccessibilityValue());
    QAccessible::updateAccessibility(&change);
  });
}

MetalCanvasView::~MetalCanvasView() { session_.detachMetalSurface(); }

QSize MetalCanvasView::pixelSize() const {
  const double ratio = devicePixelRatioF();
  return {int(std::max(ratio * width(), 1.0)), int(std::max(ratio * height(), 1.0))};
}

void MetalCanvasView::syncSurface() {
  const QSize pixels = pixelSize();
  if (session_.metalSurfaceAttached()) {
    session_.updateCanvasSize(QSizeF(size()));
    session_.onMetalViewResize(QSizeF(pixels));
    return;
  }
  if (pixels.width() < 2 || pixels.height() < 2) return;
  session_.updateCanvasSize(QSizeF(size()));
  session_.attachMetalSurface(layer_, quint32(pixels.width()), quint32(pixels.height()));
}

void MetalCanvasView::onAttachedChanged() {
  if (!session_.metalSurfaceAttached()) {
    syncSurface();
    return;
  }
  // Size changes during the first attach were dropped by the session; the
  // engine would keep the first size and stretch the photo until the next
  // resize.
  if (surface_->configuredSize() != pixelSize()) syncSurface();
}

void MetalCanvasView::watchScreen() {
  QWindow *window = windowHandle();
  if (!window || screenWatch_) return;
  screenWatch_ = connect(window, &QWindow::screenChanged, this, &MetalCanvasView::syncSurface);
}

void MetalCanvasView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  watchScreen();
  syncSurface();
  if (!shownOnce_) {
    shownOnce_ = true;
    setFocus(Qt::OtherFocusReason);
  }
}

void MetalCanvasView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  if (isVisible()) syncSurface();
}

void MetalCanvasView::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) syncSurface();
}

void MetalCanvasView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  paintSurfaceFrame(painter, QRectF(rect()), *surface_, devicePixelRatioF(), surround);
}

bool MetalCanvasView::event(QEvent *event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride: {
      auto *key = static_cast<QKeyEvent *>(event);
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
        QTimer::singleShot(0, this, [this, factor, anchor] { session_.zoomViewport(factor, anchor); });
      }
      event->accept();
      return true;
    }
    default:
      break;
  }
  return QWidget::event(event);
}

void MetalCanvasView::keyPressEvent(QKeyEvent *event) {
  if (isBareZ(event->key(), event->modifiers()) && !event->isAutoRepeat()) {
    session_.beginTemporaryActual(cursor());
    event->accept();
    return;
  }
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
  session_.endTemporaryActual();
  QWidget::focusOutEvent(event);
}

std::optional<QPointF> MetalCanvasView::cursor() const {
  const QPoint local = mapFromGlobal(QCursor::pos());
  if (!rect().contains(local)) return std::nullopt;
  return QPointF(local);
}

bool MetalCanvasView::gesturesAllowed() const { return session_.viewport().destination() != EditorDestination::Crop; }

void MetalCanvasView::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && gesturesAllowed()) dragLast_ = event->position();
  QWidget::mousePressEvent(event);
}

void MetalCanvasView::mouseMoveEvent(QMouseEvent *event) {
  if (dragLast_ && (event->buttons() & Qt::LeftButton) && gesturesAllowed()) {
    const QPointF delta = event->position() - *dragLast_;
    dragLast_ = event->position();
    session_.setCanvasCursor(event->position());
    QTimer::singleShot(0, this, [this, delta] { session_.panViewport(delta, true); });
    return;
  }
  session_.setCanvasCursor(event->position());
}

void MetalCanvasView::mouseReleaseEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && dragLast_) {
    const QPointF delta = gesturesAllowed() ? event->position() - *dragLast_ : QPointF();
    dragLast_.reset();
    QTimer::singleShot(0, this, [this, delta] {
      session_.panViewport(delta, false);
      session_.settleViewportPan();
    });
  }
  QWidget::mouseReleaseEvent(event);
}

void MetalCanvasView::leaveEvent(QEvent *event) {
  session_.setCanvasCursor(std::nullopt);
  QWidget::leaveEvent(event);
}

void MetalCanvasView::wheelEvent(QWheelEvent *event) {
  // Ctrl+wheel stands in for the pinch on a mouse: a notch zooms by a tenth.
  if (!(event->modifiers() & Qt::ControlModifier) || event->angleDelta().y() == 0) {
    QWidget::wheelEvent(event);
    return;
  }
  if (gesturesAllowed()) session_.zoomViewport(1 + 0.1 * event->angleDelta().y() / 120.0, event->position());
  event->accept();
}

}  // namespace vornel::develop
