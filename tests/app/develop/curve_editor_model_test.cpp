/*
 * Drives the curve editor with plain calls in place of a widget: pointer gestures, nudges,
 * presets, spoken texts and the histogram outline. The fixture owns the curves and the channel,
 * and the model reads and replaces them through getter and setter pairs, so a test can swap the
 * curves behind the model and see what the next call makes of them. A gesture runs through
 * dragChanged, which brings the plot size, and then dragEnded, which brings the time that decides
 * whether two clicks pair up.
 */
#include "develop/curve_editor_model.h"

#include <gtest/gtest.h>

namespace vornel::develop {
namespace {

using namespace std::chrono_literals;
using Clock = CurveEditorModel::Clock;

// A 200 × 200 plot over curves held here, counting onChange calls.
class CurveEditorModelTest : public ::testing::Test {
 protected:
  // The setter counts writes and the last callback counts changes, so a test can tell two writes
  // under one notification from two notifications.
  CurveEditorModelTest()
      : model({[this] { return curves; }, [this](bridge::CurvesM c) { curves = std::move(c), ++writes; }},
              {[this] { return channel; }, [this](bridge::CurveChannel c) { channel = c; }}, [this] { ++changes; }) {}

  // Curve y grows upwards and plot y downwards: at(0.5, 0.7) is the plot point (100, 60).
  static QPointF at(double x, double y) { return {200 * x, 200 * (1 - y)}; }

  // Start and current point are the same, so the model sees a press without travel.
  void click(QPointF point, Clock::time_point when) {
    model.dragChanged(point, point, plot);
    model.dragEnded(point, point, when);
  }

  // Assigns past the setter, so writes stays as it is and the model gets no notice.
  void setRgb(std::initializer_list<bridge::CurvePointM> points) { curves.rgb = points; }

