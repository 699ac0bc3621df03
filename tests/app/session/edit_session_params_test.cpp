/*
 * Covers the edits made through parameters: bindings, group and whole-edit resets, white balance,
 * lens correction and manual distortion, and the list of changes between two history steps. A
 * binding write changes the document at once and leaves a step pending, which settleCommit waits
 * for; the white balance and whole-edit resets record theirs immediately. The recipe contract
 * supplies labels, groups and step sizes, and some tests leave it out to see what the session does
 * without one.
 */
#include "session/history_changes.h"
#include "session_fixture.h"

#include <QLocale>

#include <cmath>

namespace vornel::session::test {
namespace {

// Fills in the fields these tests use and leaves the others of ParamSpec at their own defaults.
bridge::ParamSpec spec(const QString &name, const QString &label, const QString &group, double min, double max,
                       double step, double defaultValue = 0) {
  return bridge::ParamSpec{
      .name = name, .label = label, .group = group, .min = min, .max = max, .step = step, .defaultValue = defaultValue};
}

// Two entries matter for the group tests: texture is listed under Detail although it is displayed
// under Effects, and sharpness has a step of 0, so its tolerance cannot come from the step.
bridge::RecipeContract contract() {
  bridge::RecipeContract contract;
  contract.parameters = {
      spec("exposure", "Exposure", "Light", -1, 3, 0.01),       spec("contrast", "Contrast", "Light", -1, 1, 0.01),
      spec("temperature", "Temperature", "Light", -1, 1, 0.01), spec("texture", "Texture", "Detail", -1, 1, 0.01),
      spec("sharpness", "Sharpness", "Detail", 0, 1, 0),        spec("grain", "Grain", "Effects", 0, 1, 0.01),
  };
  return contract;
}

class ParamsTest : public SessionFixture {
 protected:
  // Sets the RAW flag and the camera's white balance data together, as the RAW balance tests need
  // both.
  void installRaw() {
    bridge::PhotoMeta meta = photo("RAW1", 6000, 4000, true);
    meta.name = "RAW1.dng";
    meta.rawWhiteBalance = rawMeta();
    install(meta);
  }

  // Waits for the coalesced step; none when nothing is pending.
  void settleCommit() {
    ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return !session.hasPendingCommit(); }, 30000));
  }

  const bridge::HistoryStep &lastStep() const { return session.history().back(); }
};

TEST_F(ParamsTest, BindingWritesOneCoalescedStepWithTheContractsLabelAndFormat) {
  library.contractValue = contract();
  install(photo("A"));
  const int steps = int(session.history().size());
  kit::ValueBinding exposure = session.binding("exposure", 0);
  // Twenty writes from 0.05 to 1.0 happen before the event loop runs again, so they merge into one
  // step that carries the last value.
  for (int i = 1; i <= 20; ++i) exposure.write(i / 20.0);
  settleCommit();
  ASSERT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(lastStep().label(), "Exposure");
  EXPECT_EQ(lastStep().detail, "+1.0 EV");

  const int renders = engine->passes();
  exposure.write(1.0);  // the held value: nothing
  EXPECT_FALSE(session.hasPendingCommit());
  EXPECT_EQ(engine->passes(), renders);

  session.binding("vibrance", 0).write(0);  // absent: the first write adds it, even at its default
  settleCommit();
  // The contract has no entry for vibrance. The step still gets a capitalised label, but no detail
  // text.
  EXPECT_EQ(lastStep().label(), "Vibrance");
  EXPECT_EQ(lastStep().detail, std::nullopt);
  EXPECT_TRUE(session.doc().recipe.contains("vibrance"));
}

