/*
 * Draws the small pieces an AI card is put together from: wrapped text, link buttons, a header
 * row, pulsing bars, change pills, a quota bar and take tiles. Most of them paint themselves, and
 * their size hints repeat the gaps and paddings that their painting uses, so a number changed in
 * one has to be changed in the other. The buttons built on PressableButton paint through
 * paintLabel. Apart from the header's close button, which runs the callback it was given, the
 * pieces hold what they were handed and leave clicks to whoever connects to them.
 */
#include "presets/views/ai_card_parts.h"

#include "kit/views/accessibility_settings.h"
#include "kit/views/buttons.h"
#include "kit/views/symbol.h"
#include "kit/views/text_lines.h"
#include "kit/views/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vornel::presets {

using kit::Theme;

// ---- CardText ----

CardText::CardText(const QString &text, const QFont &font, const QColor &color, int maxLines, QWidget *parent)
    : QWidget(parent), text_(text), font_(font), color_(color), maxLines_(maxLines) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(text);
}

// A new text may wrap to another number of lines, so the layout is told as well; update() covers
// the case where the size stays the same and no resize would repaint it.
void CardText::setText(const QString &text) {
  if (text_ == text) return;
  text_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

// Counts lines with the same call, font and line limit as paintEvent, so the height matches what
// is drawn. A limit of 0 or less means up to 1000 lines, and empty text still takes one line.
// Three lines at a spacing of 15.2 give 45.6, rounded up to 46.
int CardText::heightForWidth(int width) const {
  const int lines = kit::wrappedLines(text_, font_, std::max(width, 1), maxLines_ > 0 ? maxLines_ : 1000).size();
  return static_cast<int>(std::ceil(QFontMetricsF(font_).lineSpacing() * std::max(lines, 1)));
}

QSize CardText::sizeHint() const {
  // One pixel over the rounded-up text width keeps a short text from wrapping at its own hint. The
  // cap of 312 equals AICard's 340 less its margin of 14 on both sides; longer text wraps there.
  const int width = std::min(312, static_cast<int>(std::ceil(QFontMetricsF(font_).horizontalAdvance(text_))) + 1);
  return {width, heightForWidth(width)};
}

// The height is measured at the current width, or at 40 if that is narrower; measuring at 40
// throughout would demand the tall column that a wide text never needs.
QSize CardText::minimumSizeHint() const { return {40, heightForWidth(40 > width() ? 40 : width())}; }

void CardText::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setFont(font_);
  painter.setPen(color_);
  const QFontMetricsF metrics(font_);
  // drawText with a point takes the baseline, so the first line starts one ascent down to keep its
  // top inside the widget.
  double y = metrics.ascent();
  for (const QString &line : kit::wrappedLines(text_, font_, width(), maxLines_ > 0 ? maxLines_ : 1000)) {
    painter.drawText(QPointF(0, y), line);
    y += metrics.lineSpacing();
  }
}

// ---- TextLinkButton ----

TextLinkButton::TextLinkButton(const QString &text, const QString &symbol, const QFont &font, const QColor &color,
                               QWidget *parent)
    : PressableButton(parent), symbol_(symbol), font_(font), color_(color) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(text);
}

QSize TextLinkButton::sizeHint() const {
  const QFontMetricsF metrics(font_);
  // The 4 is the gap paintLabel leaves after the symbol, and the 2 added below is one pixel at
  // either side. A symbol of 12 and a text of 50.3 make 66.3, so 67 + 2 = 69 wide.
  const double symbol = symbol_.isEmpty() ? 0 : kit::symbolExtent(font_) + 4;
  return {static_cast<int>(std::ceil(symbol + metrics.horizontalAdvance(text()))) + 2,
          static_cast<int>(std::ceil(metrics.height())) + 2};
}

