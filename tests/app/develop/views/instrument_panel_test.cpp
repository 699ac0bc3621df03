// The scopes offscreen over the mock engine: which measurement each choice
// asks for, and what the plots draw.

#include "bridge/mock_engine.h"
#include "develop/views/instrument_panel.h"
#include "develop/views/scope_plot_views.h"
#include "develop_test_app.h"
#include "kit/timing.h"
#include "kit/views/segmented_well.h"
#include "kit/views/theme.h"
#include "qt_event_loop.h"
#include "session/analysis_state.h"
#include "session/edit_session.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace vornel::develop {
namespace {

using kit::Theme;
using session::HistChannel;
using session::ScopeKind;

// Opens a photo and shows the panel before each test. Members are destroyed in reverse order, so
// the panel goes before the session it was built on, and the session before the shortened timing.
class InstrumentPanelTest : public ::testing::Test {
 protected:
  InstrumentPanelTest() {
    test::ensureDevelopApplication();
    session.beginOpen(QStringLiteral("/photos/a.jpg"));
    // Takes the open's result directly, so the photo is loaded before the panel is constructed.
    // The path matches the one given to beginOpen.
    session.loadPhoto(engine->open(QStringLiteral("/photos/a.jpg")).result().value(), QStringLiteral("/photos/a.jpg"),
                      {});
    panel = std::make_unique<InstrumentPanel>(session);
    panel->resize(260, 140);
    panel->show();
    // Lets any request caused by opening or showing pass first, so a test can start from a known
    // list of asks.
    settle();
  }

