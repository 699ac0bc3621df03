#pragma once

// What the scopes draw, as plain values: the clipping warning under the
// plot, the histogram's vertical scale and layers, and the waveform's
// bitmaps. The views only paint these.

#include "bridge/engine_replies.h"
#include "session/scope_kind.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace vornel::develop {

// The warning line under a scope: empty texts when nothing clips visibly.
struct ClipWarning {
  QString message;
  QString tooltip;

  bool shows() const { return !message.isEmpty(); }
};

// Percentages of shadow and highlight clipping, rounded halves away from
// zero; a share that rounds to 0 % shows nothing, and an empty image (no
// pixels) shows nothing rather than dividing by zero.
ClipWarning clipWarning(qint64 total, qint64 shadowClip, qint64 highlightClip);

namespace HistogramDisplayScale {

inline constexpr double ceilingPercentile = 0.98;

// The value drawn at the full plot height: the 98th percentile of the
// positive values of all layers together, so a few spikes do not flatten
// the rest; 0 when no value is positive.
double ceiling(const QList<QList<double>> &layers);
// A value's height as a fraction of the plot, on a square-root scale.
double normalizedHeight(double value, double ceiling);

}  // namespace HistogramDisplayScale

// The channel a layer draws; each has its theme colour.
enum class ScopeLayerChannel { R, G, B, Luma };

struct HistogramLayer {
  ScopeLayerChannel channel;
  QList<double> values;
};

// The histogram's layers for a mode, bottom first. Luma is computed per bin
// over the bins all three channels have.
QList<HistogramLayer> histogramLayers(const bridge::HistogramData &data, session::HistChannel mode);

struct WaveformLayer {
  ScopeLayerChannel channel;
  // `cols` × `levels`, top row first. Opaque, so premultiplied ARGB32 holds
  // the same pixels as RGBA8 and is the painter's own format: drawing it
  // converts nothing.
  QImage image;
};

// The waveform's layers for a mode, bottom first; a list the data does not
// carry, or whose length is not cols × levels, gives no layer.
QList<WaveformLayer> waveformLayers(const bridge::WaveformData &data, session::HistChannel mode,
                                    QColor (*colour)(ScopeLayerChannel));
// One layer's bitmap: the brightest level in the top row, each cell the
// colour scaled by its intensity (0…255), opaque.
QImage waveformBitmap(const QList<qint64> &cells, qint64 cols, qint64 levels, const QColor &colour);

}  // namespace vornel::develop