TEST_F(ParamsTest, GroupsFollowTheDisplayOverridesAndIgnoreWhiteBalance) {
  const bridge::RecipeContract table = contract();
  install(photo("A"));
  // The override beats the contract's group for texture, while sharpness has none and stays in
  // Detail.
  EXPECT_EQ(EditSession::displayGroup("texture", "Detail"), "Effects");
  EXPECT_EQ(EditSession::displayGroup("sharpness", "Detail"), "Detail");

  struct Case {
    QString key;
    double value;
    QString group;
    bool dirty;
  };
  // Grain has a step of 0.01, and a difference counts from about half a step: 0.004 does not,
  // 0.006 does. Sharpness, without a step, turns dirty somewhere between 0.00004 and 0.00006.
  // Temperature is listed under Light but belongs to white balance, so it does not mark the group.
  const Case cases[] = {
      {"texture", 0.5, "Effects", true},       {"texture", 0.5, "Detail", false},
      {"grain", 0.004, "Effects", false},      {"grain", 0.006, "Effects", true},
      {"sharpness", 0.00004, "Detail", false}, {"sharpness", 0.00006, "Detail", true},
      {"temperature", 0.5, "Light", false},
  };
  for (const Case &c : cases) {
    // Starts again from the defaults, so that one key at most differs in each case.
    bridge::EditDoc doc{.recipe = defaults()};
    doc.recipe.insert(c.key, c.value);
    session.setDoc(doc);
    EXPECT_EQ(session.groupIsDirty(c.group, table), c.dirty) << c.key.toStdString() << " in " << c.group.toStdString();
  }
}

TEST_F(ParamsTest, GroupResetKeepsWhiteBalanceAndNeedsAContract) {
  install(photo("A"));
  bridge::EditDoc doc = session.doc();
  doc.recipe.insert("contrast", 0.4);
  doc.recipe.insert("temperature", 0.3);
  session.setDoc(doc);
  // Makes the prepared values a step of their own, so that the reset is measured against them.
  session.commit("Setup");
  const int steps = int(session.history().size());
  session.resetGroup("Light");  // no contract yet: nothing at all
  EXPECT_FALSE(session.hasPendingCommit());

  // The contract is what tells the session which keys belong to Light; with it in place the same
  // call now works.
  library.contractValue = contract();
  session.resetGroup("Light");
  settleCommit();
  EXPECT_EQ(session.doc().recipe.value("contrast"), 0);
  // Temperature is in the contract's Light group, but the group reset passes over white balance.
  EXPECT_EQ(session.doc().recipe.value("temperature"), 0.3);
  ASSERT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(lastStep().label(), "Reset Light");

  session.resetGroup("Light");  // nothing to reset: the commit rule records no step
  settleCommit();
  EXPECT_EQ(session.history().size(), steps + 1);
}

TEST_F(ParamsTest, WhiteBalanceResetOnAJpegWritesZeroes) {
  install(photo("A"));
  session.binding("temperature", 0).write(0.2);
  EXPECT_TRUE(session.whiteBalanceIsDirty());
  session.resetWhiteBalance();
  EXPECT_FALSE(session.whiteBalanceIsDirty());
  // The fallback of -1 tells a zero that was written from a key that is missing, which would read
  // as -1.
  EXPECT_EQ(session.doc().recipe.value("temperature", -1), 0);
  EXPECT_EQ(session.doc().recipe.value("tint", -1), 0);
  EXPECT_EQ(lastStep().label(), "Reset White Balance");
}

TEST_F(ParamsTest, WholeEditResetsKeepCropAndMasksOnlyForResetEdit) {
  installRaw();
  // The document departs from its defaults in many parts at once, so that the checks can tell what
  // each reset keeps and what it clears.
  bridge::EditDoc doc = session.doc();
  doc.recipe.insert("exposure", 0.5);
  doc.crop.angle = 4;
  doc.masks.append(bridge::LocalMaskM{});
  doc.selectedMaskIndex = 0;
  doc.spots.append(bridge::SpotHealM{});
  doc.lut = bridge::CreativeLutM{};
  doc.stamp.on = true;
  doc.lensCorrection = true;
  doc.rawWhiteBalance = bridge::RawWhiteBalanceM{bridge::RawWhiteBalanceMode::Custom, 7000, 3};
  session.setDoc(doc);
  session.commit("Setup");

  session.resetEdit();
  EXPECT_EQ(lastStep().label(), "Reset Edit");
  EXPECT_EQ(session.doc().crop, doc.crop);
  EXPECT_EQ(session.doc().masks.size(), 1);
  EXPECT_EQ(session.doc().selectedMaskIndex, 0);
  EXPECT_TRUE(session.doc().spots.isEmpty());
  EXPECT_FALSE(session.doc().lut);
  EXPECT_FALSE(session.doc().stamp.on);
  EXPECT_FALSE(session.doc().lensCorrection);
  // On a RAW photo a reset does not remove the balance; it returns to the camera's as-shot values.
  const bridge::RawWhiteBalanceM asShot{bridge::RawWhiteBalanceMode::AsShot, 5000, 10};
  EXPECT_EQ(session.doc().rawWhiteBalance, asShot);
  EXPECT_EQ(session.doc().recipe.value("exposure"), 0);

  // Puts all the edits back, so that resetAll starts from the same document and the difference
  // between the two resets shows: crop and masks now go too.
  session.setDoc(doc);
  session.resetAll();
  EXPECT_EQ(lastStep().label(), "Reset All");
  EXPECT_TRUE(session.doc().crop.isIdentity());
  EXPECT_TRUE(session.doc().masks.isEmpty());
  EXPECT_EQ(session.doc().rawWhiteBalance, asShot);
}

