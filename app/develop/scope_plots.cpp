#include "develop/scope_plots.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace vornel::develop {

using session::HistChannel;

ClipWarning clipWarning(qint64 total, qint64 shadowClip, qint64 highlightClip) {
  if (total <= 0) return {};
  const auto percent = [total](qint64 count) {
    return qint64(std::round(double(count) * 100.0 / double(total)));
  };
  const qint64 shadows = percent(shadowClip);
  const qint64 highlights = percent(highlightClip);
  if (shadows <= 0 && highlights <= 0) return {};

  const QString s = QString::number(shadows);
  const QString h = QString::number(highlights);
  QString message;
  if (shadows == 0)
    message = h + QStringLiteral("% highlights clipped");
  else if (highlights == 0)
    message = s + QStringLiteral("% shadows clipped");
  else
    message = s + QStringLiteral("% shadows · ") + h + QStringLiteral("% highlights clipped");

  QStringList parts;
  if (shadows >= 1) parts.append(s + QStringLiteral("% of pixels are crushed to pure black"));
  if (highlights > 0) parts.append(h + QStringLiteral("% are blown to pure white"));
  return {message, parts.join(QStringLiteral("; ")) + QStringLiteral(" — detail there can't be recovered.")};
}

namespace HistogramDisplayScale {

double ceiling(const QList<QList<double>> &layers) {
  QList<double> positive;
  for (const QList<double> &layer : layers)
    for (const double value : layer)
      if (value > 0) positive.append(value);
  if (positive.isEmpty()) return 0;
  std::sort(positive.begin(), positive.end());
  const qsizetype last = positive.size() - 1;
  const qsizetype at = std::min(last, qsizetype(std::floor(double(last) * ceilingPercentile)));
  return positive[at];
}

double normalizedHeight(double value, double ceiling) {
  if (!(ceiling > 0)) return 0;
  return std::sqrt(std::clamp(value / ceiling, 0.0, 1.0));
}

}  // namespace HistogramDisplayScale

namespace {

QList<double> toDoubles(const QList<qint64> &counts) {
  QList<double> out;
  out.reserve(counts.size());
  for (const qint64 count : counts) out.append(double(count));
  return out;
}

}  // namespace

QList<HistogramLayer> histogramLayers(const bridge::HistogramData &data, HistChannel mode) {
  switch (mode) {
    case HistChannel::Rgb:
      return {{ScopeLayerChannel::R, toDoubles(data.r)},
              {ScopeLayerChannel::G, toDoubles(data.g)},
              {ScopeLayerChannel::B, toDoubles(data.b)}};
    case HistChannel::Luma: {
      const qsizetype bins = std::min({data.r.size(), data.g.size(), data.b.size()});
      QList<double> luma;
      luma.reserve(bins);
      for (qsizetype i = 0; i < bins; ++i)
        luma.append(0.2126 * double(data.r[i]) + 0.7152 * double(data.g[i]) + 0.0722 * double(data.b[i]));
      return {{ScopeLayerChannel::Luma, luma}};
    }
    case HistChannel::R:
      return {{ScopeLayerChannel::R, toDoubles(data.r)}};
    case HistChannel::G:
      return {{ScopeLayerChannel::G, toDoubles(data.g)}};
    case HistChannel::B:
      return {{ScopeLayerChannel::B, toDoubles(data.b)}};
  }
  return {};
}

QByteArray waveformBitmap(const QList<qint64> &cells, qint64 cols, qint64 levels, const QColor &colour) {
  const QColor srgb = colour.toRgb();
  const double components[3] = {srgb.redF(), srgb.greenF(), srgb.blueF()};
  QByteArray bytes(cols * levels * 4, Qt::Uninitialized);
  auto *out = reinterpret_cast<uchar *>(bytes.data());
  for (qint64 row = 0; row < levels; ++row) {
    const qint64 level = levels - 1 - row;
    for (qint64 col = 0; col < cols; ++col) {
      const double f = double(std::clamp<qint64>(cells[col * levels + level], 0, 255)) / 255.0;
      uchar *pixel = out + (row * cols + col) * 4;
      for (int c = 0; c < 3; ++c) pixel[c] = uchar(std::round(components[c] * f * 255.0));
      pixel[3] = 255;
    }
  }
  return bytes;
}

QList<WaveformLayer> waveformLayers(const bridge::WaveformData &data, HistChannel mode,
                                    QColor (*colour)(ScopeLayerChannel)) {
  if (data.cols <= 0 || data.levels <= 0) return {};
  QList<std::pair<ScopeLayerChannel, const std::optional<QList<qint64>> *>> wanted;
  switch (mode) {
    case HistChannel::Rgb:
      wanted = {{ScopeLayerChannel::R, &data.r}, {ScopeLayerChannel::G, &data.g}, {ScopeLayerChannel::B, &data.b}};
      break;
    case HistChannel::Luma:
      wanted = {{ScopeLayerChannel::Luma, &data.luma}};
      break;
    case HistChannel::R:
      wanted = {{ScopeLayerChannel::R, &data.r}};
      break;
    case HistChannel::G:
      wanted = {{ScopeLayerChannel::G, &data.g}};
      break;
    case HistChannel::B:
      wanted = {{ScopeLayerChannel::B, &data.b}};
      break;
  }
  QList<WaveformLayer> layers;
  for (const auto &[channel, cells] : wanted) {
    if (!*cells || (*cells)->size() != data.cols * data.levels) continue;
    layers.append({channel, waveformBitmap(**cells, data.cols, data.levels, colour(channel))});
  }
  return layers;
}

}  // namespace vornel::develop
