/*
 * Builds the inspector's section widgets offscreen over an edit session on the mock engine, and
 * checks which slider rows they list and what their controls write. A small parameter contract
 * made here drives the rows: the fixture gives it to a fake library before the session is bound to
 * it, and tests that build a section pass a fresh copy to its constructor. Changes travel both
 * ways: a test writes the document or a binding and reads the widget, or clicks the widget and
 * reads the document. The document changes at once but its history step comes later, so history is
 * counted only after the pending commit has gone.
 */
#include "bridge/mock_engine.h"
#include "develop/views/section_bodies.h"
#include "develop/views/slider_list.h"
#include "fake_library.h"
#include "kit/timing.h"
#include "kit/views/param_slider.h"
#include "kit/views/segmented_well.h"
#include "kit/views/slider_track.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "shell/core/app_defaults.h"

#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vornel::develop {
namespace {

// Ranges default to -1..1; exposure passes -1..3, and monochrome, grain and grainSize pass 0..1.
bridge::ParamSpec spec(const QString &name, const QString &label, const QString &group, double min = -1,
                       double max = 1) {
  return bridge::ParamSpec{.name = name, .label = label, .group = group, .min = min, .max = max, .step = 0.01};
}

bridge::RecipeContract contract() {
  bridge::RecipeContract contract;
  // The order and groups here differ on purpose from what some sections list: grainSize stands
  // before grain, and texture is in Detail although the Effects section shows it. The B&W label is
  // also the text expected later on the history step.
  contract.parameters = {spec("exposure", "Exposure", "Light", -1, 3), spec("temperature", "Temperature", "Color"),
                         spec("tint", "Tint", "Color"),          spec("saturation", "Saturation", "Color"),
                         spec("vibrance", "Vibrance", "Color"),   spec("hue", "Hue", "Color"),
                         spec("monochrome", "B&W", "Color", 0, 1), spec("texture", "Texture", "Detail"),
                         spec("grainSize", "Grain Size", "Effects", 0, 1), spec("grain", "Grain", "Effects", 0, 1),
                         spec("toneLights", "Lights", "Curve"),   spec("hslRedHue", "Red Hue", "HSL"),
                         spec("hslMagentaHue", "Magenta Hue", "HSL"), spec("hslGreenLum", "Green Lum", "HSL")};
  return contract;
}

// Takes the parameter names in row order, so comparing the result checks both which rows exist and
// how they are sorted.
QStringList keys(const SliderList &list) {
  QStringList names;
  for (const SliderRow &row : list.rows()) names.append(row.spec.name);
  return names;
}

class InspectorSectionsTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the session already exists when the
  // application is created; widgets must wait until after it. The contract is put into the library
  // before the session is bound to it.
  InspectorSectionsTest() : library(defaults()), session(std::make_shared<bridge::MockEngine>(), defaults()) {
    ensureApplication();
    library.contractValue = contract();
    session.bind(&library);
  }

  // Only two parameters have a stored default; the others are absent from the recipe, so a binding
  // to one needs its own fallback value.
  static bridge::Recipe defaults() { return {{"exposure", 0}, {"monochrome", 0}}; }

  static void ensureApplication() {
    // One application serves the whole process, so later tests skip this block. The platform
    // variable must be set before the constructor, which reads it, and argc and argv are static
    // because QApplication keeps referring to them.
    if (!QApplication::instance()) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
      static int argc = 1;
      static char name[] = "vornel-develop-view-tests";
      static char *argv[] = {name, nullptr};
      static QApplication *application = new QApplication(argc, argv);
      (void)application;
      // Never deleted, because the directory object removes its folder when destroyed and the
      // settings store still points into it.
      static QTemporaryDir *settings = new QTemporaryDir;
      shell::AppDefaults::setStore(std::make_unique<shell::AppDefaults>(settings->filePath("settings.json")));
    }
  }

  // Changes the value through the document rather than the switch, so fractions such as 0.7 can be
  // set, which a click does not write.
  void setMonochrome(double value) {
    bridge::EditDoc doc = session.doc();
    doc.recipe.insert("monochrome", value);
    session.setDoc(doc);
  }

  // Declared ahead of the session so the shortened timing is in force when the session is built
  // and is still there while it is torn down.
  const kit::AcceleratedTiming fast{10};
  const kit::ScopedTimingSource timing{fast};
  session::test::FakeLibrary library;
  session::EditSession session;
};

