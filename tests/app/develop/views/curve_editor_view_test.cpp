// The tone-curve editor widget over plain bindings, and inside the Tone
// Curve body over the edit session.

#include "develop/views/curve_editor_view.h"
#include "develop/views/tone_curve_content.h"
#include "develop_test_app.h"
#include "inspector_fixture.h"
#include "kit/views/bordered_button.h"
#include "kit/views/segmented_well.h"
#include "session/analysis_state.h"
#include "session/viewport_state.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

namespace vornel::develop {
namespace {

using bridge::CurveChannel;
using bridge::CurvesM;

// Backs the editor with plain fields: its bindings read and write curves, channel and target
// directly, so a test changes the widget and then reads the fields, with no edit session involved.
class CurveEditorViewTest : public ::testing::Test {
 protected:
  CurveEditorViewTest() {
    test::ensureDevelopApplication();
    // The lambdas capture this and run whenever the editor reads or writes a value, so the fields
    // they touch must outlive the editor.
    editor = std::make_unique<CurveEditorView>(
        kit::Binding<CurvesM>{[this] { return curves; },
                              [this](const CurvesM &value) {
                                curves = value;
                                // Counts calls to the curves setter, apart from changes, which
                                // counts the editor's change callback. One user action can write
                                // several times and still report a single change.
                                ++writes;
                              }},
        [this] { return histogram; },
        kit::Binding<CurveChannel>{[this] { return channel; }, [this](CurveChannel value) { channel = value; }},
        kit::Binding<bool>{[this] { return target; }, [this](bool value) { target = value; }}, [this] { ++changes; });
    editor->resize(200, 500);
    // A plot of 200 by 200 points makes the click positions below easy to convert: one point is
    // 0.005 of the curve's range.
    editor->plot()->setFixedSize(200, 200);
    editor->show();
  }

  // The readout is hidden by opacity, not by visibility, so the tests ask its effect. The cast is
  // unchecked and relies on the readout carrying a QGraphicsOpacityEffect.
  double readoutOpacity() const {
    return static_cast<QGraphicsOpacityEffect *>(editor->readout()->graphicsEffect())->opacity();
  }
  // A focused widget accepts ShortcutOverride to keep a key from being taken as a shortcut. The
  // event is ignored before sending, so an accepted state afterwards comes from its delivery to
  // the plot.
  bool claimsArrows() const {
    QKeyEvent up(QEvent::ShortcutOverride, Qt::Key_Up, Qt::NoModifier);
    up.ignore();
    QCoreApplication::sendEvent(editor->plot(), &up);
    return up.isAccepted();
  }

