/*
 * Paints the HUD's current text as a single line that fades and grows in, then fades out again. A
 * text change in the center reaches follow(), which sets the target of presence_; that animated
 * number drives both opacity and scale in paintEvent(). lineRect() and painting share
 * lineRectFor(), so the reported place matches the drawn line before scaling.
 */
#include "kit/views/action_hud_overlay.h"

#include "kit/views/accessibility_settings.h"
#include "kit/views/overlay_host.h"
#include "kit/views/theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vornel::kit {

namespace {
constexpr double paddingX = 14;
constexpr double paddingY = 9;
constexpr double enteringScale = 0.96;
}  // namespace

ActionHUDOverlay::ActionHUDOverlay(ActionHUDCenter *center, QWidget *parent)
    : QWidget(parent), center_(center), presence_(this, 0, [this] { update(); }) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  repaintOnAccessibilityChange(this);
  coverParent(this);
  connect(center, &ActionHUDCenter::textChanged, this, &ActionHUDOverlay::follow);
  // Picks up a text that was already set before the connection was made.
  follow();
}

void ActionHUDOverlay::follow() {
  const bool shown = center_ && center_->text().has_value();
  // Replaced only when there is a new text, so the old one stays available to paint while presence
  // falls to zero.
  if (shown) shownText_ = *center_->text();
  presence_.animateTo(shown ? 1 : 0, Motion::surface());
  update();
}

QRectF ActionHUDOverlay::lineRectFor(const QString &text) const {
  const QFontMetricsF metrics(Theme::captionMono());
  // Caps the line at the overlay's width: at 200 wide the text gets at most 172. The floor of zero
  // covers an overlay narrower than its padding.
  const double maxTextWidth = std::max(0.0, width() - paddingX * 2);
  const double lineWidth = std::min(metrics.horizontalAdvance(text), maxTextWidth) + paddingX * 2;
  const double lineHeight = metrics.height() + paddingY * 2;
  return QRectF((width() - lineWidth) / 2, height() - bottomGap - lineHeight, lineWidth, lineHeight);
}

QRectF ActionHUDOverlay::lineRect() const {
  if (presence_.value() <= 0) return {};
  return lineRectFor(shownText_);
}

void ActionHUDOverlay::paintEvent(QPaintEvent *) {
  const double presence = presence_.value();
  if (presence <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF line = lineRectFor(shownText_);
  const double scale = enteringScale + (1 - enteringScale) * presence;
  // Moving the origin to the line's centre makes it grow in place; at half presence the scale is
  // 0.98.
  painter.translate(line.center());
  painter.scale(scale, scale);
  painter.translate(-line.center());
  painter.setOpacity(std::clamp(presence, 0.0, 1.0));
  backdrop_.paint(painter, line.toAlignedRect(), Theme::radiusLg);
  painter.setFont(Theme::captionMono());
  painter.setPen(Theme::textPrimary());
  const QRectF textRect = line.adjusted(paddingX, paddingY, -paddingX, -paddingY);
  painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetricsF(Theme::captionMono()).elidedText(shownText_, Qt::ElideRight, textRect.width()));
}

}  // namespace vornel::kit
