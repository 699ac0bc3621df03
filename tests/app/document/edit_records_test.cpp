/*
 * Checks the records that make up saved edits, mostly by writing them to JSON and decoding them
 * again. The round trips share one helper and one filled mask, and the strictness tests list which
 * missing, null or mistyped members a decoder refuses. The later tests cover the values' own
 * rules: when curves and crops are the identity, how a crop is clamped, what pixel size it gives
 * and when a brush mask has strokes. Crop rows rely on member order: x, y, w, h, angle, quarter
 * turns, then the two keystone values, with those left out keeping their defaults.
 */
#include <gtest/gtest.h>

#include "document/json_support.h"
#include "document/crop.h"
#include "document/curves.h"
#include "document/edit_state.h"
#include "document/local_mask.h"
#include "document/raw_white_balance.h"
#include "document/stamp.h"
#include "support/non_finite.h"

#include <cmath>

namespace vornel::bridge {
namespace {

using test::kInf;
using test::kNaN;

// Goes through dumped text, not just the Json value, so that printing and parsing the numbers is
// part of the check.
template <class T>
T roundTrip(const T &value) {
  const Json written = value;
  const auto read = decodeJsonText<T>(written.dump());
  EXPECT_TRUE(read.has_value()) << written.dump();
  // EXPECT_TRUE does not end the function, so an empty result needs a stand-by value. The failure
  // is already recorded, even where the caller expects a default record and its own comparison
  // would pass.
  return read.value_or(T{});
}

// Fills each part of the mask, so that a part lost in writing or reading makes the round trip
// unequal. Callers get a copy of their own to change.
LocalMaskM sampleMask() {
  LocalMaskM mask;
  mask.kind = QStringLiteral("brush");
  mask.inverted = true;
  mask.radial = {0.1, 0.2, 0.3, 0.4, 12, 0.7};
  mask.linear = {0.1, 0.2, 0.9, 0.8};
  mask.brush.strokes = {{{0.5, 0.5, 0.6, 0.55}, 0.2, 0.4, false}, {{0.1, 0.1}, 0.1, 0.9, true}};
  mask.lumRange = {0.1, 0.8, 0.3};
  mask.colorRange = {true, 210, 0.2};
  mask.delta = {{QStringLiteral("exposure"), 0.7}, {QStringLiteral("contrast"), -12}};
  return mask;
}

TEST(EditRecords, RoundTripKeepsEveryRecordEqual) {
  CurvesM curves = CurvesM::identity;
  curves.g = {{0, 0.1}, {0.5, 0.6}, {1, 0.9}};
  EXPECT_EQ(roundTrip(curves), curves);
  // The explicit length keeps the leading zero byte from ending the array, and the bytes from 0x80
  // up would come back wrong if they were written as signed numbers.
  const CreativeLutM lut{2, QByteArray("\x00\x10\xff\xff\x80\x7f\x01\xff", 8), 0.75};
  EXPECT_EQ(roundTrip(lut), lut);
  const CropM crop{0.1, 0.2, 0.5, 0.6, -3.5, 3, 12, -40};
  EXPECT_EQ(roundTrip(crop), crop);
  const StampM stamp{true, QStringLiteral("2024-05-01 — 12:30")};
  EXPECT_EQ(roundTrip(stamp), stamp);
  EXPECT_EQ(roundTrip(sampleMask()), sampleMask());
  EXPECT_EQ(roundTrip(LocalMaskM{}), LocalMaskM{});
  const SpotHealM spot{0.1, 0.2, 0.3, 0.4, 0.05, 0.9};
  EXPECT_EQ(roundTrip(spot), spot);
  const RawWhiteBalanceM wb{RawWhiteBalanceMode::Custom, 4800, -7};
  EXPECT_EQ(roundTrip(wb), wb);
  const RawWhiteBalanceMetaM meta{{5100, 3}, {4900, -2}, 2000, 12000, -100, 100};
  EXPECT_EQ(roundTrip(meta), meta);
}

TEST(EditRecords, DefaultMaskWritesAllEightKeys) {
  const Json written = LocalMaskM{};
  // Defaults are written out in full because decoding needs them: a mask without colorRange is
  // refused.
  EXPECT_EQ(written.size(), 8u);
  EXPECT_EQ(written.at("kind"), "radial");
  EXPECT_EQ(written.at("brush"), Json::parse(R"({"strokes":[]})"));
  EXPECT_EQ(written.at("colorRange"), Json::parse(R"({"on":false,"hue":0.0,"range":0.3})"));
  EXPECT_EQ(written.at("delta"), Json::object());
}

TEST(EditRecords, DecodingIsStrict) {
  struct Case {
    const char *what;
    bool (*decodes)();
    bool expected;
  };
  // An optional member may be missing or null, as rotateQuarters shows; a required one such as
  // angle may not be missing. Numbers are not converted: 1.5 is no count of quarter turns, true is
  // no x, and 256 is no byte.
  const Case cases[] = {
      {"identity crop without optional keys",
       [] { return decodeJsonText<CropM>(R"({"x":0,"y":0,"w":1,"h":1,"angle":0})") == CropM{}; }, true},
      {"crop without angle", [] { return decodeJsonText<CropM>(R"({"x":0,"y":0,"w":1,"h":1})").has_value(); }, false},
      {"crop with null rotateQuarters",
       [] { return decodeJsonText<CropM>(R"({"x":0,"y":0,"w":1,"h":1,"angle":0,"rotateQuarters":null})") == CropM{}; },
       true},
      {"crop with rotateQuarters 1.5",
       [] { return decodeJsonText<CropM>(R"({"x":0,"y":0,"w":1,"h":1,"angle":0,"rotateQuarters":1.5})").has_value(); },
       false},
      {"crop with a boolean for x",
       [] { return decodeJsonText<CropM>(R"({"x":true,"y":0,"w":1,"h":1,"angle":0})").has_value(); }, false},
      {"mode in another letter case",
       [] { return decodeJsonText<RawWhiteBalanceM>(R"({"mode":"Custom","kelvin":5000,"tint":0})").has_value(); },
       false},
      {"white balance without tint",
       [] { return decodeJsonText<RawWhiteBalanceM>(R"({"mode":"auto","kelvin":5000})").has_value(); }, false},
      {"mask without colorRange",
       [] {
         // Starting from a valid mask and taking away one key leaves that key as the only reason
         // for the refusal.
         Json mask = LocalMaskM{};
         mask.erase("colorRange");
         return decodeJson<LocalMaskM>(mask).has_value();
       },
       false},
      {"LUT byte above 255",
       [] { return decodeJsonText<CreativeLutM>(R"({"size":1,"data":[1,2,3,256],"amount":1})").has_value(); }, false},
      {".cube answer with a null lutId",
       [] {
         return decodeJsonText<CreativeLutM>(R"({"lutId":null,"size":1,"data":[1,2,3,255],"amount":1})").has_value();
       },
       true},
      {"curves without b", [] { return decodeJsonText<CurvesM>(R"({"rgb":[],"r":[],"g":[]})").has_value(); }, false},
  };
  for (const Case &c : cases) EXPECT_EQ(c.decodes(), c.expected) << c.what;
}

TEST(EditRecords, EditStateWritesLutOnlyWhenPresent) {
  EditStateM state{CurvesM::identity, std::nullopt, {}, {}};
  const Json written = state;
  EXPECT_FALSE(written.contains("lut"));
  EXPECT_TRUE(written.contains("masks"));
  EXPECT_TRUE(written.contains("spots"));

  // A null LUT reads as no LUT, just like a missing key.
  Json withNullLut = written;
  withNullLut["lut"] = nullptr;
  const auto read = decodeJson<EditStateM>(withNullLut);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->lut);

