/*
 * Pins the text that EditDoc::renderHash builds, character by character where the format matters.
 * The hash joins parts with a vertical bar in a fixed order, recipe and curves first, and leaves
 * out those that are off or at their defaults. Its numbers follow the notation of numberText,
 * which is tested first because a change there would alter the hashes. The remaining tests
 * separate edits that must change the hash from those that must not.
 */
#include <gtest/gtest.h>

#include "document/edit_doc.h"
#include "document/number_text.h"
#include "support/non_finite.h"

#include <limits>

namespace vornel::bridge {
namespace {

using test::kNaN;

// The identity curves as the hash spells them: keys sorted, points as
// doubles. Pinned as text, so that a change in the curves' JSON shows here.
QString curvesPart() {
  // QString::arg replaces every %1, so a single argument fills all four channels.
  const QString channel = QStringLiteral(R"([{"x":0.0,"y":0.0},{"x":1.0,"y":1.0}])");
  return QStringLiteral(R"(cv:{"b":%1,"g":%1,"r":%1,"rgb":%1})").arg(channel);
}

TEST(NumberText, ShortestDigitsInTheirNotation) {
  struct Case {
    double value;
    const char *text;
  };
  // Whole numbers keep a trailing .0, and the exponent form, with at least two exponent digits,
  // takes over between 0.0001 and 0.00001. Negative zero keeps its sign and so differs from zero
  // as text.
  const Case cases[] = {
      {0, "0.0"},
      {5500, "5500.0"},
      {-3, "-3.0"},
      {0.25, "0.25"},
      {-0.333, "-0.333"},
      {0.00001, "1e-05"},
      {2.5e-7, "2.5e-07"},
      {0.0001, "0.0001"},
      {-0.0, "-0.0"},
      {kNaN, "nan"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case &c : cases) EXPECT_EQ(numberText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(RenderHash, RecipeThenCurvesAndNothingElse) {
  const EditDoc doc{{{QStringLiteral("exposure"), 0.5}, {QStringLiteral("contrast"), 10}}};
  // Contrast comes first although exposure was set first, as recipe keys are sorted. An empty
  // recipe leaves no separator behind.
  EXPECT_EQ(doc.renderHash(), QStringLiteral("contrast:10.0|exposure:0.5|") + curvesPart());
  EXPECT_EQ(EditDoc{}.renderHash(), curvesPart());
}

TEST(RenderHash, PartsAppearInOrder) {
  EditDoc doc;
  doc.recipe[QStringLiteral("grain")] = 0.00001;
  doc.lensCorrection = true;
  doc.manualDistortion = -0.25;
  // A stamp that is on but has no text still adds its part, which keeps it distinct from one that
  // is off.
  doc.stamp = {true, QString()};
  doc.crop = {0.1, 0, 0.8, 1, 2.5};
  EXPECT_EQ(doc.renderHash(),
            QStringLiteral("grain:1e-05|") + curvesPart() +
                QStringLiteral("|crop:0.1:0.0:0.8:1.0:2.5:0:0.0:0.0|stamp:|lens:on|lens:manual:-0.25"));
}

TEST(RenderHash, CropPartCarriesQuarterTurnsAndKeystone) {
  EditDoc doc;
  EXPECT_FALSE(doc.renderHash().contains(QStringLiteral("crop:")));
  // A quarter turn is enough to bring in the crop part, even with the full frame. It is written as
  // an integer, 1 and not 1.0, unlike its neighbours.
  doc.crop.rotateQuarters = 1;
  EXPECT_TRUE(doc.renderHash().endsWith(QStringLiteral("|crop:0.0:0.0:1.0:1.0:0.0:1:0.0:0.0")));
  doc.crop = {0.1, 0, 0.8, 1, 2.5, 1};
  const QString quarter = doc.renderHash();
  doc.crop.rotateQuarters = 2;
  EXPECT_NE(doc.renderHash(), quarter);
  doc.crop.vertical = 12;
  EXPECT_TRUE(doc.renderHash().endsWith(QStringLiteral("|crop:0.1:0.0:0.8:1.0:2.5:2:0.0:12.0")));
}

TEST(RenderHash, WhatChangesTheHash) {
  EditDoc base;
  // The base needs a LUT and a mask because some cases below change them in place. The stamp text
  // is set while the stamp is off, to show that it does not count.
  base.lut = CreativeLutM{2, QByteArray(32, '\x40'), 1};
  base.masks = {LocalMaskM{}};
  base.stamp.text = QStringLiteral("ignored while off");
  const QString hash = base.renderHash();

  struct Case {
    const char *what;
    void (*change)(EditDoc &);
    bool changes;
  };
  const Case cases[] = {
      {"LUT renamed", [](EditDoc &d) { d.lutName = QStringLiteral("Teal"); }, false},
      {"mask selected", [](EditDoc &d) { d.selectedMaskIndex = 0; }, false},
      {"spot selected", [](EditDoc &d) { d.selectedSpotIndex = 3; }, false},
      {"preset name", [](EditDoc &d) { d.selectedPreset = QStringLiteral("Portra"); }, false},
      {"stamp text while off", [](EditDoc &d) { d.stamp.text = QStringLiteral("other"); }, false},
      {"distortion 1e-6", [](EditDoc &d) { d.manualDistortion = 0.000001; }, false},
      {"one LUT byte", [](EditDoc &d) { d.lut->data[5] = '\x41'; }, true},
      {"LUT size", [](EditDoc &d) { d.lut->size = 3; }, true},
      {"LUT amount", [](EditDoc &d) { d.lut->amount = 0.9; }, true},
      {"mask moved", [](EditDoc &d) { d.masks[0].radial.cx = 0.4; }, true},
      {"spot added", [](EditDoc &d) { d.spots.append(SpotHealM{}); }, true},
      {"white balance", [](EditDoc &d) { d.rawWhiteBalance = RawWhiteBalanceM{}; }, true},
  };
  for (const Case &c : cases) {
    // Each case starts from a fresh copy, so changes do not add up and a failure points to one
    // field.
    EditDoc doc = base;
    c.change(doc);
    EXPECT_EQ(doc.renderHash() != hash, c.changes) << c.what;
  }
  EXPECT_TRUE(hash.contains(QStringLiteral("|lut:2:1.0:")));
  EXPECT_TRUE(hash.contains(QStringLiteral("|m:[{\"brush\":{\"strokes\":[]},")));  // keys sorted
}

TEST(RenderHash, UnencodablePartIsMarkedNotDropped) {
  EditDoc withoutMasks;
  EditDoc broken;
  broken.masks = {LocalMaskM{}};
  // NaN cannot be stored as JSON, yet dropping the masks would give this edit the hash of one
  // without masks. The part is marked instead and spells the value out as nan, so a second NaN in
  // cy gives yet another hash.
  broken.masks[0].radial.cx = kNaN;
  EditDoc otherBroken = broken;
  otherBroken.masks[0].radial.cy = kNaN;

  const QString hash = broken.renderHash();
  EXPECT_TRUE(hash.startsWith(curvesPart() + QStringLiteral("|m:unencodable:")));
  EXPECT_TRUE(hash.contains(QStringLiteral("\"cx\":\"nan\"")));
  EXPECT_NE(hash, withoutMasks.renderHash());
  EXPECT_NE(hash, otherBroken.renderHash());
  // NaN never compares equal to itself, but as text it does, so a copy of the edit must hash the
  // same.
  EXPECT_EQ(hash, EditDoc(broken).renderHash());
}

}  // namespace
}  // namespace vornel::bridge
