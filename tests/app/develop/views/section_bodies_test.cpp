// The Color, Effects, Tone Curve and Colour Mix bodies and the preset
// strength row over the engine's contract and the real edit session.

#include "develop/views/color_mix_content.h"
#include "develop/views/color_section_content.h"
#include "develop/views/contract_slider.h"
#include "develop/views/contract_slider_list.h"
#include "develop/views/effects_content.h"
#include "kit/views/strength_row.h"
#include "develop/views/tone_curve_content.h"
#include "develop/views/treatment_control.h"
#include "inspector_fixture.h"
#include "kit/views/segmented_well.h"
#include "qt_event_loop.h"
#include "session/viewport_state.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

namespace vornel::develop {
namespace {

QStringList keys(const ContractSliderList *list) {
  QStringList names;
  for (const ContractSlider *slider : list->sliders()) names.append(slider->spec().name);
  return names;
}

// Labels are read apart from the keys because a row may show a shorter text than its spec: in
// Color Mix, "Red Sat" appears as "Red".
QStringList labels(const ContractSliderList *list) {
  QStringList names;
  for (const ContractSlider *slider : list->sliders()) names.append(slider->label());
  return names;
}

// Gives an empty string when no segment is checked, so a comparison fails with a readable
// difference.
QString checkedSegment(const kit::SegmentedWell *well) {
  for (const QAbstractButton *segment : well->segments()) {
    if (segment->isChecked()) return segment->text();
  }
  return {};
}

// Matches the exact text on the segment, so callers must spell it as the control shows it,
// "Colour" and "B&W" included.
QAbstractButton *segmentNamed(const kit::SegmentedWell *well, const QString &text) {
  for (QAbstractButton *segment : well->segments()) {
    if (segment->text() == text) return segment;
  }
  return nullptr;
}

using SectionBodiesTest = test::InspectorFixture;

TEST_F(SectionBodiesTest, ColorThinsOutInBlackAndWhite) {
  auto *body = new ColorSectionContent(session, contract());
  show(body);
  // The values lie on both sides of the switching point: 0.49 still counts as colour, 0.7 as black
  // and white. Going back to 0.49 last shows that the sliders return after being removed.
  const struct {
    double monochrome;
    QString switchShows;
    QStringList sliders;
  } cases[] = {
      {0, "Colour", {"saturation", "vibrance", "hue"}},
      {0.7, "B&W", {}},
      {0.49, "Colour", {"saturation", "vibrance", "hue"}},
  };
  // One body runs through all the cases, so the changes between states are tested, not just
  // freshly built ones.
  for (const auto &[monochrome, switchShows, sliders] : cases) {
    setRecipeValue("monochrome", monochrome);
    EXPECT_EQ(checkedSegment(body->treatment()), switchShows) << monochrome;
    EXPECT_EQ(keys(body->list()), sliders) << monochrome;
  }
}

TEST_F(SectionBodiesTest, TheTreatmentSwitchWritesExactlyZeroOrOneAsOneStep) {
  auto *body = new ColorSectionContent(session, contract());
  show(body);
  const qsizetype before = session.history().size();

  // The click writes the recipe at once, while the history step follows only after settling.
  QTest::mouseClick(segmentNamed(body->treatment(), "B&W"), Qt::LeftButton);
  EXPECT_EQ(session.doc().recipe.value("monochrome"), 1.0);
  EXPECT_EQ(session.history().size(), before) << "the step waits for the edits to rest";
  settleHistory();
  ASSERT_EQ(session.history().size(), before + 1);
  EXPECT_EQ(session.history().last().label(), "B&W");
  EXPECT_EQ(session.history().last().detail, "On");
  EXPECT_TRUE(keys(body->list()).isEmpty());

  // Starts from a partial value, so the click must write exactly 0, not merely something below the
  // switching point.
  setRecipeValue("monochrome", 0.8);
  QTest::mouseClick(segmentNamed(body->treatment(), "Colour"), Qt::LeftButton);
  EXPECT_EQ(session.doc().recipe.value("monochrome"), 0.0);
  EXPECT_EQ(keys(body->list()), QStringList({"saturation", "vibrance", "hue"}));
}

TEST_F(SectionBodiesTest, ColorHeadSitsAboveTheSwitchWithADivider) {
  auto *body = new ColorSectionContent(session, contract());
  show(body);
  // Taken before the head is inserted, as the baseline for how far the switch moves down.
  const int switchTop = body->treatment()->y();
  auto *head = new QLabel("white balance");
  head->setFixedHeight(40);
  body->setHead(head);
  // Lets the layout place the new child; positions read before that would be stale.
  vornel::test::runEventLoopFor(10);
  EXPECT_EQ(head->parentWidget(), body);
  // Strictly greater: the switch must move by more than the head's 40 pixels, which leaves room
  // for the divider.
  EXPECT_GT(body->treatment()->y(), switchTop + head->height());
  // The first slider's label keeps clear of the switch's well.
  EXPECT_GE(body->list()->y(), body->treatment()->geometry().bottom() + 4);
  // QPointer turns null when its object is destroyed, which shows that the body owns the head and
  // deletes it at once when it is replaced. The raw head pointer must not be used after that.
  const QPointer<QLabel> replaced(head);
  body->setHead(nullptr);
  EXPECT_TRUE(replaced.isNull());
}

TEST_F(SectionBodiesTest, EffectsFollowTheFixedOrderWithIndentedSubRows) {
  auto *body = new EffectsContent(session, contract(), false);
  show(body);
  const QStringList plain{"texture",         "clarity",           "dehaze",    "vignette",  "vignetteMidpoint",
                          "vignetteFeather", "vignetteRoundness", "grain",     "grainSize", "halation",
                          "pushPull",        "chromaNoise",       "aberration"};
  EXPECT_EQ(keys(body->list()), plain);

  // Holds the widgets in plain order, so index 0 is texture even after the rows have moved.
  const QList<ContractSlider *> before = body->list()->sliders();
  body->setFilmStock(true);
  QStringList stock = plain;
  // Film stock puts grain and its size first. Grain moves from index 7 to 0, which shifts just the
  // rows above it, so grainSize is still at index 8, its place in the plain list, when the next
  // line moves it.
  stock.move(plain.indexOf("grain"), 0);
  stock.move(plain.indexOf("grainSize"), 1);
  EXPECT_EQ(keys(body->list()), stock);
  EXPECT_EQ(body->list()->slider("texture"), before[0]) << "rows keep their widgets when they move";
  for (const ContractSlider *row : body->list()->sliders()) {
    // Sub rows are indented by 12 and the rest by 0. This runs in film stock order, so grainSize
    // must keep its indent at its new place.
    const bool sub = QStringList({"vignetteMidpoint", "vignetteFeather", "vignetteRoundness", "grainSize"})
                         .contains(row->spec().name);
    EXPECT_EQ(row->contentsMargins().left(), sub ? 12 : 0) << row->spec().name.toStdString();
  }

  // Two parameters the fixed order does not know. They must come after the known rows, sorted by
  // name with case counting: "Zeta" precedes "alpha" because capitals sort first, although alpha
  // was added earlier.
  bridge::RecipeContract extra = contract();
  extra.parameters.append(bridge::ParamSpec{.name = "alpha", .label = "Alpha", .group = "Effects", .max = 1});
  extra.parameters.append(bridge::ParamSpec{.name = "Zeta", .label = "Zeta", .group = "Effects", .max = 1});
  body->setFilmStock(false);
  body->setContract(extra);
  EXPECT_EQ(keys(body->list()), plain + QStringList({"Zeta", "alpha"}));
  EXPECT_EQ(body->list()->sliders().first()->spec().name, "texture") << "no strength row without a preset";
}

TEST_F(SectionBodiesTest, EffectsLeadWithTheStrengthOfTheAppliedPreset) {
  auto *body = new EffectsContent(session, contract(), false);
  show(body);
  // Without an applied preset the row does not exist at all, rather than being hidden.
  EXPECT_EQ(body->strengthRow(), nullptr);

  session.applyPreset(bridge::PresetInfo{.name = "Punch", .global = {{"clarity", 0.6}}});
  // The row appears during applyPreset itself. The assertion guards the dereferences below.
  ASSERT_NE(body->strengthRow(), nullptr);
  QApplication::processEvents();  // the layout settles
  EXPECT_TRUE(body->strengthRow()->isVisibleTo(body));
  // Both positions are mapped into the body's coordinates, so the comparison holds even if the two
  // have different parents.
  EXPECT_LT(body->strengthRow()->mapTo(body, QPoint()).y(), body->list()->mapTo(body, QPoint()).y());
  EXPECT_EQ(body->strengthRow()->slider()->accessibleName(), "Preset Strength");
  EXPECT_EQ(body->strengthRow()->readout()->text(), "100%");

  // Half of the slider's range is strength 0.5, which scales the preset's clarity of 0.6 to 0.3.
  // The exact comparison with 0.5 relies on the resolution being even.
  body->strengthRow()->slider()->setValue(kit::StrengthSlider::resolution / 2);
  EXPECT_DOUBLE_EQ(session.doc().recipe.value("clarity"), 0.3);
  EXPECT_EQ(session.presetStrength(), 0.5);
  // Switching to film stock renames the slider but must keep the chosen strength, so the readout
  // stays at 50%.
  body->setFilmStock(true);
  EXPECT_EQ(body->strengthRow()->slider()->accessibleName(), "Strength");
  EXPECT_EQ(body->strengthRow()->readout()->text(), "50%");

  body->list()->slider("texture")->track()->nudge(+1, {});
  EXPECT_EQ(body->strengthRow(), nullptr) << "any slider edit leaves the preset look";
}

TEST_F(SectionBodiesTest, ToneCurveTellsTheSessionWhileItIsOnScreen) {
  auto *body = new ToneCurveContent(session, contract());
  // Creating the body is not enough to set the flag; it has to be shown.
  EXPECT_FALSE(session.viewport().curveEditorVisible());
  show(body);
  EXPECT_TRUE(session.viewport().curveEditorVisible());
  EXPECT_EQ(keys(body->list()), QStringList({"toneHighlights", "toneLights", "toneDarks", "toneShadows"}));
  body->hide();
  EXPECT_FALSE(session.viewport().curveEditorVisible());
  body->show();
  EXPECT_TRUE(session.viewport().curveEditorVisible());
  // Deleted while still visible, without a hide() first. The flag must be cleared on this path
  // too, or the session would go on reporting an editor that no longer exists.
  delete body;  // folding Light
  EXPECT_FALSE(session.viewport().curveEditorVisible());
}

TEST_F(SectionBodiesTest, ColourMixShowsTheBandsOfTheChosenPropertyWithoutWriting) {
  // A contract with a single band parameter. Bands without a spec for the chosen property get no
  // row, so Hue and Lum are empty and Sat has one.
  bridge::RecipeContract onlyRedSat;
  onlyRedSat.parameters = {bridge::ParamSpec{
      .name = "hslRedSat", .label = "Red Sat", .group = "Color Mix", .min = -1, .max = 1, .step = 0.01}};
  auto *body = new ColorMixContent(session, onlyRedSat);
  show(body);
  EXPECT_EQ(checkedSegment(body->dimSwitch()), "Hue");
  EXPECT_TRUE(keys(body->list()).isEmpty());

  // The whole document is compared after the clicks, so switching the property must not write
  // anywhere in it.
  const bridge::EditDoc before = session.doc();
  QTest::mouseClick(segmentNamed(body->dimSwitch(), "Sat"), Qt::LeftButton);
  EXPECT_EQ(labels(body->list()), QStringList({"Red"}));
  EXPECT_EQ(session.doc(), before);
  QTest::mouseClick(segmentNamed(body->dimSwitch(), "Lum"), Qt::LeftButton);
  EXPECT_TRUE(keys(body->list()).isEmpty());
  EXPECT_EQ(session.doc(), before);

  // The hslRedSat row exists only while Sat is chosen, so the switch goes back before the nudge.
  QTest::mouseClick(segmentNamed(body->dimSwitch(), "Sat"), Qt::LeftButton);
  body->list()->slider("hslRedSat")->track()->nudge(+1, {});
  settleHistory();
  // History uses the contract's full label, since the row's short "Red" would not say which
  // property changed.
  EXPECT_EQ(session.history().last().label(), "Red Sat");
}

TEST_F(SectionBodiesTest, ColourMixTracksRunThroughTheBandColours) {
  auto *body = new ColorMixContent(session, contract());
  show(body);
  const auto colours = [&](const QString &key) {
    QStringList names;
    // A row without a tint gives an empty list, which then fails the comparison instead of reading
    // a missing value.
    for (const QGradientStop &stop : body->list()->slider(key)->options().trackTint.value_or(QGradientStops{}))
      names.append(stop.second.name().mid(1));
    return names;
  };
  EXPECT_EQ(labels(body->list()),
            QStringList({"Red", "Orange", "Yellow", "Green", "Aqua", "Blue", "Purple", "Magenta"}));
  // A hue track runs from the previous band's colour through its own to the next one's. The bands
  // form a ring: Red starts at Magenta's colour, e81f8f, and Magenta ends at Red's, ef4444.
  EXPECT_EQ(colours("hslRedHue"), QStringList({"e81f8f", "ef4444", "f97316"}));
  EXPECT_EQ(colours("hslMagentaHue"), QStringList({"a855f7", "e81f8f", "ef4444"}));
  QTest::mouseClick(segmentNamed(body->dimSwitch(), "Lum"), Qt::LeftButton);
  // A luminance track runs from black through the band's own colour to white, with no neighbouring
  // bands involved.
  EXPECT_EQ(colours("hslGreenLum"), QStringList({"000000", "4cbf66", "ffffff"}));
}

}  // namespace
}  // namespace vornel::develop
