/*
 * Checks the edit document against a small set of default recipe values: when it counts as edited,
 * when it needs a readback, which masks its edit state leaves out and what sanitizing puts in
 * place of numbers that are not finite. The table tests build a fresh document for each row, apply
 * one change and compare one answer, so no row sees the effect of another. The remaining tests
 * cover raw white balance, clamped or resolved against a photo's facts, and the decoding of lens
 * correction metadata.
 */
#include <gtest/gtest.h>

#include "document/edit_doc.h"
#include "document/json_support.h"
#include "document/lens_correction_meta.h"
#include "support/non_finite.h"

namespace vornel::bridge {
namespace {

using test::kInf;
using test::kNaN;

// The temperature's default is not zero, so the sanitizing test can tell a return to the default
// (5500) from a plain return to 0.
const Recipe defaults{{QStringLiteral("exposure"), 0}, {QStringLiteral("temperature"), 5500}};

TEST(EditDoc, FreshDocumentHasNoEdits) {
  const EditDoc doc{defaults};
  EXPECT_FALSE(doc.hasEditState());
  EXPECT_FALSE(doc.hasEdits(defaults));
  EXPECT_EQ(doc.selectedPreset, QStringLiteral("None"));
  EXPECT_EQ(doc, EditDoc{defaults});
}

TEST(EditDoc, HasEditsFollowsEachKindOfChange) {
  struct Case {
    const char *what;
    void (*change)(EditDoc &);
    bool edited;
  };
  // Many rows stand on either side of a tolerance: with a default of 0, an exposure of 1e-6 is
  // still unedited and 2e-6 is edited. A key the defaults lack is measured against 0, so 5e-7 goes
  // unnoticed and 0.5 counts. NaN counts as no edit, in the recipe and in the distortion alike.
  const Case cases[] = {
      {"exposure within 1e-6", [](EditDoc &d) { d.recipe[QStringLiteral("exposure")] = 1e-6; }, false},
      {"exposure 2e-6 away", [](EditDoc &d) { d.recipe[QStringLiteral("exposure")] = 2e-6; }, true},
      {"NaN recipe value", [](EditDoc &d) { d.recipe[QStringLiteral("exposure")] = kNaN; }, false},
      {"key missing from defaults near 0", [](EditDoc &d) { d.recipe[QStringLiteral("extra")] = 5e-7; }, false},
      {"key missing from defaults", [](EditDoc &d) { d.recipe[QStringLiteral("extra")] = 0.5; }, true},
      {"empty preset name", [](EditDoc &d) { d.selectedPreset.clear(); }, false},
      {"preset applied", [](EditDoc &d) { d.selectedPreset = QStringLiteral("Portra"); }, true},
      {"white balance as shot",
       [](EditDoc &d) {
         // The mode decides alone: as shot, the leftover 3000 and 9 do not count.
         d.rawWhiteBalance = RawWhiteBalanceM{RawWhiteBalanceMode::AsShot, 3000, 9};
       },
       false},
      {"white balance custom neutral",
       [](EditDoc &d) { d.rawWhiteBalance = RawWhiteBalanceM{RawWhiteBalanceMode::Custom}; }, true},
      {"white balance auto", [](EditDoc &d) { d.rawWhiteBalance = RawWhiteBalanceM{RawWhiteBalanceMode::Auto}; }, true},
      {"crop w 0.999999", [](EditDoc &d) { d.crop.w = 0.999999; }, false},
      {"crop w 0.99999", [](EditDoc &d) { d.crop.w = 0.99999; }, true},
      {"quarter turn", [](EditDoc &d) { d.crop.rotateQuarters = 1; }, true},
      {"full turn", [](EditDoc &d) { d.crop.rotateQuarters = -4; }, false},
      {"stamp on", [](EditDoc &d) { d.stamp.on = true; }, true},
      {"stamp text only", [](EditDoc &d) { d.stamp.text = QStringLiteral("2024"); }, false},
      {"lens correction", [](EditDoc &d) { d.lensCorrection = true; }, true},
      {"distortion 1e-6", [](EditDoc &d) { d.manualDistortion = 1e-6; }, false},
      {"distortion NaN", [](EditDoc &d) { d.manualDistortion = kNaN; }, false},
      {"distortion", [](EditDoc &d) { d.manualDistortion = -0.2; }, true},
      {"a mask", [](EditDoc &d) { d.masks.append(LocalMaskM{}); }, true},
      {"a spot", [](EditDoc &d) { d.spots.append(SpotHealM{}); }, true},
      {"a LUT", [](EditDoc &d) { d.lut = CreativeLutM{}; }, true},
      {"curve moved", [](EditDoc &d) { d.curves.rgb[1].y = 0.9; }, true},
      {"selection only",
       [](EditDoc &d) {
         // Neither the selected mask nor the LUT's name is an edit; the document here has no mask
         // and no LUT.
         d.selectedMaskIndex = 0;
         d.lutName = QStringLiteral("x");
       },
       false},
  };
  for (const Case &c : cases) {
    EditDoc doc{defaults};
    c.change(doc);
    EXPECT_EQ(doc.hasEdits(defaults), c.edited) << c.what;
  }
}

TEST(EditDoc, RequiresReadback) {
  struct Case {
    const char *what;
    void (*change)(EditDoc &);
    bool suppress;
    bool compare;
    bool readback;
  };
  // The two stamp rows differ in suppress alone, and suppressing removes the need for a readback.
  // A quarter turn needs one even when suppressed. Masks need one with both flags set and none
  // with both clear.
  const Case cases[] = {
      {"untouched", [](EditDoc &) {}, false, false, false},
      {"masks while comparing, suppressed", [](EditDoc &d) { d.masks.append(LocalMaskM{}); }, true, true, true},
      {"masks without comparing", [](EditDoc &d) { d.masks.append(LocalMaskM{}); }, false, false, false},
      {"suppressed crop", [](EditDoc &d) { d.crop.x = 0.1; }, true, false, false},
      {"suppressed quarter turn", [](EditDoc &d) { d.crop.rotateQuarters = 1; }, true, false, true},
      {"suppressed stamp", [](EditDoc &d) { d.stamp.on = true; }, true, false, false},
      {"stamp", [](EditDoc &d) { d.stamp.on = true; }, false, false, true},
      {"crop", [](EditDoc &d) { d.crop.x = 0.1; }, false, true, true},
  };
  for (const Case &c : cases) {
    EditDoc doc{defaults};
    c.change(doc);
    EXPECT_EQ(doc.requiresReadback(c.suppress, c.compare), c.readback) << c.what;
  }
}

TEST(EditDoc, EditStateLeavesOutMasksOfUnknownKind) {
  EditDoc doc{defaults};
  doc.curves.r = {{0, 0.2}, {1, 1}};
  doc.lut = CreativeLutM{2, QByteArray(32, '\x10'), 0.5};
  LocalMaskM linear;
  linear.kind = QStringLiteral("linear");
  LocalMaskM unknown;
  unknown.kind = QStringLiteral("gradient");
  // The unknown kind stands between two known ones, so the expected list also shows that the
  // others keep their order when it is left out.
  doc.masks = {LocalMaskM{}, unknown, linear};
  doc.spots = {SpotHealM{}};

  const EditStateM state = doc.editState();
  EXPECT_EQ(state.curves, doc.curves);
  EXPECT_EQ(state.lut, doc.lut);
  EXPECT_EQ(state.masks, (QList<LocalMaskM>{LocalMaskM{}, linear}));
  EXPECT_EQ(state.spots, doc.spots);
  EXPECT_EQ(doc.masks.size(), 3);  // the document keeps it
}

// Two kinds of check follow each other: a search of the written JSON for any number that is not
// finite, then the exact value each damaged field falls back to.
TEST(EditDoc, SanitizedLeavesNoNonFiniteNumber) {
  EditDoc doc{defaults};
  doc.recipe[QStringLiteral("exposure")] = kNaN;
  doc.recipe[QStringLiteral("temperature")] = kInf;
  // This key has no default to return to, so it must become 0.
  doc.recipe[QStringLiteral("extra")] = -kInf;
  doc.curves.g = {{0, 0}, {kNaN, 0.5}, {1, 1}};
  doc.lut = CreativeLutM{2, QByteArray(32, 'a'), kNaN};
  LocalMaskM mask;
  mask.radial.cx = kInf;
  // pts is a flat list of x, y pairs, and the pair (NaN, 0.3) must go as a whole. Dropping the NaN
  // alone would leave 0.1, 0.2, 0.3, 0.4, 0.5 and turn every later x into a y.
  mask.brush.strokes = {{{0.1, 0.2, kNaN, 0.3, 0.4, 0.5}, kNaN, 0.5, false}};
  mask.delta[QStringLiteral("exposure")] = kNaN;
  doc.masks = {mask};
  doc.spots = {{kNaN, 0.2, 0.3, 0.4, kInf, 0.5}};
  // Finite members beside broken ones survive: the width 0.5, the one quarter turn and the last
  // value 3 come out as they went in, while the NaNs become 0 and the infinite height becomes 1.
  doc.crop = {kNaN, 0, 0.5, kInf, kNaN, 1, kNaN, 3};
  doc.rawWhiteBalance = RawWhiteBalanceM{RawWhiteBalanceMode::Custom, kNaN, kInf};
  doc.manualDistortion = kNaN;

  const EditDoc clean = doc.sanitized(defaults);
  EXPECT_FALSE(firstNonFinitePath(Json(clean.editState())));
  EXPECT_FALSE(firstNonFinitePath(Json(clean.recipe)));
  EXPECT_FALSE(firstNonFinitePath(Json(clean.crop)));
  EXPECT_FALSE(firstNonFinitePath(Json(*clean.rawWhiteBalance)));
  EXPECT_EQ(clean.recipe.value(QStringLiteral("exposure")), 0);
  EXPECT_EQ(clean.recipe.value(QStringLiteral("temperature")), 5500);
  EXPECT_EQ(clean.recipe.value(QStringLiteral("extra")), 0);
  EXPECT_EQ(clean.curves.g, (QList<CurvePointM>{{0, 0}, {1, 1}}));
  EXPECT_EQ(clean.masks[0].radial.cx, 0.5);
  EXPECT_EQ(clean.masks[0].brush.strokes[0].pts, (QList<double>{0.1, 0.2, 0.4, 0.5}));
  EXPECT_EQ(clean.masks[0].brush.strokes[0].size, 0.18);
  EXPECT_EQ(clean.crop, (CropM{0, 0, 0.5, 1, 0, 1, 0, 3}));
  EXPECT_EQ(*clean.rawWhiteBalance, (RawWhiteBalanceM{RawWhiteBalanceMode::Custom, 5500, 0}));
  EXPECT_EQ(clean.manualDistortion, 0);
  // A clean document comes back unchanged.
  EXPECT_EQ(clean.sanitized(defaults), clean);
}

TEST(RawWhiteBalance, ClampedWithoutFacts) {
  struct Case {
    double kelvin, tint, expectedKelvin, expectedTint;
  };
  // With no facts the kelvin is held between 2000 and 50000, and a tint of -200 rises to -150. A
  // value that is not finite does not go to the nearest limit: infinity gives 5500, not 50000.
  const Case cases[] = {
      {1000, 0, 2000, 0}, {60000, 0, 50000, 0},     {kNaN, 0, 5500, 0},
      {kInf, 0, 5500, 0}, {5000, -200, 5000, -150}, {5000, kNaN, 5000, 0},
  };
  for (const Case &c : cases) {
    const auto out = RawWhiteBalanceM{RawWhiteBalanceMode::Auto, c.kelvin, c.tint}.clamped(std::nullopt);
    EXPECT_EQ(out, (RawWhiteBalanceM{RawWhiteBalanceMode::Auto, c.expectedKelvin, c.expectedTint}))
        << c.kelvin << " " << c.tint;
  }
}

TEST(RawWhiteBalance, ResolvedAgainstThePhotosFacts) {
  // The members are the as-shot pair, the auto pair, then the limits for kelvin and for tint. The
  // auto pair (9000, 40) lies beyond both limits and must still come back as it is.
  const RawWhiteBalanceMetaM meta{{5200, 4}, {9000, 40}, 3000, 8000, -30, 30};
  EXPECT_EQ((RawWhiteBalanceM{RawWhiteBalanceMode::Auto, 1, 1}.resolved(meta)),
            (RawWhiteBalanceM{RawWhiteBalanceMode::Auto, 9000, 40}));
  EXPECT_EQ((RawWhiteBalanceM{RawWhiteBalanceMode::AsShot, 1, 1}.resolved(meta)),
            (RawWhiteBalanceM{RawWhiteBalanceMode::AsShot, 5200, 4}));
  // Custom keeps its stored numbers and clamps them: NaN becomes 5500, which lies within 3000 to
  // 8000, and 99 falls to 30.
  EXPECT_EQ((RawWhiteBalanceM{RawWhiteBalanceMode::Custom, kNaN, 99}.resolved(meta)),
            (RawWhiteBalanceM{RawWhiteBalanceMode::Custom, 5500, 30}));
  // Without facts the wider limits hold, so -99 stays although the photo above would have raised
  // it to -30.
  EXPECT_EQ((RawWhiteBalanceM{RawWhiteBalanceMode::Custom, 1000, -99}.resolved(std::nullopt)),
            (RawWhiteBalanceM{RawWhiteBalanceMode::Custom, 2000, -99}));
  // Crossed bounds: the upper one wins.
  const RawWhiteBalanceMetaM crossed{{}, {}, 6000, 4000, 0, 0};
  // Raising 1000 to 6000 and then lowering it to 4000 gives this result. std::clamp must not be
  // used for such limits, since its behaviour is undefined when they are crossed.
  EXPECT_EQ((RawWhiteBalanceM{RawWhiteBalanceMode::Custom, 1000, 0}.clamped(crossed)).kelvin, 4000);
}

TEST(LensCorrectionMeta, OptionalMembersAndMatch) {
  const auto onlyStatus = decodeJsonText<LensCorrectionMetaM>(R"({"status":"ambiguous","lens":null})");
  ASSERT_TRUE(onlyStatus);
  // A null member reads the same as an absent one, here lens.
  EXPECT_EQ(*onlyStatus, LensCorrectionMetaM{QStringLiteral("ambiguous")});
  EXPECT_FALSE(onlyStatus->isMatched());
  // The status is compared letter for letter, so a capital M is no match.
  EXPECT_FALSE(LensCorrectionMetaM{QStringLiteral("Matched")}.isMatched());
  EXPECT_FALSE(decodeJsonText<LensCorrectionMetaM>(R"({"lens":"x"})"));

  const LensCorrectionMetaM matched{QStringLiteral("matched"), QStringLiteral("Canon EF 50mm"),
                                    QStringLiteral("database"), 0.93, QList<QString>{QStringLiteral("a")}};
  EXPECT_TRUE(matched.isMatched());
  EXPECT_EQ(decodeJson<LensCorrectionMetaM>(Json(matched)), matched);
  // Members that are not set are left out of the text, not written as null.
  EXPECT_EQ(Json(LensCorrectionMetaM{QStringLiteral("failed")}).dump(), R"({"status":"failed"})");
}

}  // namespace
}  // namespace vornel::bridge
