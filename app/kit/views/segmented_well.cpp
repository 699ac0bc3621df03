/*
 * Builds a row of checkable buttons over a sunken background and keeps their highlight in step
 * with a bound value. A click writes the option's value to the binding and then calls refresh,
 * which reads the binding again and tells every segment whether it matches. The highlight thus
 * shows what the binding holds, not what was clicked. Segments paint themselves from two animated
 * numbers, one for active and one for hover. Options and segments share their indexes, so both
 * lists must keep the same order and length.
 */
#include "kit/views/segmented_well.h"

#include "kit/views/chrome_materials.h"
#include "kit/views/motion.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vornel::kit {

namespace {

struct ScaleMetrics {
  double gap;
  double inset;
  double wellRadius;
  double padX;
  double padY;
  // A function rather than a font, so the font is fetched each time a segment measures or paints
  // itself.
  const QFont &(*font)();
};

ScaleMetrics metricsFor(SegmentedWell::Scale scale) {
  if (scale == SegmentedWell::Scale::Micro) return {2, 1.5, Theme::radiusSm, 6, 2, &Theme::micro};
  return {3, 2, Theme::radius, 10, 3, &Theme::caption};
}

constexpr double segmentRadius = 3;

}  // namespace

// One flat segment: text or symbol, highlighted while active, raised while
// hovered.
class WellSegment : public QAbstractButton {
 public:
  WellSegment(const QString &label, std::optional<QString> symbol, ScaleMetrics metrics, std::optional<double> minWidth,
              QWidget *parent)
      : QAbstractButton(parent),
        symbol_(std::move(symbol)),
        metrics_(metrics),
        minWidth_(minWidth),
        active_(this, 0, [this] { update(); }),
        hover_(this, 0, [this] { update(); }) {
    setText(label);
    setAccessibleName(label);
    // Checked mirrors "active" for tests and assistive technology; clicks
    // never toggle it by themselves (the well re-reads the selection).
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    if (symbol_) setToolTip(label);
  }

  // refresh calls this on every segment, so the animation starts only when its target really
  // changes. The checked state is set regardless: a click on a checkable button flips it before
  // clicked is emitted, and this puts it back when the selection stayed the same.
  void setActive(bool active) {
    if (active_.target() != (active ? 1 : 0)) active_.animateTo(active ? 1 : 0, Motion::press());
    setChecked(active);
  }

  // The minimum width applies to the content, before the padding. At Micro scale a 20 pixel label
  // with a minimum of 40 gives 40 + 2 * 6 = 52. Rounding up keeps fractional text widths from
  // being cut off.
  QSize sizeHint() const override {
    const QFont &font = metrics_.font();
    const QFontMetricsF fm(font);
    const double content = symbol_ ? symbolExtent(font) : fm.horizontalAdvance(text());
    const double width = std::max(content, minWidth_.value_or(0)) + metrics_.padX * 2;
    const double height = std::max(fm.height(), symbol_ ? symbolExtent(font) : 0.0) + metrics_.padY * 2;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double active = active_.value();
    // The raised fill fades out as the segment becomes active, so the two backgrounds cross-fade
    // instead of adding up.
    const double hover = hover_.value() * (1 - active);
    QPainterPath shape;
    shape.addRoundedRect(bounds, segmentRadius, segmentRadius);
    painter.fillPath(shape, withOpacity(Theme::surfaceRaised(), hover));
    painter.fillPath(shape, withOpacity(Theme::accentSoft(), active));
    if (active > 0) strokeInsideBorder(painter, bounds, segmentRadius, withOpacity(Theme::accentLine(), active));

    const QColor resting = mixColors(Theme::textSecondary(), Theme::textPrimary(), hover_.value());
    const QColor foreground = mixColors(resting, Theme::accent(), active);
    const QRectF content = bounds.adjusted(metrics_.padX, metrics_.padY, -metrics_.padX, -metrics_.padY);
    if (symbol_) {
      paintSymbol(painter, content, *symbol_, foreground);
      return;
    }
    painter.setFont(metrics_.font());
    painter.setPen(foreground);
    painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, text());
  }
  void enterEvent(QEnterEvent *event) override {
    hover_.animateTo(1, Motion::press());
    QAbstractButton::enterEvent(event);
  }
  void leaveEvent(QEvent *event) override {
    hover_.animateTo(0, Motion::press());
    QAbstractButton::leaveEvent(event);
  }

 private:
  std::optional<QString> symbol_;
  ScaleMetrics metrics_;
  std::optional<double> minWidth_;
  AnimatedNumber active_;
  AnimatedNumber hover_;
};

SegmentedWell::SegmentedWell(QList<Option> options, Binding<QVariant> selection, Scale scale,
                             std::optional<double> minSegmentWidth, std::function<QString(const QVariant &)> icon,
                             QWidget *parent)
    : QWidget(parent), options_(std::move(options)), selection_(std::move(selection)), scale_(scale) {
  const ScaleMetrics metrics = metricsFor(scale);
  auto *row = new QHBoxLayout(this);
  const int inset = int(std::ceil(metrics.inset));
  row->setContentsMargins(inset, inset, inset, inset);
  row->setSpacing(int(std::lround(metrics.gap)));
  // Holds the well at the size its segments ask for; fillWidth has to lift this before the well
  // can grow.
  row->setSizeConstraint(QLayout::SetFixedSize);
  for (const Option &option : options_) {
    std::optional<QString> symbol;
    if (icon) symbol = icon(option.value);
    auto *segment = new WellSegment(option.label, symbol, metrics, minSegmentWidth, this);
    // The value is captured by copy because option is only a loop reference and the click comes
    // long after the loop.
    connect(segment, &QAbstractButton::clicked, this, [this, value = option.value] {
      selection_.write(value);
      refresh();
    });
    row->addWidget(segment, 0, Qt::AlignVCenter);
    segments_.append(segment);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  refresh();
}

// Options with equal values light up together, and a selection that matches no option leaves all
// segments unlit.
void SegmentedWell::refresh() {
  const QVariant current = selection_.get();
  for (qsizetype i = 0; i < segments_.size(); ++i) segments_[i]->setActive(options_[i].value == current);
}

// Three things have to change together: the layout's fixed size, the segments' fixed width and the
// well's own size policy. Equal stretch factors then divide the width. Heights stay fixed.
void SegmentedWell::fillWidth() {
  auto *row = static_cast<QHBoxLayout *>(layout());
  row->setSizeConstraint(QLayout::SetDefaultConstraint);
  for (WellSegment *segment : std::as_const(segments_)) {
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setStretchFactor(segment, 1);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QList<QAbstractButton *> SegmentedWell::segments() const {
  return QList<QAbstractButton *>(segments_.begin(), segments_.end());
}

void SegmentedWell::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double radius = metricsFor(scale_).wellRadius;
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), radius, radius);
  painter.fillPath(shape, Theme::surfaceSunken());
}

}  // namespace vornel::kit
