/*
 * Checks the figures behind the scopes: the clipping message, the histogram's scale and layers,
 * and the waveform's image. Each test feeds small hand-made counts to one function or class and
 * compares exact results, including the empty or missing results that odd data must give.
 */
#include "develop/scope_plots.h"

#include <gtest/gtest.h>

#include <numeric>

namespace vornel::develop {
namespace {

using session::HistChannel;

TEST(ClipWarning, RoundsSharesAndWordsThem) {
  struct Case {
    qint64 total, shadows, highlights;
    const char *message;
    const char *tooltip;
  };
  // Shares round to whole percents and a side that rounds to 0 is not mentioned: 4 of 1000 is 0.4%
  // and stays silent, 5 of 1000 is 0.5% and becomes 1%, 31 of 200 is 15.5% and becomes 16%. A
  // total of 0 gives no warning, whatever the counts.
  const Case cases[] = {
      {1000, 4, 0, "", ""},
      {1000, 5, 0, "1% shadows clipped", "1% of pixels are crushed to pure black — detail there can't be recovered."},
      {200, 0, 31, "16% highlights clipped", "16% are blown to pure white — detail there can't be recovered."},
      {100, 1, 12, "1% shadows · 12% highlights clipped",
       "1% of pixels are crushed to pure black; 12% are blown to pure white — detail there can't be recovered."},
      {0, 5, 5, "", ""},
      {10'000'000, 0, 1, "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    const ClipWarning warning = clipWarning(c.total, c.shadows, c.highlights);
    EXPECT_EQ(warning.message, QString::fromUtf8(c.message));
    EXPECT_EQ(warning.tooltip, QString::fromUtf8(c.tooltip));
    EXPECT_EQ(warning.shows(), !QString::fromUtf8(c.message).isEmpty());
  }
}

TEST(HistogramDisplayScale, CeilingAndHeights) {
  QList<double> oneToHundred(100);
  std::iota(oneToHundred.begin(), oneToHundred.end(), 1.0);
  EXPECT_EQ(HistogramDisplayScale::ceiling({{0, 0}}), 0);
  EXPECT_EQ(HistogramDisplayScale::ceiling({{5}}), 5);
  // The ceiling lies below the largest value when there are enough bins: 98 for 1 to 100, so a few
  // tall bins do not flatten the rest. Heights above it are cut to 1, as with 400 over 200, and a
  // ceiling of 0 gives height 0 instead of a division by zero.
  EXPECT_EQ(HistogramDisplayScale::ceiling({oneToHundred}), 98);
  EXPECT_EQ(HistogramDisplayScale::ceiling({{1, 2}, {3, 0}, {}}), 2);  // taken over all layers
  EXPECT_DOUBLE_EQ(HistogramDisplayScale::normalizedHeight(50, 200), 0.5);
  EXPECT_DOUBLE_EQ(HistogramDisplayScale::normalizedHeight(400, 200), 1);
  EXPECT_EQ(HistogramDisplayScale::normalizedHeight(10, 0), 0);
}

TEST(HistogramLayers, LumaTakesTheBinsAllChannelsHave) {
  // Blue is one bin shorter than red and green, so luma must stop at 255 bins; reading on to 256
  // would run past the end of blue.
  const bridge::HistogramData data{
      .r = QList<qint64>(256, 1), .g = QList<qint64>(256, 1), .b = QList<qint64>(255, 1), .total = 256};
  const QList<HistogramLayer> luma = histogramLayers(data, HistChannel::Luma);
  ASSERT_EQ(luma.size(), 1);
  EXPECT_EQ(luma[0].values.size(), 255);
  // Three channels of 1 must mix to 1; the tolerance allows for floating-point sums.
  EXPECT_NEAR(luma[0].values[0], 1.0, 1e-12);
  EXPECT_EQ(histogramLayers(data, HistChannel::Rgb).size(), 3);
  EXPECT_EQ(histogramLayers(data, HistChannel::G)[0].channel, ScopeLayerChannel::G);
}

// Gives the same grey for every channel; 0xcc is the 204 expected in the lit pixels below.
QColor lumaGrey(ScopeLayerChannel) { return QColor(0xcc, 0xcc, 0xcc); }

TEST(WaveformBitmap, PutsTheBrightestLevelOnTop) {
  // Counts run column by column, lowest level first. Column 0 holds {0, 255}, so its upper level
  // is lit and lands in image row 0; column 1 holds {255, 0} and lights row 1.
  const bridge::WaveformData data{.cols = 4, .levels = 2, .luma = QList<qint64>{0, 255, 255, 0, 0, 0, 0, 0}};
  const QList<WaveformLayer> layers = waveformLayers(data, HistChannel::Luma, lumaGrey);
  ASSERT_EQ(layers.size(), 1);
  ASSERT_EQ(layers[0].image.size(), QSize(4, 2));
  // Takes the row first, while QImage::pixel takes x first, hence the swapped arguments.
  const auto pixel = [&](int row, int col) {
    const QRgb p = layers[0].image.pixel(col, row);
    return QList<int>{qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
  };
  const QList<int> light{204, 204, 204, 255};
  const QList<int> black{0, 0, 0, 255};
  EXPECT_EQ((QList<QList<int>>{pixel(0, 0), pixel(0, 1), pixel(0, 2), pixel(0, 3)}),
            (QList<QList<int>>{light, black, black, black}));
  EXPECT_EQ((QList<QList<int>>{pixel(1, 0), pixel(1, 1), pixel(1, 2), pixel(1, 3)}),
            (QList<QList<int>>{black, light, black, black}));

  // RGB mode over luma-only data, and lists of the wrong length: no layers.
  EXPECT_TRUE(waveformLayers(data, HistChannel::Rgb, lumaGrey).isEmpty());
  bridge::WaveformData short_ = data;
  // Leaves 7 values where 4 columns of 2 levels need 8; the copy keeps `data` whole.
  short_.luma->removeLast();
  EXPECT_TRUE(waveformLayers(short_, HistChannel::Luma, lumaGrey).isEmpty());
}

}  // namespace
}  // namespace vornel::develop
