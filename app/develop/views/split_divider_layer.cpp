/*
 * Draws the before/after divider and lets a small child widget drag it. Session and viewport
 * signals, resizes and hover changes lead to follow, which decides whether the layer shows and
 * moves the handle to the divider. paintEvent works out the same placement again for the line and
 * label, so the two must keep passing the same inputs. The handle's mouse events arrive through
 * eventFilter, which writes a new split fraction to the session.
 */
#include "develop/views/split_divider_layer.h"

#include "develop/canvas_geometry.h"
#include "develop/split_divider_placement.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"
#include "session/viewport_physics.h"
#include "session/viewport_state.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace vornel::develop {

namespace {

constexpr double labelPaddingX = 6;
constexpr double labelPaddingY = 2;

}  // namespace

SplitDividerLayer::SplitDividerLayer(session::EditSession &session, QWidget *parent)
    : QWidget(parent), session_(session), handle_(new QWidget(this)), hoverLook_(this, 0, [this] { update(); }) {
  setObjectName(QStringLiteral("develop.splitDivider"));
  handle_->setObjectName(QStringLiteral("develop.splitHandle"));
  handle_->setToolTip(QStringLiteral("Drag to compare Before and After"));
  handle_->setMouseTracking(true);
  handle_->installEventFilter(this);
  session::ViewportState &view = session_.viewport();
  // The signals in one list must share a class and signature for the list to have a single type,
  // hence one loop per sender.
  for (auto changed : {&session::ViewportState::splitFractionChanged, &session::ViewportState::showBeforeChanged,
                       &session::ViewportState::showReferenceChanged, &session::ViewportState::zoomScaleChanged,
                       &session::ViewportState::panOffsetChanged})
    connect(&view, changed, this, &SplitDividerLayer::follow);
  for (auto changed : {&session::EditSession::photoIdChanged, &session::EditSession::photoSizeChanged,
                       &session::EditSession::previewImageChanged, &session::EditSession::usingReadbackChanged,
                       &session::EditSession::referenceImageChanged, &session::EditSession::canvasLogicalSizeChanged})
    connect(&session_, changed, this, &SplitDividerLayer::follow);
  follow();
}

void SplitDividerLayer::follow() {
  const session::ViewportState &view = session_.viewport();
  // A negative fraction means the split is off; 0 is a valid position at the left edge.
  const bool shown = session_.photoId() && view.splitFraction() >= 0 && !view.showBefore();
  setVisible(shown);
  if (!shown) {
    // The layer is already hidden here, so setHovering passes no motion and the hovered look is
    // not left over for the next showing.
    setHovering(false);
    return;
  }
  const SplitDividerPlacement placement = SplitDividerPlacement::place(
      splitDisplayedImageRect(session_, QSizeF(size())), QSizeF(size()), view.splitFraction(), hoverLook());
  handle_->setGeometry(placement.handle.toAlignedRect());
  update();
}

void SplitDividerLayer::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  follow();
}

void SplitDividerLayer::setHovering(bool hovering) {
  if (hovering_ == hovering) return;
  hovering_ = hovering;
  if (hovering)
    handle_->setCursor(Qt::SplitHCursor);
  else
    handle_->unsetCursor();
  hoverLook_.animateTo(hovering ? 1 : 0, isVisible() ? kit::Motion::press() : std::nullopt);
}

void SplitDividerLayer::paintEvent(QPaintEvent *) {
  const QSizeF canvas(size());
  const SplitDividerPlacement placement = SplitDividerPlacement::place(
      splitDisplayedImageRect(session_, canvas), canvas, session_.viewport().splitFraction(), hoverLook());
  QPainter painter(this);
  painter.fillRect(placement.line, kit::withOpacity(Qt::white, placement.lineOpacity));

  const QString label = splitLabelText(session_.referenceCompareActive());
  const QFont &font = kit::Theme::footnoteMedium();
  const QFontMetricsF metrics(font);
  // The box is the text plus padding on both sides: a label 40 wide and 14 high gets a box of 52
  // by 18.
  const QRectF box(placement.labelTopLeft,
                   QSizeF(metrics.horizontalAdvance(label) + 2 * labelPaddingX, metrics.height() + 2 * labelPaddingY));
  painter.fillRect(box, kit::withOpacity(Qt::black, 0.6));
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(box, Qt::AlignCenter, label);
}

bool SplitDividerLayer::eventFilter(QObject *watched, QEvent *event) {
  if (watched != handle_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Enter:
      setHovering(true);
      follow();
      break;
    case QEvent::Leave:
      setHovering(false);
      follow();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove: {
      auto *mouse = static_cast<QMouseEvent *>(event);
      // Mouse tracking also brings moves with no button held; these only pass through.
      if (!(mouse->buttons() & Qt::LeftButton)) break;
      // Measured in the layer's coordinates, because the handle itself moves during the drag and a
      // point relative to it would shift along.
      const QPointF point = handle_->mapTo(this, mouse->position());
      const QSizeF canvas(size());
      // The first event of a drag fixes the image rectangle, divider position and pointer position
      // that later moves are measured from.
      if (!dragStartX_) {
        dragDisplayed_ = splitDisplayedImageRect(session_, canvas);
        dragStartX_ = splitLogicalX(session_, canvas);
        dragStartPoint_ = point;
      }
      // Adding the pointer's travel keeps the divider from jumping to the pointer: with the
      // divider at 400 and a press at 405, a move to 425 gives 420.
      const double x = *dragStartX_ + (point.x() - dragStartPoint_.x());
      session_.setSplitFraction(session::ViewportPhysics::splitFraction(x, dragDisplayed_, canvas));
      return true;
    }
    // Clearing the start makes the next press record a fresh one; a stale start would measure the
    // new drag from the old position.
    case QEvent::MouseButtonRelease: dragStartX_.reset(); return true;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vornel::develop