void TextLinkButton::paintLabel(QPainter &painter, const QRectF &rect) {
  const QColor color = isEnabled() ? color_ : kit::withOpacity(color_, 0.4);
  double x = rect.left() + 1;
  if (!symbol_.isEmpty()) {
    const double extent = kit::symbolExtent(font_);
    kit::paintSymbol(painter, QRectF(x, rect.center().y() - extent / 2, extent, extent), symbol_, color);
    x += extent + 4;
  }
  painter.setFont(font_);
  painter.setPen(color);
  painter.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- header ----

namespace {

class SymbolMark : public QWidget {
 public:
  SymbolMark(const QString &symbol, const QColor &tint, QWidget *parent)
      : QWidget(parent), symbol_(symbol), tint_(tint) {
    // Sized from the label font whatever title font the header is given, and rounded up so that a
    // fractional extent is not cut.
    const int extent = static_cast<int>(std::ceil(kit::symbolExtent(Theme::label())));
    setFixedSize(extent, extent);
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    kit::paintSymbol(painter, rect(), symbol_, tint_);
  }

 private:
  QString symbol_;
  QColor tint_;
};

}  // namespace

// The row belongs to the parent. The dismiss callback must not be empty, since it is called
// unchecked and an empty std::function throws.
QWidget *cardHeader(const QString &symbol, const QColor &tint, const QString &title, const QFont &titleFont,
                    std::function<void()> dismiss, QWidget *parent) {
  auto *row = new QWidget(parent);
  row->setObjectName(QStringLiteral("aiCard.header"));
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(7);
  layout->addWidget(new SymbolMark(symbol, tint, row), 0, Qt::AlignVCenter);
  auto *titleText = new QLabel(title, row);
  titleText->setObjectName(QStringLiteral("aiCard.title"));
  titleText->setFont(titleFont);
  QPalette palette = titleText->palette();
  palette.setColor(QPalette::WindowText, Theme::textPrimary());
  titleText->setPalette(palette);
  layout->addWidget(titleText, 0, Qt::AlignVCenter);
  // The stretch takes the spare width, which holds the title at the left and the close button at
  // the right edge.
  layout->addStretch(1);
  const int extent = static_cast<int>(std::ceil(kit::symbolExtent(Theme::footnoteStrong()))) + 6;
  auto *close = new kit::SymbolButton(QStringLiteral("xmark"), Theme::footnoteStrong(), Theme::textTertiary(),
                                      QSize(extent, extent), row);
  close->setObjectName(QStringLiteral("aiCard.dismiss"));
  close->setToolTip(QStringLiteral("Dismiss"));
  close->setAccessibleName(QStringLiteral("Dismiss"));
  // With the row as context, the connection and the callback it holds go when the row is
  // destroyed.
  QObject::connect(close, &QAbstractButton::clicked, row, [dismiss = std::move(dismiss)] { dismiss(); });
  layout->addWidget(close, 0, Qt::AlignVCenter);
  return row;
}

// ---- ProgressBars ----

ProgressBars::ProgressBars(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("aiCard.progress"));
  setFixedSize(sizeHint());
  // With reduced motion no animation is made, and the bars keep their initial opacity.
  if (kit::accessibilitySettings().reduceMotion) return;
  // One leg of 0.9 s each way, for ever.
  auto *forth = new QVariantAnimation(this);
  forth->setStartValue(restingOpacity);
  forth->setEndValue(brightOpacity);
  forth->setDuration(900);
  forth->setEasingCurve(QEasingCurve::InOutQuad);
  forth->setLoopCount(1);
  connect(forth, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
    opacity_ = value.toDouble();
    update();
  });
  // Turning round has to come before start(), which begins at the end that the direction gives: a
  // backward leg starts from the bright value, so the opacity doesn't jump. A full pulse takes 1.8
  // s.
  connect(forth, &QVariantAnimation::finished, forth, [forth] {
    forth->setDirection(forth->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                          : QAbstractAnimation::Forward);
    forth->start();
  });
  pulse_ = forth;
  forth->start();
}

QSize ProgressBars::sizeHint() const { return {30 + 44 + 30 + 44 + 3 * 5, 18}; }

void ProgressBars::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kit::withOpacity(Qt::white, opacity_));
  double x = 0;
  for (int i = 0; i < 4; ++i) {
    // Widths alternate 30, 44, 30, 44, so the bars start at 0, 35, 84 and 119, and the last ends
    // at 163, the width in sizeHint.
    const double width = 30 + 14 * (i % 2);
    painter.drawRoundedRect(QRectF(x, 0, width, 18), Theme::radiusSm, Theme::radiusSm);
    x += width + 5;
  }
}

// ---- ChangePill ----

ChangePill::ChangePill(const QString &label, const QString &delta, bool up, QWidget *parent)
    : PressableButton(parent), label_(label), delta_(delta), up_(up) {
  setToolTip(QStringLiteral("Show %1 in the inspector").arg(label));
  setAccessibleName(label + QLatin1Char(' ') + delta);
  setCursor(Qt::PointingHandCursor);
}

// The colour follows the flag passed in; the sign in the delta text is not read.
QColor ChangePill::deltaColor() const { return up_ ? Theme::success() : Theme::danger(); }