TEST_F(InspectorSectionsTest, ColourSectionThinsOutInBlackAndWhiteAndItsSwitchWritesWholeValues) {
  ColorSectionContent color(session, contract());
  // Three of the Color group's six parameters become rows; temperature, tint and monochrome do
  // not.
  EXPECT_EQ(keys(*color.list()), QStringList({"saturation", "vibrance", "hue"}));
  EXPECT_TRUE(color.treatment()->segments()[0]->isChecked());
  kit::ParamSlider *saturation = color.list()->slider("saturation");

  // The switch shows one of two states for a fractional value: 0.7 counts as black and white,
  // which empties the list, and 0.49 counts as colour, which brings the rows back.
  setMonochrome(0.7);
  EXPECT_TRUE(keys(*color.list()).isEmpty());
  EXPECT_TRUE(color.treatment()->segments()[1]->isChecked());
  setMonochrome(0.49);
  EXPECT_EQ(keys(*color.list()), QStringList({"saturation", "vibrance", "hue"}));
  EXPECT_NE(color.list()->slider("saturation"), nullptr);
  (void)saturation;

  // Counted before the click, so the test can demand exactly one new step. The recipe still holds
  // 0.49 here, and the click must replace it with a whole 1.0.
  const int steps = int(session.history().size());
  QTest::mouseClick(color.treatment()->segments()[1], Qt::LeftButton);
  EXPECT_EQ(session.doc().recipe.value("monochrome"), 1.0);
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return !session.hasPendingCommit(); }, 5000));
  ASSERT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(session.history().back().label(), "B&W");
  EXPECT_EQ(session.history().back().detail, "On");
  QTest::mouseClick(color.treatment()->segments()[0], Qt::LeftButton);
  EXPECT_EQ(session.doc().recipe.value("monochrome"), 0.0);
}

TEST_F(InspectorSectionsTest, RowsAreKeptWhileTheirListStaysTheSame) {
  ColorSectionContent color(session, contract());
  kit::ParamSlider *saturation = color.list()->slider("saturation");
  // Writing 0.3 must update the existing row in place: the slider pointer stays the same and its
  // field shows the value times a hundred, "+30".
  session.binding("saturation", 0).write(0.3);
  EXPECT_EQ(color.list()->slider("saturation"), saturation);
  EXPECT_EQ(saturation->valueField()->text(), "+30");
}

TEST_F(InspectorSectionsTest, EffectsIndentTheSecondaryRowsAndToneCurveTracksTheEditorsVisibility) {
  EffectsContent stock(session, contract(), true);
  EXPECT_EQ(keys(*stock.list()), QStringList({"grain", "grainSize", "texture"}));
  EXPECT_EQ(stock.list()->rows()[1].indent, 12);

  // Held by pointer so the section can be destroyed while still shown; the viewport flag must drop
  // then too, not only on hide.
  auto curve = std::make_unique<ToneCurveContent>(session, contract());
  EXPECT_EQ(keys(*curve->list()), QStringList({"toneLights"}));
  curve->show();
  EXPECT_TRUE(session.viewport().curveEditorVisible());
  curve->hide();
  EXPECT_FALSE(session.viewport().curveEditorVisible());
  curve->show();
  curve.reset();
  EXPECT_FALSE(session.viewport().curveEditorVisible());
}

TEST_F(InspectorSectionsTest, ColourMixShowsBandsWithTheirTracksAndSwitchingWritesNothing) {
  ColorMixContent mix(session, contract());
  ASSERT_EQ(keys(*mix.list()), QStringList({"hslRedHue", "hslMagentaHue"}));
  EXPECT_EQ(mix.list()->slider("hslRedHue")->label(), "Red");
  // The red band's track runs between its neighbours on the hue circle, so magenta comes before
  // red and orange after it.
  const QList<QColor> red{kit::Theme::trackMagenta(), kit::Theme::trackRed(), kit::Theme::trackOrange()};
  QList<QColor> tint;
  for (const QGradientStop &stop : *mix.list()->slider("hslRedHue")->options().trackTint) tint.append(stop.second);
  EXPECT_EQ(tint, red);
  // A full copy of the document, compared after the switch: the chosen dimension belongs to the
  // widget and must leave no trace in the edit.
  const bridge::EditDoc before = session.doc();
  QTest::mouseClick(mix.dimSwitch()->segments()[2], Qt::LeftButton);
  EXPECT_EQ(mix.dim(), ColorMixDim::Lum);
  EXPECT_EQ(keys(*mix.list()), QStringList({"hslGreenLum"}));
  EXPECT_EQ(session.doc(), before);
}

TEST_F(InspectorSectionsTest, StrengthRowReadsItsBindingAsAPercentage) {
  // 0.875 is 87.5 percent and reads as 88%. The slider counts in thousandths, so 250 writes 0.25.
  double strength = 0.875;
  StrengthRow row("Strength", kit::ValueBinding{[&] { return strength; }, [&](double v) { strength = v; }});
  EXPECT_EQ(row.readout(), "88%");
  row.slider()->setValue(250);
  EXPECT_DOUBLE_EQ(strength, 0.25);
  EXPECT_EQ(row.readout(), "25%");
}

TEST_F(InspectorSectionsTest, SlidersAreReachableThroughAccessibility) {
  ParamGroupSliders light(session, contract(), "Light");
  light.show();
  kit::ParamSlider *exposure = light.list()->slider("exposure");
  ASSERT_NE(exposure, nullptr);
  // The accessible element is the track inside the slider, not the slider row, so that is what
  // gets queried; its value text carries the unit.
  QAccessibleInterface *track = QAccessible::queryAccessibleInterface(exposure->track());
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->text(QAccessible::Name), "Exposure");
  EXPECT_EQ(track->text(QAccessible::Value), "0.0 EV");
}

}  // namespace
}  // namespace vornel::develop
