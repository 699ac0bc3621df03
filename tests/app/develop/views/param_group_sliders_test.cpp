// Contract sliders over the engine's own contract and the real edit session:
// which rows a group lists, how they read and write the recipe, one history
// step per drag, resets, updates in place and what assistive technology sees.

#include "develop/inspector_params.h"
#include "develop/views/contract_slider.h"
#include "develop/views/contract_slider_list.h"
#include "develop/views/param_group_sliders.h"
#include "inspector_fixture.h"
#include "kit/views/buttons.h"
#include "kit/views/slider_track.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

namespace vornel::develop {
namespace {

// Keeps the order of the specs, so comparing the result with a full list checks order as well as
// membership.
QStringList names(const QList<bridge::ParamSpec> &specs) {
  QStringList list;
  for (const bridge::ParamSpec &spec : specs) list.append(spec.name);
  return list;
}

// Reads the names off the row widgets in list order, so a test sees which rows were built rather
// than what the contract holds.
QStringList keys(const QList<ContractSlider *> &sliders) {
  QStringList list;
  for (const ContractSlider *slider : sliders) list.append(slider->spec().name);
  return list;
}

// Presses the track at `fractions[0]`, moves through the rest, releases.
void dragTrack(kit::SliderTrack *track, const QList<double> &fractions) {
  // The track maps the fraction to x itself, so the points land where its own geometry puts that
  // value, halfway down its height.
  const auto at = [track](double fraction) { return QPointF(track->xForFraction(fraction), track->height() / 2.0); };
  // sendEvent delivers synchronously, so the track has handled the event by the time this returns.
  // The held buttons differ by phase: left during press and moves, none on release.
  const auto send = [track](QEvent::Type type, QPointF point, Qt::MouseButtons buttons) {
    QMouseEvent event(type, point, track->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(track, &event);
  };
  send(QEvent::MouseButtonPress, at(fractions.first()), Qt::LeftButton);
  // The press has used the first fraction, so the moves start at the second. A list of one gives a
  // press and a release at the same point; an empty list is not allowed, because first() needs an
  // element.
  for (double fraction : fractions.mid(1)) send(QEvent::MouseMove, at(fraction), Qt::LeftButton);
  send(QEvent::MouseButtonRelease, at(fractions.last()), Qt::NoButton);
}

using ParamGroupSlidersTest = test::InspectorFixture;

TEST_F(ParamGroupSlidersTest, GroupsOfTheEnginesContract) {
  // With an empty contract the checks for absent names below would pass without testing anything.
  ASSERT_FALSE(contract().parameters.isEmpty());
  const QStringList color = names(inspectorParams(contract(), "Color"));
  EXPECT_FALSE(color.contains("temperature"));
  EXPECT_FALSE(color.contains("tint"));
  // The whole list is compared, so an extra, missing or reordered parameter fails here. For
  // Effects just three names are looked up; EffectsContent sets its own row order.
  EXPECT_EQ(names(inspectorParams(contract(), "Detail")),
            QStringList({"sharpness", "sharpenRadius", "sharpenMasking", "luminanceNR", "colorNR"}));
  const QStringList effects = names(inspectorParams(contract(), "Effects"));
  for (const char *key : {"texture", "clarity", "dehaze"}) EXPECT_TRUE(effects.contains(key)) << key;
  EXPECT_EQ(names(inspectorParams(contract(), "Light")),
            QStringList({"exposure", "contrast", "highlights", "shadows", "whites", "blacks"}));
  // Group names match by case: "Light" gives six parameters, "light" none.
  EXPECT_TRUE(inspectorParams(contract(), "light").isEmpty());
}

TEST_F(ParamGroupSlidersTest, ListsTheGroupWithTheSpecsLabelsRangesAndFormats) {
  auto *body = new ParamGroupSliders(session, contract(), "Light");
  show(body);
  const QList<ContractSlider *> rows = body->list()->sliders();
  EXPECT_EQ(keys(rows), QStringList({"exposure", "contrast", "highlights", "shadows", "whites", "blacks"}));
  for (const ContractSlider *row : rows) {
    EXPECT_EQ(row->label(), row->spec().label);
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(row->range(), (kit::ValueRange{row->spec().min, row->spec().max}));
    EXPECT_EQ(row->options().help, row->spec().doc);
    EXPECT_EQ(row->options().format, kit::ParamFormat::forSpec(row->spec()));
    // isVisibleTo asks whether the button would show along with the body, so the result does not
    // hang on the window really being on screen.
    EXPECT_TRUE(row->resetButton()->isVisibleTo(body));
  }

  // A group name the contract does not know gives an empty list, not an error.
  auto *unknown = new ParamGroupSliders(session, contract(), "light");
  show(unknown);
  EXPECT_TRUE(unknown->list()->sliders().isEmpty());
}

TEST_F(ParamGroupSlidersTest, ADragIsOneStepLabelledByTheContractWithTheValueAsDetail) {
  auto *body = new ParamGroupSliders(session, contract(), "Light");
  show(body);
  ContractSlider *contrast = body->list()->slider("contrast");
  ASSERT_TRUE(contrast);
  const qsizetype before = session.history().size();

  QList<double> fractions;
  // Twenty fractions from 0.55 to 0.74 make one press and nineteen moves, all of which must fold
  // into a single history step.
  for (int i = 0; i < 20; ++i) fractions.append(0.55 + 0.01 * i);
  dragTrack(contrast->track(), fractions);
  // The step is recorded once the edits have come to rest, so counting before this would still
  // find the old size.
  settleHistory();

  ASSERT_EQ(session.history().size(), before + 1);
  const bridge::HistoryStep &step = session.history().last();
  EXPECT_EQ(step.label(), contrast->spec().label);
  // The expected detail is built from the value that reached the recipe, not from the last
  // fraction, so the check holds however the slider rounds to its step.
  const double stored = session.doc().recipe.value("contrast");
  EXPECT_EQ(step.detail, kit::ParamFormat::forSpec(contrast->spec()).string(stored));
  EXPECT_EQ(contrast->valueField()->text(), step.detail.value_or(""));
}

TEST_F(ParamGroupSlidersTest, AnAbsentKeyShowsTheDefaultUntilTheFirstMoveAddsIt) {
  // Works on a copy and hands it back through setDoc, so the session starts without the key, as a
  // recipe that never set it would.
  bridge::EditDoc doc = session.doc();
  doc.recipe.remove("highlights");
  session.setDoc(doc);
  auto *body = new ParamGroupSliders(session, contract(), "Light");
  show(body);
  ContractSlider *highlights = body->list()->slider("highlights");
  EXPECT_EQ(highlights->value(), highlights->spec().defaultValue);
  // Building and showing the row must not write the default into the recipe; reading a missing key
  // leaves it missing.
  EXPECT_FALSE(session.doc().recipe.contains("highlights"));

  // One nudge upwards is a real edit: it starts from the displayed default, adds the key and
  // stores a value above that default.
  highlights->track()->nudge(+1, {});
  EXPECT_TRUE(session.doc().recipe.contains("highlights"));
  EXPECT_GT(session.doc().recipe.value("highlights"), highlights->spec().defaultValue);
}

TEST_F(ParamGroupSlidersTest, TheStoredValueAndAResetAtTheDefaultMakeNoStepAndKeepThePreset) {
  auto *body = new ParamGroupSliders(session, contract(), "Light");
  show(body);
  ContractSlider *exposure = body->list()->slider("exposure");
  // The preset touches clarity alone, so exposure keeps its value. Settling before the baseline is
  // taken keeps the preset's own step out of the count.
  session.applyPreset(bridge::PresetInfo{.name = "Punch", .global = {{"clarity", 0.6}}});
  settleHistory();
  const double stored = session.doc().recipe.value("exposure");
  const qsizetype before = session.history().size();

  // Writing the value that is already stored must count as no edit, or it would add a step and
  // drop the active preset.
  session.binding("exposure", exposure->spec().defaultValue).write(stored);
  // Calls the row's reset callback directly; the button itself is clicked further down, once there
  // is something to reset.
  exposure->options().onReset();
  settleHistory();
  EXPECT_EQ(session.history().size(), before);
  // Stops the test here if the preset is gone, since the next line dereferences it.
  ASSERT_TRUE(session.activePresetTarget());
  EXPECT_EQ(session.activePresetTarget()->name, "Punch");

  // Moves exposure off its default so the reset has an effect. Settling in between keeps this edit
  // and the reset from merging into one step.
  session.binding("exposure", 0).write(1.5);
  settleHistory();
  exposure->resetButton()->click();
  settleHistory();
  EXPECT_EQ(stepLabels().last(), "Reset " + exposure->spec().label);
  EXPECT_EQ(session.doc().recipe.value("exposure"), exposure->spec().defaultValue);
}

TEST_F(ParamGroupSlidersTest, RowsFollowTheDocumentInPlaceAndSurviveAContractChange) {
  auto *body = new ParamGroupSliders(session, contract(), "Light");
  show(body);
  const QList<ContractSlider *> rows = body->list()->sliders();

  setRecipeValue("whites", 0.5);
  // Compares pointers, so it passes just when the same widgets stay in the same order; rebuilding
  // the rows on a document change would fail.
  EXPECT_EQ(body->list()->sliders(), rows);
  ContractSlider *whites = body->list()->slider("whites");
  EXPECT_EQ(whites->valueField()->text(), kit::ParamFormat::forSpec(whites->spec()).string(0.5));

  // A copy of the contract without contrast; the fixture's own stays as it was.
  bridge::RecipeContract fewer = contract();
  fewer.parameters.removeIf([](const bridge::ParamSpec &spec) { return spec.name == "contrast"; });
  body->setContract(fewer);
  QList<ContractSlider *> expected = rows;
  // Contrast is the second of the six rows, hence index 1. The other five must be the same widgets
  // as before. The pointer to the dropped row is removed without being dereferenced, as that
  // widget may be gone.
  expected.removeAt(1);
  EXPECT_EQ(body->list()->sliders(), expected);
}

TEST_F(ParamGroupSlidersTest, AssistiveTechnologyReadsLabelAndValueAndCanStep) {
  auto *body = new ParamGroupSliders(session, contract(), "Light");
  show(body);
  ContractSlider *shadows = body->list()->slider("shadows");
  QAccessibleInterface *track = QAccessible::queryAccessibleInterface(shadows->track());
  ASSERT_TRUE(track);
  EXPECT_EQ(track->role(), QAccessible::Slider);
  EXPECT_EQ(track->text(QAccessible::Name), shadows->spec().label);
  // Assistive technology gets the formatted text, as the value field shows it, not the bare
  // number.
  EXPECT_EQ(track->text(QAccessible::Value), kit::ParamFormat::forSpec(shadows->spec()).string(shadows->value()));

  // Read before the action, because the row follows the recipe and would already show the new
  // value afterwards.
  const double before = shadows->value();
  // Stepping through the accessibility interface must reach the recipe just as a nudge of the
  // track does.
  track->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
  EXPECT_GT(session.doc().recipe.value("shadows"), before);
  EXPECT_EQ(track->text(QAccessible::Value), shadows->valueField()->text());
}

}  // namespace
}  // namespace vornel::develop