  CurvesM curves = CurvesM::identity;
  std::optional<bridge::HistogramData> histogram;
  CurveChannel channel = CurveChannel::Rgb;
  bool target = false;
  int writes = 0;
  int changes = 0;
  // Declared last and therefore destroyed first, while the fields its bindings refer to still
  // exist.
  std::unique_ptr<CurveEditorView> editor;
};

TEST_F(CurveEditorViewTest, AClickInsertsAndSelectsAPointAndTheReadoutShowsIt) {
  // With nothing selected the readout keeps a zero text at opacity 0, and the arrow keys are left
  // to others.
  EXPECT_EQ(editor->readout()->text(), "IN 000 → OUT 000");
  EXPECT_EQ(readoutOpacity(), 0);
  EXPECT_FALSE(editor->resetButton()->isEnabled());
  EXPECT_FALSE(claimsArrows());

  // x is 50 / 200 = 0.25. Widget y grows downwards, so the output is 1 - 50 / 200 = 0.75. The new
  // point lands between the two endpoints, at index 1 of 3.
  QTest::mouseClick(editor->plot(), Qt::LeftButton, {}, QPoint(50, 50));
  ASSERT_EQ(curves.rgb.size(), 3);
  EXPECT_EQ(curves.rgb[1], (bridge::CurvePointM{0.25, 0.75}));
  EXPECT_EQ(editor->model().selectedIndex(), 1);
  // The readout scales to 0–255 and rounds: 0.25 × 255 = 63.75 gives 64, and 0.75 × 255 = 191.25
  // gives 191. The accessible value below uses percentages and counts points from one.
  EXPECT_EQ(editor->readout()->text(), "IN 64 → OUT 191");
  EXPECT_EQ(readoutOpacity(), 1);
  EXPECT_TRUE(editor->resetButton()->isEnabled());
  EXPECT_GE(changes, 1);
  EXPECT_TRUE(claimsArrows());

  QAccessibleInterface *plot = QAccessible::queryAccessibleInterface(editor->plot());
  ASSERT_TRUE(plot);
  EXPECT_EQ(plot->text(QAccessible::Name), "RGB tone curve");
  EXPECT_EQ(plot->text(QAccessible::Value), "Point 2 of 3 selected, input 25, output 75");

  // Segment 1 is the red channel. Changing channel drops the selection, since the index belonged
  // to the RGB curve's points.
  QTest::mouseClick(editor->channelPicker()->segments()[1], Qt::LeftButton);
  EXPECT_EQ(channel, CurveChannel::R);
  EXPECT_FALSE(editor->model().selectedIndex());
  EXPECT_EQ(readoutOpacity(), 0);

  // Red is showing, yet the point to be removed is on the RGB curve: the reset must cover the
  // other channels too, or curves would still differ from the identity.
  editor->resetButton()->click();
  EXPECT_EQ(curves, CurvesM::identity);
  EXPECT_FALSE(editor->resetButton()->isEnabled());
}

TEST_F(CurveEditorViewTest, PresetsWriteTheirListsWithOneChangeEach) {
  const auto preset = [this](const QString &name) {
    for (kit::BorderedButton *button : editor->presetButtons()) {
      if (button->text() == name) return button;
    }
    // The cast gives both return statements the same type, which the lambda's deduced return type
    // requires.
    return static_cast<kit::BorderedButton *>(nullptr);
  };
  // The preset touches two channels, so the binding is set twice but the change callback runs
  // once. The RGB list must stay at its endpoints.
  preset("Cool RGB")->click();
  EXPECT_EQ(writes, 2) << "red first, then blue";
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(curves.r, (QList<bridge::CurvePointM>{{0, 0}, {1, 0.92}}));
  EXPECT_EQ(curves.b, (QList<bridge::CurvePointM>{{0, 0.05}, {1, 1}}));
  EXPECT_EQ(curves.rgb, CurvesM::endpoints);
  preset("S-curve")->click();
  EXPECT_EQ(curves.rgb, (QList<bridge::CurvePointM>{{0, 0}, {0.25, 0.18}, {0.75, 0.82}, {1, 1}}));
  EXPECT_EQ(channel, CurveChannel::Rgb);
}

TEST_F(CurveEditorViewTest, TheToggleArmsTheTargetAndCarriesItsTip) {
  EXPECT_EQ(editor->targetToggle()->toolTip(),
            "Targeted adjustment — drag up/down on the photo to bend the curve at that tone");
  editor->targetToggle()->click();
  EXPECT_TRUE(target);
  EXPECT_EQ(changes, 0) << "the toggle is no curve change";
  editor->targetToggle()->click();
  EXPECT_FALSE(target);
}

using ToneCurveEditorTest = test::InspectorFixture;

TEST_F(ToneCurveEditorTest, TheBodysEditorEditsTheDocumentOverThePreCurveHistogram) {
  auto *body = new ToneCurveContent(session, contract());
  show(body);
  CurveEditorView *editor = body->editor();
  ASSERT_TRUE(editor);
  // The engine's own measurements may have landed already: set both here,
  // with no event in between.
  const bridge::HistogramData plain{.r = {1, 2}, .g = {1, 2}, .b = {1, 2}};
  // The numbers differ from the plain histogram's, so comparing the red lists alone tells which of
  // the two the editor returned.
  const bridge::HistogramData preCurve{.r = {3, 4}, .g = {3, 4}, .b = {3, 4}};
  // Without a pre-curve histogram the editor falls back to the plain one, and once set the
  // pre-curve one wins. The value_or turns a missing histogram into an empty list, which fails the
  // comparison.
  session.analysis().setPreCurveHistogram(std::nullopt);
  session.analysis().setHistogram(plain);
  EXPECT_EQ(editor->histogram().value_or(bridge::HistogramData{}).r, plain.r);
  session.analysis().setPreCurveHistogram(preCurve);
  EXPECT_EQ(editor->histogram().value_or(bridge::HistogramData{}).r, preCurve.r);

  const qsizetype before = session.history().size();
  editor->model().applyPreset(CurveEditorModel::Preset::MatteFade);
  EXPECT_EQ(session.doc().curves.rgb, (QList<bridge::CurvePointM>{{0, 0.06}, {1, 0.92}}));
  // The history is compared after this call, which has to come first for the preset's step to be
  // counted.
  settleHistory();
  ASSERT_EQ(session.history().size(), before + 1);
  EXPECT_EQ(session.history().last().label(), "Tone Curve");

  editor->targetToggle()->click();
  EXPECT_TRUE(session.viewport().curveTargetActive());
  editor->targetToggle()->click();
  EXPECT_FALSE(session.viewport().curveTargetActive());
}

}  // namespace
}  // namespace vornel::develop
