/*
 * Checks how presets, pasted settings and AI edits change the open document and which history
 * steps they leave. A hover preview lies over the real document and is dropped again unless an
 * edit is made on top of it. Applying a look commits one step, while strength changes are recorded
 * after a delay. Strength is blended from a base towards the full look, not added to the current
 * values, so it can be changed repeatedly. On a RAW photo an applied look's temperature and tint
 * move the RAW white balance and stay out of the recipe.
 */
#include "session_fixture.h"

#include <cmath>

namespace vornel::session::test {
namespace {

using namespace bridge;
using vornel::test::runEventLoopFor;
using vornel::test::runEventLoopUntil;

const QString exposure = QStringLiteral("exposure");
const QString contrast = QStringLiteral("contrast");
const QString temperature = QStringLiteral("temperature");
const QString tint = QStringLiteral("tint");

PresetInfo preset(const QString &name, Recipe global, CurvesM curves = CurvesM::identity, bool stamp = false) {
  return PresetInfo{.name = name, .withStamp = stamp, .global = std::move(global), .curves = std::move(curves)};
}

class EditSessionPresetsTest : public SessionFixture {
 protected:
  void SetUp() override { install(photo(QStringLiteral("jpg-1"))); }

  void installRaw() {
    PhotoMeta meta = photo(QStringLiteral("raw-1"), 6000, 4000, true);
    meta.rawWhiteBalance = rawMeta();
    install(meta);
  }
  void setCustomRawWb(double kelvin, double tintValue) {
    EditDoc doc = session.doc();
    doc.rawWhiteBalance = RawWhiteBalanceM{RawWhiteBalanceMode::Custom, kelvin, tintValue};
    session.setDoc(doc);
    session.commit(QStringLiteral("White Balance"));
  }
  // Flushes the store before loading, so that a write still queued is included in what is read
  // back. A photo must be open, since its path is needed.
  std::optional<RecipeSidecar> savedSidecar() {
    library.store->flush();
    return library.store->load(*session.photoPath());
  }
  QStringList labels() const {
    QStringList out;
    for (const HistoryStep &step : session.history()) out.append(step.label());
    return out;
  }
  // The fallback of -999 keeps an absent key from passing as a neutral 0.
  double value(const QString &key) const { return session.doc().recipe.value(key, -999); }
};

TEST_F(EditSessionPresetsTest, HoverPreviewsOnTheRealDocumentAndLeavingRestoresIt) {
  setExposure(0.3);
  session.commit();
  const EditDoc real = session.doc();
  const qsizetype steps = session.history().size();

  session.peekPreset(preset("A", {{exposure, 1.0}}));
  session.peekPreset(preset("B", {{contrast, 0.5}}));
  EXPECT_EQ(value(exposure), 0.3) << "B lies on the real document, not on A's preview";
  EXPECT_EQ(value(contrast), 0.5);
  EXPECT_EQ(session.peekedPreset()->name, "B");

  // Leaving A is reported after B was entered, so a name that is not on show must leave the
  // current preview alone.
  session.endPeek("A");
  EXPECT_EQ(value(contrast), 0.5) << "only the preset on show ends its preview";
  session.endPeek("B");
  EXPECT_EQ(session.doc(), real);
  EXPECT_FALSE(session.peekedPreset());
  EXPECT_EQ(session.history().size(), steps);
}

TEST_F(EditSessionPresetsTest, ASliderChangeJustBeforeAHoverIsItsOwnStep) {
  session.binding(exposure, 0).write(0.7);
  ASSERT_TRUE(session.hasPendingCommit());
  // The pending slider change has to be recorded before the preview touches the document;
  // otherwise one step would hold both exposure 0.7 and the preset's contrast.
  session.peekPreset(preset("A", {{contrast, 0.5}}));
  EXPECT_EQ(session.history().last().doc.recipe.value(exposure), 0.7);
  EXPECT_EQ(session.history().last().doc.recipe.value(contrast), 0.0);
  runEventLoopFor(20);
  EXPECT_EQ(session.history().last().doc.recipe.value(contrast), 0.0) << "the preview is never a step";
}

TEST_F(EditSessionPresetsTest, APreviewIsNeverSavedOrCommittedAsTheEdit) {
  setExposure(0.3);
  session.commit();
  const qsizetype steps = session.history().size();
  session.peekPreset(preset("A", {{exposure, 2.0}}));

  // Saving during a preview writes the real document, exposure 0.3, not the 2.0 on show.
  session.persist();  // a thumbnail completion meanwhile
  EXPECT_EQ(savedSidecar()->recipe.value(exposure), 0.3);

  // With nothing edited on top, a commit ends the preview and returns to the real document, so
  // there is no change to record.
  session.commit(QStringLiteral("Edit"));  // the library leaving the photo
  EXPECT_EQ(session.history().size(), steps);
  EXPECT_EQ(value(exposure), 0.3);
  EXPECT_FALSE(session.peekedPreset());
  EXPECT_EQ(savedSidecar()->recipe.value(exposure), 0.3);

  // An edit made on top of a preview is a real change and keeps it.
  session.peekPreset(preset("A", {{exposure, 2.0}}));
  session.setLensCorrection(true);
  session.commit(QStringLiteral("Lens"));
  EXPECT_EQ(session.history().last().doc.recipe.value(exposure), 2.0);
  EXPECT_EQ(savedSidecar()->recipe.value(exposure), 2.0);
  session.endPeek();
  EXPECT_EQ(value(exposure), 2.0) << "the preview became the edit";
}

TEST_F(EditSessionPresetsTest, ApplyIsOneStepThenStrengthBlendsOnlyThePresetsKeys) {
  setExposure(0.2);
  session.commit();
  CurvesM curves;
  curves.rgb = {{0, 0.1}, {0.5, 0.7}, {1, 0.9}};
  session.applyPreset(preset("Warm", {{contrast, 0.8}}, curves, true));
  const HistoryStep &step = session.history().last();
  EXPECT_EQ(step.label(), "Preset: Warm");
  EXPECT_EQ(step.detail, "Strength 100%");
  EXPECT_EQ(library.hudTexts.last(), "Warm · Strength 100%");
  EXPECT_EQ(session.doc().selectedPreset, "Warm");
  EXPECT_TRUE(session.doc().stamp.on);
  EXPECT_EQ(session.doc().curves.rgb, curves.rgb);

  // Strength is held to 0…1 and NaN counts as 0. Each value is blended anew from the base, so the
  // order of the cases does not matter: at 0.5 contrast is 0.8 × 0.5 = 0.4, whatever came before.
  const struct {
    double asked;
    double strength;
  } cases[] = {{0.5, 0.5}, {1.7, 1}, {-0.2, 0}, {std::nan(""), 0}};
  for (const auto &c : cases) {
    session.applyPresetStrength(c.asked);
    EXPECT_EQ(session.presetStrength(), c.strength) << c.asked;
    EXPECT_DOUBLE_EQ(value(contrast), 0.8 * c.strength) << c.asked;
    EXPECT_EQ(value(exposure), 0.2) << "a key the preset does not hold is untouched";
    ASSERT_EQ(session.doc().curves.rgb.size(), 3) << "the preset's x positions, whatever the base held";
    EXPECT_EQ(session.doc().curves.rgb[1].x, 0.5);
    // The straight base curve has y 0.5 at x 0.5 and the preset has 0.7, so strength 0.5 gives
    // 0.6. At strength 0 the point remains, back on the base curve.
    EXPECT_DOUBLE_EQ(session.doc().curves.rgb[1].y, 0.5 + c.strength * 0.2);
    EXPECT_TRUE(session.doc().curves.r.isEmpty()) << "a channel the preset leaves without points stays so";
  }
  ASSERT_TRUE(runEventLoopUntil([&] { return !session.hasPendingCommit(); }, 30000));
  // The four strength changes came before the delayed commit, so they make one step together.
  EXPECT_EQ(labels().mid(labels().size() - 2), (QStringList{"Preset: Warm", "Preset Strength"}));
}

TEST_F(EditSessionPresetsTest, StrengthAfterUndoBlendsOntoTheUndoneDocument) {
  session.applyPreset(preset("Punch", {{contrast, 1.0}}));
  session.undo();
  EXPECT_EQ(value(contrast), 0.0);
  // Undo removes the contrast but keeps the preset as the target, with the undone document as
  // base: 0 + 0.25 × 1.0.
  session.applyPresetStrength(0.25);
  EXPECT_DOUBLE_EQ(value(contrast), 0.25);
  ASSERT_TRUE(runEventLoopUntil([&] { return !session.hasPendingCommit(); }, 30000));
  EXPECT_EQ(session.history().last().label(), "Preset Strength");

  session.binding(exposure, 0).write(0.4);  // any edit leaves the preset look
  EXPECT_FALSE(session.activePresetTarget());
  const EditDoc before = session.doc();
  session.applyPresetStrength(0.9);
  EXPECT_EQ(session.doc(), before);
}

TEST_F(EditSessionPresetsTest, NoneResetsThePresetLookButKeepsTheWhiteBalance) {
  EditDoc doc = session.doc();
  doc.recipe = {{exposure, 0.5}, {contrast, 0.4}, {temperature, 0.2}, {tint, -0.1}};
  doc.curves.g = {{0, 0.2}, {1, 1}};
  doc.stamp.on = true;
  session.setDoc(doc);
  // Applied first so that None has a preset to replace. None does not go back to the document
  // before Fade: exposure 0.5, which was there earlier, becomes 0 as well.
  session.applyPreset(preset("Fade", {{contrast, 0.3}}));
  session.applyPreset(preset("None", {}));
  EXPECT_EQ(session.doc().recipe, (Recipe{{exposure, 0}, {contrast, 0}, {temperature, 0.2}, {tint, -0.1}}));
  EXPECT_EQ(session.doc().curves, CurvesM::identity);
  EXPECT_FALSE(session.doc().stamp.on);
  EXPECT_EQ(session.doc().selectedPreset, "None");
  EXPECT_FALSE(session.activePresetTarget());
  EXPECT_EQ(session.history().last().label(), "Preset: None");
  EXPECT_EQ(library.hudTexts.last(), "Preset removed");
}

TEST_F(EditSessionPresetsTest, RawPresetsMoveTheRawBalanceByStrengthFromWhereTheyStarted) {
  installRaw();
  setCustomRawWb(6000, 20);
  // A preset unit of temperature is worth 9000 K and one of tint 150, so 0.1 turns 6000 into 6900
  // and 0.2 turns 20 into 50.
  const PresetInfo warm = preset("Warm", {{temperature, 0.1}, {tint, 0.2}, {contrast, 0.5}});

  // While hovering, the preset's temperature and tint are neither put into the recipe nor added to
  // the RAW balance.
  session.peekPreset(warm);
  EXPECT_EQ(value(temperature), 0);
  EXPECT_EQ(value(tint), 0);
  EXPECT_EQ(session.doc().rawWhiteBalance->kelvin, 6000) << "the preview shows the photo's own balance";
  session.endPeek();

  session.applyPreset(warm);
  EXPECT_EQ(session.doc().rawWhiteBalance->mode, RawWhiteBalanceMode::Custom);
  EXPECT_DOUBLE_EQ(session.doc().rawWhiteBalance->kelvin, 6900);
  EXPECT_DOUBLE_EQ(session.doc().rawWhiteBalance->tint, 50);
  EXPECT_EQ(value(temperature), 0);

  // The last pass, i = 10, asks for 0.3. The result is 6270 K and tint 29 because each call starts
  // from 6000 and 20; shifting the current balance instead would drift over the ten calls.
  for (int i = 1; i <= 10; ++i) session.applyPresetStrength(i % 2 ? 0.9 : 0.3);
  EXPECT_DOUBLE_EQ(session.doc().rawWhiteBalance->kelvin, 6000 + 0.3 * 900);
  EXPECT_DOUBLE_EQ(session.doc().rawWhiteBalance->tint, 20 + 0.3 * 30);
  EXPECT_DOUBLE_EQ(value(contrast), 0.15);
  session.applyPresetStrength(0);
  EXPECT_EQ(session.doc().rawWhiteBalance, (RawWhiteBalanceM{RawWhiteBalanceMode::Custom, 6000, 20}));
}

TEST_F(EditSessionPresetsTest, PreviewPicturesAskForTheStoredDocument) {
  installRaw();
  EditDoc doc = session.doc();
  doc.lensCorrection = true;
  doc.manualDistortion = 12;
  doc.rawWhiteBalance = RawWhiteBalanceM{RawWhiteBalanceMode::Custom, 7000, 3};
  session.setDoc(doc);
  // A preview is on show while the pictures are asked for, and the request must still carry the
  // balance and lens values set above.
  session.peekPreset(preset("A", {{exposure, 1}}));

  QFuture<EngineResult<QList<PresetPreview>>> empty = session.renderPresetPreviews({});
  ASSERT_TRUE(empty.isFinished());
  EXPECT_TRUE(empty.result()->isEmpty());
  EXPECT_TRUE(engine->presetRenders.isEmpty());

  QFuture<EngineResult<QList<PresetPreview>>> asked = session.renderPresetPreviews({"A", "B"});
  ASSERT_EQ(engine->presetRenders.size(), 1);
  const RenderPresetsReq &request = engine->presetRenders[0].request;
  EXPECT_EQ(request.photoId, "raw-1");
  EXPECT_EQ(request.presets, (QList<QString>{"A", "B"}));
  EXPECT_EQ(request.maxEdge, 160);
  EXPECT_EQ(request.rawWb, doc.rawWhiteBalance);
  EXPECT_TRUE(request.lensCorrection);
  EXPECT_EQ(request.manualDistortion, 12);
  engine->presetRenders[0].fail(QStringLiteral("boom"));
  EXPECT_FALSE(asked.result().ok());
}

TEST(EditSessionPresetsNoPhoto, PreviewPicturesWithoutAPhotoAskNothing) {
  // No fixture is used here, so the test makes sure itself that the application object exists.
  vornel::test::ensureCoreApplication();
  auto engine = std::make_shared<ScriptedEngine>();
  EditSession session(engine, {});
  QFuture<EngineResult<QList<PresetPreview>>> answer = session.renderPresetPreviews({"A"});
  EXPECT_TRUE(answer.result()->isEmpty());
  EXPECT_TRUE(engine->presetRenders.isEmpty());
}

TEST_F(EditSessionPresetsTest, PastedSettingsKeepThePhotosGeometryAndFitItsKind) {
  const auto pasted = [] {
    EditDoc doc;
    doc.recipe = {{exposure, 1.5}};
    doc.crop.w = 0.5;
    doc.spots = {SpotHealM{}};
    doc.masks = {LocalMaskM{}};
    doc.stamp.on = true;
    doc.selectedPreset = "Warm";
    doc.rawWhiteBalance = RawWhiteBalanceM{RawWhiteBalanceMode::Custom, 3000, 0};
    doc.lensCorrection = true;
    doc.manualDistortion = 30;
    return doc;
  }();
  // Crop width and the numbers of spots and masks differ from the pasted ones, so each check shows
  // which side a value came from.
  const auto own = [&] {
    EditDoc doc = session.doc();
    doc.crop.w = 0.8;
    doc.spots = {SpotHealM{}, SpotHealM{}};
    doc.masks = {LocalMaskM{}, LocalMaskM{}};
    doc.selectedMaskIndex = 1;
    return doc;
  };

  session.setDoc(own());
  session.applyPastedSettings(pasted);
  EXPECT_EQ(session.doc().recipe, pasted.recipe);
  EXPECT_EQ(session.doc().crop.w, 0.8);
  EXPECT_EQ(session.doc().spots.size(), 2);
  EXPECT_EQ(session.doc().masks.size(), 1);
  // The pasted list has one mask, so the old index 1 would point past its end and the selection is
  // cleared.
  EXPECT_FALSE(session.doc().selectedMaskIndex);
  EXPECT_EQ(session.doc().selectedPreset, "Warm");
  EXPECT_FALSE(session.doc().rawWhiteBalance) << "a JPEG takes no RAW balance";
  EXPECT_FALSE(session.doc().lensCorrection);
  EXPECT_EQ(session.doc().manualDistortion, 0);
  EXPECT_EQ(session.history().last().label(), "Paste Settings");

  installRaw();
  session.setDoc(own());
  session.applyPastedSettings(pasted);
  EXPECT_EQ(session.doc().rawWhiteBalance, pasted.rawWhiteBalance);
  EXPECT_TRUE(session.doc().lensCorrection);
  EXPECT_EQ(session.doc().manualDistortion, 30);
  // Pasting settings without a balance does not keep the 3000 K pasted before; the photo goes back
  // to its as-shot 5000 K and tint 10.
  EditDoc noBalance = pasted;
  noBalance.rawWhiteBalance.reset();
  session.applyPastedSettings(noBalance);
  EXPECT_EQ(session.doc().rawWhiteBalance, (RawWhiteBalanceM{RawWhiteBalanceMode::AsShot, 5000, 10}));
}

class EditSessionAITest : public EditSessionPresetsTest {};

TEST_F(EditSessionAITest, AnAIEditIsOneStepWithASafetyVersionOfAnEditedPhoto) {
  session.applyAIRecipe({{exposure, 0.6}}, false);
  EXPECT_EQ(session.history().last().label(), "AI Edit");
  EXPECT_TRUE(session.versions().isEmpty()) << "nothing to keep of an unedited photo";

  EditDoc doc = session.doc();
  doc.recipe[contrast] = 0.3;
  session.setDoc(doc);
  // The contrast is set but not committed, and the safety version must hold it all the same.
  const EditDoc before = session.doc();
  session.applyAIRecipe({{exposure, -0.2}}, true, QStringLiteral("Moody"));
  EXPECT_EQ(session.history().last().label(), "Moody");
  EXPECT_EQ(session.doc().recipe, (Recipe{{exposure, -0.2}})) << "a key the proposal lacks is gone";
  EXPECT_EQ(session.doc().selectedPreset, "");
  ASSERT_EQ(session.versions().size(), 1);
  EXPECT_EQ(session.versions()[0].name, "Before AI");
  EXPECT_EQ(session.versions()[0].kind, PhotoVersionKind::AutoSafety);
  EXPECT_EQ(session.versions()[0].doc, before);
}

TEST_F(EditSessionAITest, StrengthBlendsBetweenBaseAndProposal) {
  const Recipe base{{exposure, 0.2}};
  const Recipe proposed{{exposure, 1.2}, {contrast, 0.5}};
  session.applyAIRecipe(proposed, false);
  const qsizetype steps = session.history().size();
  // A key that the base lacks counts as 0, so at 0.5 exposure is 0.2 + 0.5 × 1.0 = 0.7 and
  // contrast 0.25. A strength of 1.4 is held to 1.
  const struct {
    double asked;
    double exposure;
    double contrast;
  } cases[] = {{0, 0.2, 0}, {1.4, 1.2, 0.5}, {0.5, 0.7, 0.25}};
  for (const auto &c : cases) {
    session.applyAIStrength(base, proposed, c.asked);
    EXPECT_DOUBLE_EQ(value(exposure), c.exposure) << c.asked;
    EXPECT_DOUBLE_EQ(value(contrast), c.contrast) << c.asked;
  }
  ASSERT_TRUE(runEventLoopUntil([&] { return !session.hasPendingCommit(); }, 30000));
  EXPECT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(session.history().last().label(), "AI Strength");
}

TEST_F(EditSessionAITest, OnRawTheProposedBalanceIsShiftedOnceAtFullStrength) {
  installRaw();
  // 0.05 × 9000 = 450 K above the as-shot 5000 gives 5450.
  const Recipe proposed{{temperature, 0.05}, {exposure, 0.4}};
  session.applyAIRecipe(proposed, false);
  EXPECT_DOUBLE_EQ(session.doc().rawWhiteBalance->kelvin, 5450);
  EXPECT_EQ(value(temperature), 0);
  const EditDoc applied = session.doc();

  // Half strength is measured from the 5000 K before the AI edit, giving 5225. Starting from the
  // applied 5450 would shift the balance twice, and strength 1 would no longer match the first
  // apply.
  session.applyAIStrength({}, proposed, 0.5);
  EXPECT_DOUBLE_EQ(session.doc().rawWhiteBalance->kelvin, 5225);
  session.applyAIStrength({}, proposed, 1);
  EXPECT_EQ(session.doc().rawWhiteBalance, applied.rawWhiteBalance);
  EXPECT_EQ(session.doc().recipe, applied.recipe);
}

}  // namespace
}  // namespace vornel::session::test