TEST_F(ParamsTest, JpegIgnoresRawWhiteBalanceAndSendsNoLens) {
  install(photo("A"));
  kit::ValueBinding kelvin = session.rawWbBinding(EditSession::RawWbMember::Kelvin);
  // A JPEG has no RAW balance to read, so the binding gives its fallback of 5500, and the write
  // below is dropped without a pending step.
  EXPECT_EQ(kelvin(), 5500);
  kelvin.write(6500);
  EXPECT_FALSE(session.doc().rawWhiteBalance);
  EXPECT_FALSE(session.hasPendingCommit());
  EXPECT_FALSE(session.rawWhiteBalance());

  session.setLensCorrection(true);
  session.setLensCorrection(true);
  settleCommit();
  EXPECT_EQ(lastStep().label(), "Lens Correction On");
  EXPECT_TRUE(session.doc().lensCorrection);
  // The switch is kept in the document, but for a JPEG no lens data goes out. Manual distortion is
  // held back in the same way, with a payload of 0.
  EXPECT_FALSE(session.lensPayload());
  session.setManualDistortion(30);
  EXPECT_EQ(session.manualDistortionPayload(), 0);
}

TEST_F(ParamsTest, ManualDistortionIsClampedFiniteAndRecordedOnce) {
  installRaw();
  // Remembers the current default locale, which the last line of the test puts back. The detail
  // text is a formatted number, so the locale is fixed in the meantime.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // 250 lies above the upper limit, so 100 is stored and 100 is also what the step's detail shows.
  session.setManualDistortion(250);
  settleCommit();
  EXPECT_EQ(session.doc().manualDistortion, 100);
  EXPECT_EQ(lastStep().label(), "Manual Distortion");
  EXPECT_EQ(lastStep().detail, "100");
  const int steps = int(session.history().size());
  const int renders = engine->passes();
  // The value is already held, so this causes neither a commit nor a render.
  session.setManualDistortion(100);
  EXPECT_FALSE(session.hasPendingCommit());
  EXPECT_EQ(engine->passes(), renders);
  EXPECT_EQ(session.history().size(), steps);
  // NaN compares false with both limits, so a clamp alone would not catch it; it is stored as 0.
  session.setManualDistortion(std::nan(""));
  EXPECT_EQ(session.doc().manualDistortion, 0);
  QLocale::setDefault(saved);
}