  Json withoutSpots = written;
  // The list must be present even though it is empty; only the LUT may be absent.
  withoutSpots.erase("spots");
  EXPECT_FALSE(decodeJson<EditStateM>(withoutSpots));
}

TEST(EditRecords, EqualityIsMemberwise) {
  // No tolerance applies here: amounts 0.001 apart make the records different.
  EXPECT_NE((CreativeLutM{2, QByteArray(32, 'a'), 1}), (CreativeLutM{2, QByteArray(32, 'a'), 0.999}));
  LocalMaskM a = sampleMask();
  LocalMaskM b = sampleMask();
  b.delta[QStringLiteral("exposure")] = 0.71;
  EXPECT_NE(a, b);
  // Maps compare by content, whatever the order of insertion.
  LocalMaskM c;
  c.delta.insert(QStringLiteral("b"), 1);
  c.delta.insert(QStringLiteral("a"), 2);
  LocalMaskM d;
  d.delta.insert(QStringLiteral("a"), 2);
  d.delta.insert(QStringLiteral("b"), 1);
  EXPECT_EQ(c, d);
  // NaN is unequal to itself, so a record that holds one differs even from itself. Code that looks
  // for changes by comparing records would see one every time.
  const CropM withNaN{kNaN};
  EXPECT_NE(withNaN, withNaN);
}

TEST(EditRecords, UnknownMaskKindRoundTripsUnchanged) {
  LocalMaskM mask;
  mask.kind = QStringLiteral("gradient");
  // Decoding neither refuses nor renames an unknown kind, so such a mask survives being read and
  // saved.
  EXPECT_EQ(roundTrip(mask), mask);
  EXPECT_FALSE(mask.hasKnownKind());
}

TEST(Curves, IdentityAndSubscript) {
  EXPECT_TRUE(CurvesM::identity.isIdentity());
  CurvesM moved = CurvesM::identity;
  moved.rgb[1] = {1, 0.98};
  EXPECT_FALSE(moved.isIdentity());
  CurvesM threePoints = CurvesM::identity;
  // The added point lies on the diagonal and leaves the curve's shape alone, yet the curves are no
  // longer the identity: the points are compared, not the shape.
  threePoints.b.insert(1, {0.5, 0.5});
  EXPECT_FALSE(threePoints.isIdentity());
  CurvesM withNaN = CurvesM::identity;
  withNaN.r[0].x = kNaN;
  EXPECT_FALSE(withNaN.isIdentity());

  CurvesM edited = CurvesM::identity;
  // The subscript must give a reference to the channel's own list; with a copy, g would keep its
  // two points.
  edited[CurveChannel::G].append({0.5, 0.7});
  EXPECT_EQ(edited.g.size(), 3);
  EXPECT_EQ(edited.rgb, CurvesM::endpoints);
  EXPECT_EQ(edited.r, CurvesM::endpoints);
  EXPECT_EQ(edited.b, CurvesM::endpoints);
  EXPECT_EQ(curveChannelText(CurveChannel::Rgb), QStringLiteral("RGB"));
}

TEST(Crop, IdentityTest) {
  struct Case {
    CropM crop;
    bool identity;
  };
  // The limits are tight: a width of 0.999999 still passes and 0.99999 does not. Quarter turns
  // count modulo four, so 4 and -4 are no turn. A negative x passes because clamping moves it to
  // 0.
  const Case cases[] = {
      {{}, true},
      {{-0.2}, true},  // one-sided origin test
      {{0.00001}, false},
      {{0, 0, 0.999999}, true},
      {{0, 0, 0.99999}, false},
      {{0, 0, 1, 1, 0, 2}, false},
      {{0, 0, 1, 1, 0, 1}, false},
      {{0, 0, 1, 1, 0, -1}, false},
      {{0, 0, 1, 1, 0, 4}, true},
      {{0, 0, 1, 1, 0, -4}, true},
      {{0, 0, 1, 1, 0.000002}, false},
      {{0, 0, 1, 1, 0, 0, 0, -0.5}, false},
      {{0, 0, 1, 1, kNaN}, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.crop.isIdentity(), c.identity) << c.crop.x << " " << c.crop.w << " " << c.crop.rotateQuarters;
}

TEST(Crop, ClampedKeepsTheRectangleInsideTheImage) {
  struct Case {
    CropM in;
    CropM out;
  };
  // The size is kept and the origin gives way: with x 0.9 and width 0.5, x falls to 1 - 0.5 = 0.5.
  // Widths stop at 0.05, and turns wrap into 0 to 3, so -1 becomes 3. A value that is not finite
  // returns to its default, so an infinite angle gives 0 and not a limit.
  const Case cases[] = {
      {{0.9, 0, 0.5}, {0.5, 0, 0.5}},
      {{0, 0, 0.01}, {0, 0, 0.05}},
      {{0, 0, kNaN}, {}},
      {{0, 0, 1, 1, 60}, {0, 0, 1, 1, 45}},
      {{0, 0, 1, 1, 0, -1}, {0, 0, 1, 1, 0, 3}},
      {{0, 0, 1, 1, 0, 5}, {0, 0, 1, 1, 0, 1}},
      {{0, 0, 1, 1, 0, 0, -250}, {0, 0, 1, 1, 0, 0, -100}},
      {{-0.1}, {}},
      {{kInf, -kInf, kInf, 1, -kInf, 0, kNaN, kInf}, {}},
  };
  for (const Case &c : cases) EXPECT_EQ(c.in.clamped(), c.out) << c.in.x << " " << c.in.w << " " << c.in.angle;
}

// The export sheet announces this size; the engine must write the same.
TEST(Crop, OutputSizeIsWhatTheCropCutsFromTheTurnedPhoto) {
  struct Case {
    const char *name;
    CropM crop;
    QSize photo;
    QSize output;
  };
  // The photo is turned first and cut afterwards: 6000 by 4000 turned is 4000 by 6000, and half
  // that width gives 2000 by 6000. Halves round up, as 3413 / 2 = 1706.5 gives 1707. A side of 8 ×
  // 0.05 = 0.4 pixels still gives 1; only a missing photo gives 0.
  const Case cases[] = {
      {"no crop", {}, {2560, 1600}, {2560, 1600}},
      {"square", {0.1875, 0, 0.625, 1}, {2560, 1600}, {1600, 1600}},
      {"quarter turn", {0, 0, 1, 1, 0, 1}, {2560, 1600}, {1600, 2560}},
      {"three quarters and half the width", {0, 0, 0.5, 1, 0, -1}, {6000, 4000}, {2000, 6000}},
      {"half turn", {0, 0, 0.5, 0.5, 0, 2}, {5120, 3413}, {2560, 1707}},
      {"straightened", {0.1, 0.1, 0.8, 0.8, 12}, {1000, 500}, {800, 400}},
      {"below the smallest crop", {0, 0, 0.0001, 0.0001}, {1000, 800}, {50, 40}},
      {"a sliver of a small photo", {0, 0, 0.05, 0.05}, {8, 8}, {1, 1}},
      {"no photo", {0, 0, 0.5, 0.5}, {0, 0}, {0, 0}},
  };
  for (const Case &c : cases) EXPECT_EQ(c.crop.outputSize(c.photo), c.output) << c.name;
}

TEST(Brush, HasStrokes) {
  BrushMaskM none;
  EXPECT_FALSE(none.hasStrokes());
  // A stroke without points does not count, nor do erasing strokes alone, however many points they
  // have. A single point of a painting stroke is enough.
  EXPECT_FALSE((BrushMaskM{{BrushStrokeM{}}}).hasStrokes());
  BrushStrokeM eraser;
  eraser.erase = true;
  eraser.pts = QList<double>(10, 0.5);
  EXPECT_FALSE((BrushMaskM{{eraser}}).hasStrokes());
  BrushStrokeM painting;
  painting.pts = {0.5, 0.5};
  EXPECT_TRUE((BrushMaskM{{eraser, painting}}).hasStrokes());
}

}  // namespace
}  // namespace vornel::bridge