  // Long enough for the shortened pause to pass: what is not asked for by then
  // is not asked for.
  static void settle() { vornel::test::runEventLoopFor(60); }
  void click(kit::SegmentedWell *well, int segment) {
    QTest::mouseClick(well->segments()[segment], Qt::LeftButton);
    settle();
  }
  // A loaded machine can hold the pause's timer back well past `settle`.
  void waitForWaveformAsks(qsizetype count) {
    // The result is not checked here: on a timeout the caller's comparison of the whole mode list
    // fails instead. The count is a minimum, so a surplus request also ends the wait and shows up
    // in that comparison.
    vornel::test::runEventLoopUntil([&] { return engine->waveformModes().size() >= count; }, 30'000);
  }

  const kit::AcceleratedTiming fast{100};
  const kit::ScopedTimingSource timing{fast};
  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  session::EditSession session{engine, {}};
  std::unique_ptr<InstrumentPanel> panel;
};

TEST_F(InstrumentPanelTest, TheChannelAsksForAWaveformOnlyWhileItShows) {
  // The list grows with each request and is not cleared, so later checks name every mode asked for
  // so far.
  EXPECT_TRUE(engine->waveformModes().isEmpty());
  click(panel->channelPicker(), 3);  // "G" on the histogram: drawn from what is there
  EXPECT_EQ(session.analysis().scopeChannel(), HistChannel::G);
  EXPECT_TRUE(engine->waveformModes().isEmpty());

  // Segment 1 is the waveform. The channel picked on the histogram carries over, so the first
  // request is for "g" without another click on the channel picker.
  click(panel->scopePicker(), 1);
  waitForWaveformAsks(1);
  EXPECT_EQ(engine->waveformModes(), QStringList{"g"});
  EXPECT_TRUE(panel->waveformPlot()->isVisible());
  EXPECT_FALSE(panel->histogramPlot()->isVisible());
  click(panel->channelPicker(), 1);
  waitForWaveformAsks(2);
  EXPECT_EQ(engine->waveformModes(), (QStringList{"g", "luma"}));
}

// Paints a plot straight into an image, without a widget. The image starts transparent and 300
// pixels wide, so the tests sample columns 0 to 299.
QImage grabPlot(const std::function<void(QPainter &, QSizeF)> &paint) {
  QImage image(300, scopePlotHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paint(painter, image.size());
  return image;
}

// Compares each colour channel separately and ignores alpha. The wide default leaves room for
// blending; checks for bare background pass 2 instead.
bool near(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(InstrumentPanelTest, ARgbWaveformOfLumaDataDrawsOnlyItsFrame) {
  // Four columns by two levels give eight luma cells, all at 255, while the r, g and b lists stay
  // empty. One clipped pixel in ten at either end makes both edge markers appear.
  const bridge::WaveformData luma{
      .cols = 4, .levels = 2, .luma = QList<qint64>(8, 255), .total = 10, .shadowClip = 1, .highlightClip = 1};
  const QImage image =
      grabPlot([&](QPainter &painter, QSizeF size) { WaveformPlot::paint(painter, size, luma, HistChannel::Rgb); });
  // No layer covers the middle, so the background shows. The baseline is on the last pixel row,
  // the shadow marker at the left edge and the highlight marker at the right.
  EXPECT_TRUE(near(image.pixelColor(150, 40), Theme::instrumentBg(), 2));
  EXPECT_TRUE(near(image.pixelColor(150, scopePlotHeight - 1), Theme::textFaint(), 8));
  EXPECT_TRUE(near(image.pixelColor(0, 40), Theme::histB()));
  EXPECT_TRUE(near(image.pixelColor(299, 40), Theme::histR()));

  // The same data painted as luma does fill that middle pixel, which shows that the bare picture
  // above comes from the chosen channel and not from empty data.
  const QImage lumaImage =
      grabPlot([&](QPainter &painter, QSizeF size) { WaveformPlot::paint(painter, size, luma, HistChannel::Luma); });
  EXPECT_TRUE(near(lumaImage.pixelColor(150, 40), Theme::histLuma()));
}

// The layers are kept in the painter's own format; scaled and screened they
// must give exactly the picture their RGBA8 bytes gave.
TEST_F(InstrumentPanelTest, WaveformLayersPaintAsTheirRgbaBitmaps) {
  const auto cells = [](int seed) {
    QList<qint64> values(16 * 8);
    // Values run from -20 to 279, so both ends of the byte range are overstepped: with seed 1, i =
    // 6 gives 293 - 20 = 273 and i = 31 gives 18 - 20 = -2. The seed shifts the pattern so the
    // three channels differ.
    for (int i = 0; i < values.size(); ++i) values[i] = (i * 37 + seed * 71) % 300 - 20;  // some out of range
    return values;
  };
  const bridge::WaveformData data{.cols = 16, .levels = 8, .r = cells(1), .g = cells(2), .b = cells(3)};
  const QImage painted =
      grabPlot([&](QPainter &painter, QSizeF size) { WaveformPlot::paint(painter, size, data, HistChannel::Rgb); });
  // Rebuilds the picture by hand: the frame comes from data with the same size but no cells, then
  // each layer is screened over it, stretched to the whole plot. The comparison is exact, with no
  // tolerance.
  const QImage expected = grabPlot([&](QPainter &painter, QSizeF size) {
    WaveformPlot::paint(painter, size, bridge::WaveformData{.cols = 16, .levels = 8}, HistChannel::Rgb);
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    for (const WaveformLayer &layer : waveformLayers(data, HistChannel::Rgb, scopeLayerColour))
      painter.drawImage(QRectF(QPointF(0, 0), size), layer.image.convertToFormat(QImage::Format_RGBA8888));
  });
  EXPECT_EQ(painted, expected);
  // Without this check the equality above would also hold if neither picture had any layers.
  EXPECT_FALSE(near(painted.pixelColor(150, 40), Theme::instrumentBg(), 2)) << "the layers were drawn";
}

TEST_F(InstrumentPanelTest, OneBlownPixelShowsTheMarkerButNoWarning) {
  // One highlight pixel in ten million is a vanishing share, yet it is enough for the edge marker.
  // The shadow count is left at its default, so the left corner must stay plain background.
  const bridge::HistogramData data{.r = QList<qint64>(256, 0),
                                   .g = QList<qint64>(256, 0),
                                   .b = QList<qint64>(256, 0),
                                   .total = 10'000'000,
                                   .highlightClip = 1};
  const QImage image =
      grabPlot([&](QPainter &painter, QSizeF size) { HistogramPlot::paint(painter, size, data, HistChannel::Rgb); });
  EXPECT_TRUE(near(image.pixelColor(298, 1), Theme::histR()));
  EXPECT_TRUE(near(image.pixelColor(1, 1), Theme::instrumentBg(), 2));

  // The row under the plot is reached through the session's analysis state, not by painting, so
  // this also checks that the panel follows new data.
  session.analysis().setHistogram(data);
  EXPECT_TRUE(panel->clipRow()->message().isEmpty());
  EXPECT_TRUE(panel->clipRow()->toolTip().isEmpty());
  bridge::HistogramData crushed = data;
  // Five pixels in a thousand are 0.5 percent, reported as 1%. Highlights go to zero so the
  // message names shadows alone.
  crushed.total = 1000, crushed.shadowClip = 5, crushed.highlightClip = 0;
  session.analysis().setHistogram(crushed);
  EXPECT_EQ(panel->clipRow()->message(), QStringLiteral("1% shadows clipped"));
}

}  // namespace
}  // namespace vornel::develop