TEST_F(ParamsTest, RawWhiteBalanceModesBindingAndRelativeConversion) {
  installRaw();
  session.setRawWhiteBalanceMode(bridge::RawWhiteBalanceMode::Auto);
  // The 5600 comes from the photo's RAW data, which holds values for Auto as well as for as-shot.
  EXPECT_EQ(session.doc().rawWhiteBalance->kelvin, 5600);
  EXPECT_EQ(lastStep().label(), "White Balance");
  EXPECT_TRUE(session.whiteBalanceIsDirty());

  session.rawWbBinding(EditSession::RawWbMember::Tint).write(400);  // clamped, and the mode turns custom
  EXPECT_EQ(session.doc().rawWhiteBalance->mode, bridge::RawWhiteBalanceMode::Custom);
  EXPECT_EQ(session.doc().rawWhiteBalance->tint, 150);
  EXPECT_EQ(session.doc().rawWhiteBalance->kelvin, 5600);

  // Back to as-shot, 5000 and 10, which is the base for the conversion that follows.
  session.setRawWhiteBalanceMode(bridge::RawWhiteBalanceMode::AsShot);
  // Does two things: it returns the recipe with both relative values zeroed and writes their
  // effect into the document's RAW balance. From the base, 0.1 raises the kelvin by 900 to 5900,
  // and -0.2 lowers the tint by 30 to -20.
  const bridge::Recipe converted = session.recipeByConvertingRelativeWbToRaw({{"temperature", 0.1}, {"tint", -0.2}});
  EXPECT_EQ(converted.value("temperature", -1), 0);
  EXPECT_EQ(converted.value("tint", -1), 0);
  const bridge::RawWhiteBalanceM expected{bridge::RawWhiteBalanceMode::Custom, 5900, -20};
  EXPECT_EQ(session.doc().rawWhiteBalance->mode, expected.mode);
  EXPECT_NEAR(session.doc().rawWhiteBalance->kelvin, 5900, 1e-9);
  EXPECT_NEAR(session.doc().rawWhiteBalance->tint, -20, 1e-9);

  const bridge::RawWhiteBalanceM before = *session.doc().rawWhiteBalance;
  // So small a value counts as zero. The recipe comes back as it was, and the balance does not
  // turn custom again or shift.
  const bridge::Recipe untouched{{"temperature", 5e-7}};
  EXPECT_EQ(session.recipeByConvertingRelativeWbToRaw(untouched), untouched);
  EXPECT_EQ(*session.doc().rawWhiteBalance, before);
}

TEST(HistoryChangesTest, LinesForRecipeValuesAndTheOtherParts) {
  bridge::RecipeContract table;
  // The table knows exposure alone, so alpha keeps its bare key as the label and has no unit in
  // its values.
  table.parameters = {bridge::ParamSpec{.name = "exposure", .label = "Exposure", .min = -1, .max = 3}};
  bridge::EditDoc before;
  before.recipe = {{"exposure", 0}, {"zeta", 1}};
  bridge::EditDoc after = before;
  after.recipe.insert("exposure", 1);
  after.recipe.insert("alpha", 2);         // only in the later step: compared with its default
  after.recipe.insert("zeta", 1 + 1e-10);  // too small to show
  after.crop.angle = 3;
  after.masks.append(bridge::LocalMaskM{});

  const QList<bridge::HistoryChange> changes = historyChangeList(before, after, {{"alpha", 0.5}}, table);
  // Recipe lines come first in order of their keys, which puts alpha before exposure; masks and
  // crop follow. The change in zeta is only 1e-10 and gives no line, which leaves four.
  ASSERT_EQ(changes.size(), 4);
  EXPECT_EQ(changes[0].label, "alpha");
  EXPECT_EQ(changes[1], (bridge::HistoryChange{"Exposure", "0.0 EV", "+1.0 EV"}));
  EXPECT_EQ(changes[2], (bridge::HistoryChange{"Masks", "0", "1"}));
  EXPECT_EQ(changes[3], (bridge::HistoryChange{"Crop", "Original", "Adjusted"}));

  bridge::EditDoc custom = before;
  custom.rawWhiteBalance = bridge::RawWhiteBalanceM{bridge::RawWhiteBalanceMode::Custom, 6000, 0};
  const QList<bridge::HistoryChange> balance = historyChangeList(before, custom, {}, std::nullopt);
  ASSERT_EQ(balance.size(), 1);
  // The earlier document has no RAW balance at all, and the line shows that as asShot.
  EXPECT_EQ(balance[0], (bridge::HistoryChange{"White balance", "asShot", "custom"}));
}

TEST_F(ParamsTest, HistoryChangesOutsideTheStepsAreEmpty) {
  install(photo("A"));
  // Step 0 has no earlier step to compare with, and 5 lies past the end of a history that holds
  // one step.
  EXPECT_TRUE(session.historyChanges(0).isEmpty());
  EXPECT_TRUE(session.historyChanges(5).isEmpty());
}

}  // namespace
}  // namespace vornel::session::test