QSize ChangePill::sizeHint() const {
  const QFontMetricsF metrics(Theme::footnoteMono());
  // The 12 is the padding of 6 at both sides. A label of 40 and a delta of 20 give 76: the delta
  // starts at 6 + 40 + 4 = 50 and ends at 70. The extra 2 in the height is the pixel that
  // paintLabel leaves free above and below the pill.
  const double width = metrics.horizontalAdvance(label_) + 4 + metrics.horizontalAdvance(delta_) + 12;
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height() + 6)) + 2};
}

void ChangePill::paintLabel(QPainter &painter, const QRectF &rect) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF pill = rect.adjusted(0, 1, 0, -1);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kit::withOpacity(Qt::white, 0.04));
  painter.drawRoundedRect(pill, Theme::radiusSm, Theme::radiusSm);
  painter.setPen(QPen(kit::withOpacity(Qt::white, 0.06), 1));
  painter.setBrush(Qt::NoBrush);
  // Half a pixel inwards, the one-pixel pen covers whole pixels within the pill rather than
  // straddling its edge.
  painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), Theme::radiusSm, Theme::radiusSm);
  const QFontMetricsF metrics(Theme::footnoteMono());
  painter.setFont(Theme::footnoteMono());
  const QRectF text = pill.adjusted(6, 0, -6, 0);
  painter.setPen(Theme::textTertiary());
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, label_);
  painter.setPen(deltaColor());
  painter.drawText(text.adjusted(metrics.horizontalAdvance(label_) + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   delta_);
}

// ---- QuotaBar ----

QuotaBar::QuotaBar(qint64 used, qint64 limit, QWidget *parent) : QWidget(parent), used_(used), limit_(limit) {
  setObjectName(QStringLiteral("aiCard.quotaBar"));
  setFixedHeight(5);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// A limit of 0 or less gives an empty bar instead of a division by zero, and use beyond the limit
// stops at full: 3 of 5 is 0.6, 7 of 5 is 1. The casts matter, as whole-number division would turn
// 3 of 5 into 0.
double QuotaBar::fraction() const {
  return limit_ > 0 ? std::clamp(static_cast<double>(used_) / static_cast<double>(limit_), 0.0, 1.0) : 0.0;
}

void QuotaBar::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const double radius = height() / 2.0;
  painter.setBrush(Theme::track());
  painter.drawRoundedRect(QRectF(rect()), radius, radius);
  const double filled = width() * fraction();
  if (filled <= 0) return;
  painter.setBrush(Theme::warn());
  painter.drawRoundedRect(QRectF(0, 0, filled, height()), radius, radius);
}

// ---- TakeTile ----

TakeTile::TakeTile(std::function<QImage()> image, bool current, QWidget *parent)
    : QAbstractButton(parent), image_(std::move(image)), current_(current) {
  setFixedSize(48, 32);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(current ? QStringLiteral("Current take") : QStringLiteral("Take"));
}

void TakeTile::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF tile(rect());
  QPainterPath shape;
  shape.addRoundedRect(tile, Theme::radius, Theme::radius);
  painter.fillPath(shape, Theme::surfaceRaised());
  // The image is asked for at each paint, so one that arrives later shows after a plain update().
  // Until then, or without a function, the raised surface stands in.
  const QImage image = image_ ? image_() : QImage();
  if (!image.isNull()) {
    // Filling the tile, the overflow cut away.
    const QSizeF scaled = QSizeF(image.size()).scaled(tile.size(), Qt::KeepAspectRatioByExpanding);
    // Centred, so the overflow is cut equally at both sides: a square image becomes 48 by 48 and
    // starts at 16 - 24 = -8, losing 8 pixels at the top and at the bottom.
    const QRectF target(tile.center().x() - scaled.width() / 2, tile.center().y() - scaled.height() / 2, scaled.width(),
                        scaled.height());
    painter.save();
    painter.setClipPath(shape);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
  }
  const double width = current_ ? 2 : 1;
  painter.setPen(QPen(current_ ? Theme::accent() : Theme::surfaceActive(), width));
  painter.setBrush(Qt::NoBrush);
  // Half the pen width inwards, with the radius reduced by as much, puts the outer edge of the
  // border on the tile's own rounded shape for either width.
  const double inset = width / 2;
  painter.drawRoundedRect(tile.adjusted(inset, inset, -inset, -inset), Theme::radius - inset, Theme::radius - inset);
}

}  // namespace vornel::presets
