/*
 * Draws the histogram and waveform plots. In both widgets setData stores the reply and channel
 * mode and asks for a repaint, and paintEvent passes them to a static paint that uses nothing but
 * its arguments. Each paint starts with beginPlot, which sets the clip, background and baseline,
 * then blends the channel layers, then puts the clipping marks on top. The painter comes back with
 * the rounded clip and no pen still set, so a caller that goes on drawing must save and restore
 * it.
 */
#include "develop/views/scope_plot_views.h"

#include "kit/views/chrome_materials.h"
#include "kit/views/theme.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace vornel::develop {

using kit::Theme;

namespace {

constexpr double clipRadius = 4;
constexpr double markerSize = 7;
constexpr double clipBarWidth = 2;

QColor withAlpha(QColor colour, double opacity) {
  colour.setAlphaF(float(opacity));
  return colour;
}

// Background, rounded clip and baseline: all a plot without data shows.
void beginPlot(QPainter &painter, QSizeF size) {
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(QPointF(0, 0), size), clipRadius, clipRadius);
  painter.setClipPath(clip);
  kit::paintInstrumentPlotBackground(painter, QRectF(QPointF(0, 0), size));
  painter.setPen(QPen(Theme::textFaint(), 1));
  // A 1-wide pen is centred on its line, so half a unit up fills exactly the last row: at height
  // 82 the line lies at 81.5 and covers 81 to 82.
  const double y = size.height() - 0.5;
  painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
  painter.setPen(Qt::NoPen);
}

}  // namespace

QColor scopeLayerColour(ScopeLayerChannel channel) {
  switch (channel) {
    case ScopeLayerChannel::R: return Theme::histR();
    case ScopeLayerChannel::G: return Theme::histG();
    case ScopeLayerChannel::B: return Theme::histB();
    case ScopeLayerChannel::Luma: return Theme::histLuma();
  }
  // Reached only by a value outside the cases above; it gives such a value the luma colour.
  return Theme::histLuma();
}

HistogramPlot::HistogramPlot(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("histogramPlot"));
  setFixedHeight(scopePlotHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistogramPlot::setData(std::optional<bridge::HistogramData> data, session::HistChannel mode) {
  data_ = std::move(data);
  mode_ = mode;
  update();
}

void HistogramPlot::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  paint(painter, size(), data_, mode_);
}

void HistogramPlot::paint(QPainter &painter, QSizeF size, const std::optional<bridge::HistogramData> &data,
                          session::HistChannel mode) {
  beginPlot(painter, size);
  if (!data) return;
  const double w = size.width();
  const double h = size.height();
  const QList<HistogramLayer> layers = histogramLayers(*data, mode);
  QList<QList<double>> values;
  for (const HistogramLayer &layer : layers) values.append(layer.values);
  // One ceiling is taken over all layers together, so the channels share a scale and their heights
  // can be compared.
  const double ceiling = HistogramDisplayScale::ceiling(values);
  // Without a positive ceiling there is nothing to scale against, so the curves are left out while
  // the clipping marks below are still drawn.
  if (ceiling > 0) {
    // Screen blending lightens where curves overlap, so no channel hides the one beneath it and
    // the layer order does not matter much to the eye.
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    for (const HistogramLayer &layer : layers) {
      const qsizetype n = layer.values.size();
      // A single value has no width to span, and n - 1 below would divide by zero.
      if (n < 2) continue;
      QPainterPath path;
      path.setFillRule(Qt::WindingFill);
      path.moveTo(0, h);
      // The first value lands on the left edge and the last on the right: 5 values across a width
      // of 240 fall at 0, 60, 120, 180 and 240.
      for (qsizetype k = 0; k < n; ++k)
        path.lineTo(w * double(k) / double(n - 1),
                    h - h * HistogramDisplayScale::normalizedHeight(layer.values[k], ceiling));
      path.lineTo(w, h);
      path.closeSubpath();
      painter.fillPath(path, withAlpha(scopeLayerColour(layer.channel), 0.6));
    }
    // Back to normal blending before the marks, which would otherwise mix with the curves as
    // light.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  if (data->shadowClip > 0) {
    QPainterPath marker;
    marker.moveTo(0, 0);
    marker.lineTo(markerSize, 0);
    marker.lineTo(0, markerSize);
    marker.closeSubpath();
    painter.fillPath(marker, withAlpha(Theme::histB(), 0.9));
  }
  if (data->highlightClip > 0) {
    QPainterPath marker;
    marker.moveTo(w, 0);
    marker.lineTo(w - markerSize, 0);
    marker.lineTo(w, markerSize);
    marker.closeSubpath();
    painter.fillPath(marker, withAlpha(Theme::histR(), 0.9));
  }
}

WaveformPlot::WaveformPlot(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("waveformPlot"));
  setFixedHeight(scopePlotHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WaveformPlot::setData(std::optional<bridge::WaveformData> data, session::HistChannel mode) {
  data_ = std::move(data);
  mode_ = mode;
  update();
}

void WaveformPlot::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  paint(painter, size(), data_, mode_);
}

void WaveformPlot::paint(QPainter &painter, QSizeF size, const std::optional<bridge::WaveformData> &data,
                         session::HistChannel mode) {
  beginPlot(painter, size);
  // An empty grid stops here, after the background, and so shows no clipping marks either.
  if (!data || data->cols <= 0 || data->levels <= 0) return;
  const QRectF whole(QPointF(0, 0), size);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_Screen);
  // Each layer image is stretched over the whole plot whatever its own size; the smooth transform
  // set above softens that scaling.
  for (const WaveformLayer &layer : waveformLayers(*data, mode, scopeLayerColour))
    painter.drawImage(whole, layer.image);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (data->shadowClip > 0)
    painter.fillRect(QRectF(0, 0, clipBarWidth, size.height()), withAlpha(Theme::histB(), 0.85));
  if (data->highlightClip > 0)
    painter.fillRect(QRectF(size.width() - clipBarWidth, 0, clipBarWidth, size.height()),
                     withAlpha(Theme::histR(), 0.85));
}

}  // namespace vornel::develop
