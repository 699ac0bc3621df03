/*
 * Turns engine counts into what the scopes paint: warning texts, histogram layers with their
 * height scale, and waveform images. The histogram path only converts or mixes counts; ceiling()
 * and normalizedHeight() then scale them, and the ceiling should come from all layers drawn
 * together so their heights compare. The waveform path picks the lists for the mode, checks their
 * lengths and only then renders each into a bitmap.
 */
#include "develop/scope_plots.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace vornel::develop {

using session::HistChannel;

// Of 1000 pixels, 4 clipped shadows round to 0 % and 126 clipped highlights to 13 %, so the
// message is "13% highlights clipped" and shadows go unmentioned.
ClipWarning clipWarning(qint64 total, qint64 shadowClip, qint64 highlightClip) {
  if (total <= 0) return {};
  // Multiplying as doubles keeps a large count times 100 from overflowing an integer.
  const auto percent = [total](qint64 count) { return qint64(std::round(double(count) * 100.0 / double(total))); };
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

  // The tooltip uses the rounded shares as well, so it names the same kinds of clipping as the
  // message.
  QStringList parts;
  if (shadows >= 1) parts.append(s + QStringLiteral("% of pixels are crushed to pure black"));
  if (highlights > 0) parts.append(h + QStringLiteral("% are blown to pure white"));
  return {message, parts.join(QStringLiteral("; ")) + QStringLiteral(" — detail there can't be recovered.")};
}

namespace HistogramDisplayScale {

// Zeros are left out, or many empty bins would pull the percentile down. With 100 positive values
// the index is floor(99 × 0.98) = 97, which leaves two values at or above the ceiling.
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

// A value at a quarter of the ceiling reaches half the height, which lifts small counts into view;
// values above the ceiling stop at full height. A ceiling of 0 gives 0 instead of a division by
// zero.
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
      // The shortest channel sets the bin count, so no list is read past its end. The Rec. 709
      // weights add up to 1: counts of 100, 200 and 50 give 167.91.
      const qsizetype bins = std::min({data.r.size(), data.g.size(), data.b.size()});
      QList<double> luma;
      luma.reserve(bins);
      for (qsizetype i = 0; i < bins; ++i)
        luma.append(0.2126 * double(data.r[i]) + 0.7152 * double(data.g[i]) + 0.0722 * double(data.b[i]));
      return {{ScopeLayerChannel::Luma, luma}};
    }
    case HistChannel::R: return {{ScopeLayerChannel::R, toDoubles(data.r)}};
    case HistChannel::G: return {{ScopeLayerChannel::G, toDoubles(data.g)}};
    case HistChannel::B: return {{ScopeLayerChannel::B, toDoubles(data.b)}};
  }
  return {};
}

// Expects cols × levels cells, stored column by column from the lowest level up; the length is not
// checked here, so a caller must do it as waveformLayers() does.
QImage waveformBitmap(const QList<qint64> &cells, qint64 cols, qint64 levels, const QColor &colour) {
  // A cell holds one of 256 intensities: each pixel is worked out once here,
  // so the cells cost a lookup each.
  const QColor srgb = colour.toRgb();
  const double components[3] = {srgb.redF(), srgb.greenF(), srgb.blueF()};
  std::array<QRgb, 256> pixels;
  for (int intensity = 0; intensity < 256; ++intensity) {
    const double f = double(intensity) / 255.0;
    // A component of 0.8 at intensity 100 gives 80.
    const auto channel = [&](int c) { return int(std::round(components[c] * f * 255.0)); };
    pixels[intensity] = qRgb(channel(0), channel(1), channel(2));
  }
  // The image starts uninitialised; the loops below write each of its pixels once.
  QImage image(int(cols), int(levels), QImage::Format_ARGB32_Premultiplied);
  uchar *top = image.bits();
  const qsizetype stride = image.bytesPerLine();
  // The cells run down the columns and the pixels along the rows: a band of
  // 16 columns at a time reads 16 runs of cells and writes whole cache lines
  // of pixels, where one column at a time would evict its own lines.
  constexpr qint64 band = 16;
  // The last band may be narrower: 40 columns are done as 16, 16 and 8.
  for (qint64 first = 0; first < cols; first += band) {
    const qint64 last = std::min(first + band, cols);
    for (qint64 level = 0; level < levels; ++level) {
      // Level 0 lands in the bottom row; with 256 levels, level 255 lands in row 0.
      auto *row = reinterpret_cast<QRgb *>(top + (levels - 1 - level) * stride);
      // The clamp keeps an out-of-range cell from indexing outside the 256 entries.
      for (qint64 col = first; col < last; ++col)
        row[col] = pixels[std::clamp<qint64>(cells.constData()[col * levels + level], 0, 255)];
    }
  }
  return image;
}

QList<WaveformLayer> waveformLayers(const bridge::WaveformData &data, HistChannel mode,
                                    QColor (*colour)(ScopeLayerChannel)) {
  if (data.cols <= 0 || data.levels <= 0) return {};
  // Holds pointers into the data, so no list is copied before it is known to be usable.
  QList<std::pair<ScopeLayerChannel, const std::optional<QList<qint64>> *>> wanted;
  switch (mode) {
    case HistChannel::Rgb:
      wanted = {{ScopeLayerChannel::R, &data.r}, {ScopeLayerChannel::G, &data.g}, {ScopeLayerChannel::B, &data.b}};
      break;
    case HistChannel::Luma: wanted = {{ScopeLayerChannel::Luma, &data.luma}}; break;
    case HistChannel::R: wanted = {{ScopeLayerChannel::R, &data.r}}; break;
    case HistChannel::G: wanted = {{ScopeLayerChannel::G, &data.g}}; break;
    case HistChannel::B: wanted = {{ScopeLayerChannel::B, &data.b}}; break;
  }
  QList<WaveformLayer> layers;
  for (const auto &[channel, cells] : wanted) {
    // This length check is what keeps the bitmap's unchecked cell reads in bounds; a layer that
    // fails it is skipped and the others are still drawn.
    if (!*cells || (*cells)->size() != data.cols * data.levels) continue;
    layers.append({channel, waveformBitmap(**cells, data.cols, data.levels, colour(channel))});
  }
  return layers;
}

}  // namespace vornel::develop
