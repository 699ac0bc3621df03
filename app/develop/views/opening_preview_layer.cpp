/*
 * Turns the session's opening signals into a fading picture and, for slow opens, a line of text.
 * Preview and pending path changes run followOpen, which keeps the wait flags and the timer and
 * then calls follow; the timer calls follow as well. There the image and the fade target are
 * chosen, and paintEvent draws from them.
 */
#include "develop/views/opening_preview_layer.h"

#include "develop/readback_arrangement.h"
#include "develop/views/metal_canvas_view.h"
#include "kit/timing.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"

#include <QPainter>

namespace vornel::develop {

using kit::Theme;

OpeningPreviewLayer::OpeningPreviewLayer(session::EditSession &session, const MetalCanvasView &canvas, QWidget *parent)
    : QWidget(parent), session_(session), canvas_(canvas), fade_(this, 0, [this] {
        // Each fade step repaints, and reaching zero hides the layer so it no longer covers the
        // canvas.
        update();
        setVisible(fade_.value() > 0);
      }) {
  setObjectName(QStringLiteral("develop.canvas.openingPreview"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  waitingCue_.setSingleShot(true);
  connect(&waitingCue_, &QTimer::timeout, this, [this] {
    // Copying inWait_ keeps a timeout from raising the cue when no wait is running.
    cueDue_ = inWait_;
    follow();
  });
  connect(&session_, &session::EditSession::openingPreviewChanged, this, &OpeningPreviewLayer::followOpen);
  connect(&session_, &session::EditSession::pendingPhotoPathChanged, this, &OpeningPreviewLayer::followOpen);
  followOpen();
}

void OpeningPreviewLayer::followOpen() {
  const bool pending = session_.pendingPhotoPath().has_value();
  // Arrowing on through slow photos keeps saying so: the wait counts from
  // the first of back-to-back opens.
  if (pending && !inWait_) {
    inWait_ = true;
    cueDue_ = false;
    // Started once per wait: opens at 0 and 300 ms, with the first unfinished, raise the cue at
    // 500 ms, not 800.
    waitingCue_.start(kit::timerIntervalMs(waitingCueDelay));
  } else if (!pending && session_.openingFrameShown()) {
    // An open that is no longer pending keeps the wait going until openingFrameShown is also true.
    inWait_ = cueDue_ = false;
    waitingCue_.stop();
  }
  follow();
}

QString OpeningPreviewLayer::waitingText() const {
  if (!waiting()) return {};
  return QStringLiteral("Opening ") + session_.displayPhotoName() + QStringLiteral("…");
}

void OpeningPreviewLayer::follow() {
  const std::optional<QImage> &preview = session_.openingPreview();
  if (preview) image_ = preview->convertToFormat(QImage::Format_RGB32);
  const bool shown = preview || waiting();
  fade_.animateTo(shown ? 1 : 0, kit::Motion::surface());
  // The fade value can still be 0 just after the animation starts, so the target counts too, or
  // the layer would begin hidden.
  setVisible(fade_.value() > 0 || shown);
  update();
}

void OpeningPreviewLayer::paintEvent(QPaintEvent *) {
  if (fade_.value() <= 0) return;
  QPainter painter(this);
  painter.setOpacity(fade_.value());
  painter.fillRect(rect(), canvas_.surround());
  // While an open waits without a preview, the kept picture is an earlier
  // photo's.
  const bool keptIsStale = waiting() && !session_.openingPreview();
  if (!image_.isNull() && !keptIsStale) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(readbackImageRect(image_.deviceIndependentSize(), QSizeF(size()), session_.displayInset(), 0, {}),
                      image_);
  }
  const QString text = waitingText();
  if (text.isEmpty()) return;
  painter.setFont(Theme::body());
  const QFontMetricsF metrics(painter.font());
  // Leaves 24 points on each side: a width of 400 allows 352 of text, and the box's padding of 14
  // per side brings it to about 380. Longer names lose their middle.
  const QString shown = metrics.elidedText(text, Qt::ElideMiddle, width() - 48.0);
  QRectF box = metrics.boundingRect(shown).adjusted(-14, -7, 14, 7);
  box.moveCenter(QRectF(rect()).center());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Theme::surfaceRaised());
  painter.drawRoundedRect(box, Theme::radius, Theme::radius);
  painter.setPen(Theme::textPrimary());
  painter.drawText(box, Qt::AlignCenter, shown);
}

}  // namespace vornel::develop
