/*
 * Paints a grid tile in layers and describes it to assistive technology. The widget is larger than
 * the tile by a margin on each side, which holds the selection border, the focus ring and part of
 * the hover shadow. Picture, gradient, name and badge are drawn inside a rounded clip that is
 * lifted before the ring and border. Click, preview and hover behaviour come from the base entry;
 * a new picture only causes a repaint.
 */
#include "presets/views/preset_thumbnail.h"

#include "kit/views/accessible_factory.h"
#include "kit/views/focus_ring.h"
#include "kit/views/theme.h"
#include "kit/gui/symbol_icon.h"

#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vornel::presets {

using kit::Theme;

namespace {

constexpr int nameInset = 7;
constexpr int badgeInset = 5;
constexpr double shadowRadius = 6;
constexpr double shadowDrop = 2;
constexpr double gradientDarkness = 0.78;
constexpr double hoverBadgeOpacity = 0.8;

// Reads name and applied state from the tile at each request, so it holds no copy that could go
// stale. Other text kinds fall back to the base class.
class PresetThumbnailAccessible : public QAccessibleWidget {
 public:
  explicit PresetThumbnailAccessible(PresetThumbnail *tile) : QAccessibleWidget(tile, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    const auto *tile = static_cast<const PresetThumbnail *>(widget());
    switch (t) {
      case QAccessible::Name: return tile->name();
      case QAccessible::Description: return PresetThumbnail::accessibleHint();
      case QAccessible::Value: return tile->isActive() ? QStringLiteral("Applied") : QString();
      default: return QAccessibleWidget::text(t);
    }
  }
  int childCount() const override { return 0; }
};

}  // namespace

void installPresetThumbnailAccessibility() {
  kit::installAccessibleInterface<PresetThumbnail, PresetThumbnailAccessible>();
}

const QString &PresetThumbnail::accessibleHint() {
  static const QString hint = QStringLiteral("Applies this preset");
  return hint;
}

PresetThumbnail::PresetThumbnail(const QString &name, const QImage &image, bool isActive, const QString &tooltip,
                                 Actions actions, QWidget *parent)
    : PresetEntry(name, tooltip, std::move(actions), parent), image_(image) {
  installPresetThumbnailAccessibility();
  setActive(isActive);
  // 78 px of tile and two margins of 4 make 86, the same height the size hint gives.
  setFixedHeight(tileHeight + 2 * margin);
  setMinimumWidth(minimumWidth);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PresetThumbnail::setImage(const QImage &image) {
  // The key identifies the shared pixel data, so handing over the same image again costs no
  // repaint. The pixels are not compared: an equal picture with its own data still replaces the
  // old one.
  if (image.cacheKey() == image_.cacheKey()) return;
  image_ = image;
  update();
}

void PresetThumbnail::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF outer = QRectF(rect());
  if (isActive() || isHovering()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(isActive() ? Theme::accentSoft() : Theme::surfaceRaised());
    painter.drawRoundedRect(outer, Theme::radius, Theme::radius);
  }
  const QRectF tile = outer.adjusted(margin, margin, -margin, -margin);
  if (isHovering()) {
    // The card's shadow, painted as a few widening translucent outlines.
    QColor shade = Theme::shadowCard();
    const double alpha = shade.alphaF();
    for (int step = 1; step <= int(shadowRadius); ++step) {
      // Each outline is fainter than the one inside it: step 1 has 6/7 of a third of the theme's
      // alpha, about 0.29, and step 6 has 1/7 of a third, about 0.05.
      shade.setAlphaF(alpha * (1.0 - double(step) / (shadowRadius + 1)) / 3);
      painter.setPen(QPen(shade, 1));
      painter.setBrush(Qt::NoBrush);
      // Every step grows the outline by half a pixel per side, 3 px at step 6. The corner radius
      // grows by the same amount, so the outlines stay concentric.
      painter.drawRoundedRect(tile.translated(0, shadowDrop).adjusted(-step / 2.0, -step / 2.0, step / 2.0, step / 2.0),
                              Theme::radiusSm + step / 2.0, Theme::radiusSm + step / 2.0);
    }
  }

  // Saved so that the clip can be dropped again: the ring and border below lie outside the tile
  // and would otherwise be cut away.
  painter.save();
  QPainterPath clip;
  clip.addRoundedRect(tile, Theme::radiusSm, Theme::radiusSm);
  painter.setClipPath(clip);
  painter.fillRect(tile, Theme::surfaceRaised());
  if (!image_.isNull()) {
    // The whole picture is fitted and set in the top right corner. In a 104 x 78 tile a 200 x 300
    // picture becomes 52 x 78, and the raised surface filled before shows in the left half.
    const QSizeF fitted = QSizeF(image_.size()).scaled(tile.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(tile.right() - fitted.width(), tile.top(), fitted.width(), fitted.height()), image_);
  } else {
    const int side = QFontMetrics(Theme::title()).height();
    kit::symbolIcon(QStringLiteral("photo"), Theme::textTertiary())
        .paint(&painter, QRect(int(tile.right()) - side, int(tile.top()), side, side));
  }
  // The gradient starts at the tile's middle. Above that its first stop, fully transparent,
  // carries on, so the upper half keeps its colours while the name at the bottom gets a dark
  // ground.
  QLinearGradient shade(tile.center().x(), tile.center().y(), tile.center().x(), tile.bottom());
  shade.setColorAt(0, QColor(0, 0, 0, 0));
  QColor black(Qt::black);
  black.setAlphaF(gradientDarkness);
  shade.setColorAt(1, black);
  painter.fillRect(tile, shade);
  painter.setFont(Theme::captionMedium());
  painter.setPen(Qt::white);
  const QRectF nameBox = tile.adjusted(nameInset, nameInset, -nameInset, -nameInset);
  painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignBottom,
                   QFontMetrics(Theme::captionMedium()).elidedText(name(), Qt::ElideRight, int(nameBox.width())));
  const int badge = QFontMetrics(Theme::captionStrong()).height();
  // Both badges share this box, and the applied one wins when the pointer is also over the tile.
  const QRect badgeBox(int(tile.right()) - badgeInset - badge, int(tile.top()) + badgeInset, badge, badge);
  if (isActive()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::accent());
    painter.drawEllipse(QRectF(badgeBox).adjusted(1, 1, -1, -1));
    kit::symbolIcon(QStringLiteral("checkmark"), Qt::white).paint(&painter, badgeBox.adjusted(3, 3, -3, -3));
  } else if (isHovering()) {
    QColor white(Qt::white);
    white.setAlphaF(hoverBadgeOpacity);
    kit::symbolIcon(QStringLiteral("circle"), white).paint(&painter, badgeBox);
  }
  painter.restore();

  // In the margin between the applied preset's border and the tile, so that
  // both show.
  if (hasFocus()) {
    // With a margin of 4 the ring is inset by 2, just inside the 2 px border; its radius shrinks
    // by the same 2 to follow the corner.
    const double inset = margin / 2.0;
    kit::paintFocusRing(painter, outer.adjusted(inset, inset, -inset, -inset), Theme::radius - inset);
  }
  if (isActive()) {
    const double line = 2;
    // A pen is centred on its path, so the path is inset by half the line, 1 px, to keep the full
    // 2 px stroke within the widget.
    painter.setPen(QPen(Theme::accent(), line, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(outer.adjusted(line / 2, line / 2, -line / 2, -line / 2), Theme::radius - line / 2,
                            Theme::radius - line / 2);
  }
}

}  // namespace vornel::presets