  const QSizeF plot{200, 200};
  bridge::CurvesM curves = bridge::CurvesM::identity;
  bridge::CurveChannel channel = bridge::CurveChannel::Rgb;
  int writes = 0;
  int changes = 0;
  CurveEditorModel model;
  Clock::time_point t0 = Clock::now();
};

TEST_F(CurveEditorModelTest, ClicksInEmptySpaceInsertBetweenNeighboursAndSelect) {
  click(at(0.5, 0.7), t0);
  ASSERT_EQ(curves.rgb.size(), 3);
  EXPECT_DOUBLE_EQ(curves.rgb[1].x, 0.5);
  EXPECT_DOUBLE_EQ(curves.rgb[1].y, 0.7);
  EXPECT_EQ(model.selectedIndex(), 1);

  setRgb({{0, 0}, {1, 1}});
  click(QPointF(0, 100), t0);  // the left edge, first point at 0: beyond the grab radius vertically
  ASSERT_EQ(curves.rgb.size(), 3);
  // An insert keeps 0.001 from its neighbour, so a press at x 0 beside a point at x 0 lands at
  // 0.001.
  EXPECT_DOUBLE_EQ(curves.rgb[1].x, 0.001);

  setRgb({{0.1, 0}, {1, 1}});
  click(at(0.05, 0.5), t0);  // a new first point, which takes x 0
  EXPECT_EQ(curves.rgb.size(), 3);
  EXPECT_DOUBLE_EQ(curves.rgb[0].x, 0);

  // Staying 0.001 clear of both neighbours would leave the range 0.501 to 0.501, so the click is
  // dropped without a write. The press lies about 60 and 80 points from the two, too far to grab
  // either.
  setRgb({{0, 0}, {0.5, 0.2}, {0.502, 0.9}, {1, 1}});
  const int before = writes;
  click(QPointF(200 * 0.501, 100), t0);  // no room between neighbours 0.002 apart
  EXPECT_EQ(curves.rgb.size(), 4);
  EXPECT_EQ(writes, before);
}

TEST_F(CurveEditorModelTest, PressNearAPointGrabsItAndEndsKeepTheirX) {
  setRgb({{0.1, 0.1}, {0.5, 0.5}, {1, 1}});
  // The point goes to the pointer itself. The 10 points between press and point are not carried
  // along, or x would end at 0.55.
  model.dragChanged(at(0.5, 0.5) + QPointF(10, 0), at(0.6, 0.8), plot);  // within 14 pt
  EXPECT_EQ(curves.rgb.size(), 3);
  EXPECT_DOUBLE_EQ(curves.rgb[1].x, 0.6);
  EXPECT_DOUBLE_EQ(curves.rgb[1].y, 0.8);
  model.dragEnded(at(0.5, 0.5), at(0.6, 0.8), t0);

  model.dragChanged(at(0.1, 0.1), at(0.3, 0.2), plot);  // the first point jumps to x 0
  EXPECT_DOUBLE_EQ(curves.rgb[0].x, 0);
  EXPECT_DOUBLE_EQ(curves.rgb[0].y, 0.2);
  model.dragEnded(at(0.1, 0.1), at(0.3, 0.2), t0);
  // The last point takes the y of the drag but not its x of 0.7.
  model.dragChanged(at(1, 1), at(0.7, 0.9), plot);
  EXPECT_DOUBLE_EQ(curves.rgb[2].x, 1);
  model.dragEnded(at(1, 1), at(0.7, 0.9), t0);
  EXPECT_EQ(changes, writes);
}

TEST_F(CurveEditorModelTest, DoubleClickRemovesOnlyInteriorPointsWithoutADragBetween) {
  setRgb({{0, 0}, {0.5, 0.5}, {1, 1}});
  click(at(0.5, 0.5), t0);
  // The second click on the same point within 300 ms removes it, and the selection goes with it.
  click(at(0.5, 0.5), t0 + 300ms);
  EXPECT_EQ(curves.rgb.size(), 2);
  EXPECT_EQ(model.selectedIndex(), std::nullopt);

  click(at(0, 0), t0);  // an end point: selected, never removed
  click(at(0, 0), t0 + 100ms);
  EXPECT_EQ(curves.rgb.size(), 2);
  EXPECT_EQ(model.selectedIndex(), 0);

  setRgb({{0, 0}, {0.5, 0.5}, {1, 1}});
  click(at(0.5, 0.5), t0);
  // Both gaps are 100 ms, short enough for a double click, so it is the movement that breaks the
  // pair.
  model.dragChanged(at(0.5, 0.5), at(0.5, 0.6), plot);  // a drag in between
  model.dragEnded(at(0.5, 0.5), at(0.5, 0.6), t0 + 100ms);
  click(at(0.5, 0.6), t0 + 200ms);
  EXPECT_EQ(curves.rgb.size(), 3);

  // The gaps are 800 ms and then 500 ms, both too long to pair.
  click(at(0.5, 0.6), t0 + 1s);  // too slow
  click(at(0.5, 0.6), t0 + 1500ms);
  EXPECT_EQ(curves.rgb.size(), 3);
}

TEST_F(CurveEditorModelTest, NudgesStepByTheModifiersAndKeepEndsInPlace) {
  setRgb({{0, 0}, {0.5, 0.5}, {1, 1}});
  model.nudgeSelected(0, 1, false, false);  // nothing selected
  EXPECT_EQ(writes, 0);
  click(at(0.5, 0.5), t0);
  // The first flag makes the step 0.1, the second 0.001: y goes from 0.5 to 0.6, then x from 0.5
  // to 0.501.
  model.nudgeSelected(0, 1, true, false);
  EXPECT_NEAR(curves.rgb[1].y, 0.6, 1e-12);
  model.nudgeSelected(1, 0, false, true);
  EXPECT_NEAR(curves.rgb[1].x, 0.501, 1e-12);
  click(at(0, 0), t0 + 1s);
  model.nudgeSelected(-1, 0, false, false);
  EXPECT_DOUBLE_EQ(curves.rgb[0].x, 0);
  model.channelChanged();
  EXPECT_EQ(model.selectedIndex(), std::nullopt);
  EXPECT_EQ(model.readoutText(), CurveEditorModel::readoutPlaceholder);
}

TEST_F(CurveEditorModelTest, PresetsAndResetWriteTheirListsAndCallOnChangeOnce) {
  model.applyPreset(CurveEditorModel::Preset::CoolRgb);
  EXPECT_EQ(writes, 2);  // red, then blue
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(curves.r, (QList<bridge::CurvePointM>{{0, 0}, {1, 0.92}}));
  EXPECT_EQ(curves.b, (QList<bridge::CurvePointM>{{0, 0.05}, {1, 1}}));
  EXPECT_EQ(curves.rgb, bridge::CurvesM::endpoints);
  model.applyPreset(CurveEditorModel::Preset::SCurve);
  EXPECT_EQ(curves.rgb, (QList<bridge::CurvePointM>{{0, 0}, {0.25, 0.18}, {0.75, 0.82}, {1, 1}}));
  EXPECT_EQ(channel, bridge::CurveChannel::Rgb);
  EXPECT_TRUE(model.resetEnabled());
  model.reset();
  EXPECT_EQ(curves, bridge::CurvesM::identity);
  EXPECT_FALSE(model.resetEnabled());
}

TEST_F(CurveEditorModelTest, TextsNameTheChannelAndTheSelectedPoint) {
  setRgb({{0, 0}, {0.25, 0.75}, {0.5, 0.5}, {1, 1}});
  EXPECT_EQ(model.accessibilityName(), "RGB tone curve");
  EXPECT_EQ(model.accessibilityValue(), "4 points");
  click(at(0.25, 0.75), t0);
  // Shown on a scale of 255: 0.25 gives 63.75, rounded to 64, and 0.75 gives 191.25, rounded to
  // 191.
  EXPECT_EQ(model.readoutText(), "IN 64 → OUT 191");
  // The selection is an index, so after the swap it describes whatever point now stands there,
  // counted from one and in percent.
  setRgb({{0, 0}, {0.25, 0.18}, {0.5, 0.5}, {1, 1}});
  EXPECT_EQ(model.accessibilityValue(), "Point 2 of 4 selected, input 25, output 18");
}

TEST(CurveHistogramTest, PolygonScalesToTheLargestBinAndSumsTheMaster) {
  const QSizeF plot(100, 50);
  bridge::HistogramData zero{.r = QList<qint64>(256, 0)};
  const QPolygonF flat = CurveEditorModel::histogramPolygon(zero, bridge::CurveChannel::R, plot);
  // One point for each of the 256 bins and two more to close the shape; with all counts zero it
  // lies flat on the bottom edge.
  ASSERT_EQ(flat.size(), 258);
  for (const QPointF &p : flat) EXPECT_DOUBLE_EQ(p.y(), 50);
  EXPECT_TRUE(CurveEditorModel::histogramPolygon({.g = {5}}, bridge::CurveChannel::G, plot).isEmpty());
  // The shortest channel limits the master to 200 bins, hence 202 points. Each bin sums to 1 + 1 +
  // 2 = 4, so all reach the top.
  const bridge::HistogramData uneven{
      .r = QList<qint64>(256, 1), .g = QList<qint64>(256, 1), .b = QList<qint64>(200, 2)};
  const QPolygonF master = CurveEditorModel::histogramPolygon(uneven, bridge::CurveChannel::Rgb, plot);
  EXPECT_EQ(master.size(), 202);
  EXPECT_DOUBLE_EQ(master[1].y(), 0);  // every bin is the largest
}

}  // namespace
}  // namespace vornel::develop
