/*
 * Checks how JSON text is read into a NativeEditState: which defaults fill absent fields, which
 * alternative spellings are accepted, and the exact message for refused input. Accepted texts are
 * read and their fields inspected. Refused ones form a table of text and message that runs through
 * error_of, so the wording and the reported column are both part of what is fixed here.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/edit_state.h"
#include "json/reader.h"

namespace vornel::edit {
namespace {

using json::read_json;

// Returns "ok" for text that reads, so input accepted by mistake shows up as a message mismatch.
std::string error_of(std::string_view text) {
  auto read = read_json<NativeEditState>(text);
  return read ? std::string("ok") : read.error();
}

TEST(EditStateReader, AnEmptyStateHoldsIdentityCurvesAndNothingElse) {
  auto read = read_json<NativeEditState>("{}");
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(read->curves.is_identity());
  EXPECT_FALSE(read->lut);
  EXPECT_TRUE(read->masks.empty());
  EXPECT_TRUE(read->spots.empty());

  // The lut is optional and null means none; null for masks or curves is refused in the cases
  // below.
  auto no_lut = read_json<NativeEditState>(R"({"lut":null})");
  ASSERT_TRUE(no_lut) << no_lut.error();
  EXPECT_FALSE(no_lut->lut);
}

TEST(EditStateReader, AMaskOfOnlyAKindTakesEveryDefault) {
  // A record may be an object or an array of its fields in order. Kind comes first, so an array of
  // one element is enough and the rest take their defaults.
  for (const char *text : {R"({"masks":[{"kind":"linear"}]})", R"({"masks":[["linear"]]})"}) {
    auto read = read_json<NativeEditState>(text);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->masks.size(), 1u);
    const LocalMask &mask = read->masks[0];
    EXPECT_EQ(mask.kind, MaskKind::Linear);
    EXPECT_FALSE(mask.inverted);
    EXPECT_EQ(mask.radial.cx, 0.5f);
    EXPECT_EQ(mask.radial.ry, 0.3f);
    EXPECT_EQ(mask.radial.feather, 0.5f);
    EXPECT_EQ(mask.linear.y1, 0.25f);
    EXPECT_EQ(mask.linear.y2, 0.75f);
    EXPECT_TRUE(mask.brush.strokes.empty());
    EXPECT_EQ(mask.lum_range.hi, 1.0f);
    EXPECT_EQ(mask.lum_range.smooth, 0.25f);
    EXPECT_FALSE(mask.color_range.on);
    EXPECT_EQ(mask.color_range.range, 0.3f);
    EXPECT_TRUE(mask.delta.empty());
  }
}

TEST(EditStateReader, NestedRecordsReadWithTheirDefaults) {
  // Mixes the accepted spellings: a kind as an object with a null value, and curve points as
  // objects or as [x, y] pairs. The adjacent raw strings join into one text.
  auto read =
      read_json<NativeEditState>(R"({"spots":[{}],"masks":[{"kind":{"brush":null},"brush":{"strokes":[{}]},)"
                                 R"("delta":{"exposure":0.5,"exposure":1.0}}],"lut":{"lutId":"lut-3"},)"
                                 R"("curves":{"rgb":[{"x":0,"y":0},[0.5,0.6],{"x":1,"y":1}],"r":[],"g":[],"b":[]}})");
  ASSERT_TRUE(read) << read.error();
  const SpotHeal &spot = read->spots.at(0);
  EXPECT_EQ(spot.dx, 0.0f);
  EXPECT_EQ(spot.sy, 0.0f);
  EXPECT_EQ(spot.radius, 0.03f);
  EXPECT_EQ(spot.feather, 0.5f);
  const LocalMask &mask = read->masks.at(0);
  EXPECT_EQ(mask.kind, MaskKind::Brush);
  const BrushStroke &stroke = mask.brush.strokes.at(0);
  EXPECT_TRUE(stroke.pts.empty());
  EXPECT_EQ(stroke.size, 0.18f);
  EXPECT_EQ(stroke.soft, 0.5f);
  EXPECT_FALSE(stroke.erase);
  EXPECT_EQ(mask.delta.at("exposure"), 1.0f);  // a repeated name keeps its last value
  EXPECT_EQ(read->lut->lut_id, "lut-3");
  // Naming only the id is valid and leaves a table with no size and no data.
  EXPECT_EQ(read->lut->size, 0u);
  EXPECT_TRUE(read->lut->data.empty());
  EXPECT_EQ(read->lut->amount, 1.0f);
  EXPECT_EQ(read->curves.rgb.size(), 3u);
  EXPECT_EQ(read->curves.rgb[1].y, 0.6f);
  EXPECT_FALSE(read->curves.is_identity());
}

struct Refusal {
  const char *text;
  const char *message;
};

class EditStateRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(EditStateRefusals, NameTheFault) { EXPECT_EQ(error_of(GetParam().text), GetParam().message); }

// The column is that of the last character read when the fault is noticed: the closing quote of a
// bad value or repeated key, or the closing brace when a field is missing. With both r and b
// absent, only r is named. A repeated record field is refused, unlike a repeated name in delta,
// and a short array is refused where the elements have no defaults, as in RadialGeom.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditStateRefusals,
    ::testing::Values(
        Refusal{R"({"masks":null})", "invalid type: null, expected a sequence at line 1 column 13"},
        Refusal{R"({"curves":null})", "invalid type: null, expected struct Curves at line 1 column 14"},
        Refusal{R"({"masks":[{"inverted":true}]})", "missing field `kind` at line 1 column 27"},
        Refusal{R"({"masks":[{"kind":"Radial"}]})",
                "unknown variant `Radial`, expected one of `radial`, `linear`, `brush` at line 1 column 26"},
        Refusal{R"({"masks":[{"kind":"radial","inverted":true,"inverted":false}]})",
                "duplicate field `inverted` at line 1 column 53"},
        Refusal{R"({"masks":[{"kind":"radial","radial":[0.5]}]})",
                "invalid length 1, expected struct RadialGeom with 6 elements at line 1 column 41"},
        Refusal{R"({"masks":[{"kind":"radial","lumRange":{"lo":0}}]})", "missing field `hi` at line 1 column 46"},
        Refusal{R"({"curves":{"rgb":[],"r":[],"g":[]}})", "missing field `b` at line 1 column 34"},
        Refusal{R"({"curves":{"rgb":[],"g":[]}})", "missing field `r` at line 1 column 27"},
        Refusal{R"({"curves":{"rgb":[{"x":0}],"r":[],"g":[],"b":[]}})", "missing field `y` at line 1 column 25"},
        Refusal{R"({"lut":{"size":-2}})", "invalid value: integer `-2`, expected u32 at line 1 column 17"},
        Refusal{R"({"lut":{"data":[0,256]}})", "invalid value: integer `256`, expected u8 at line 1 column 21"},
        Refusal{R"({"lut":{"data":[0.5]}})", "invalid type: floating point `0.5`, expected u8 at line 1 column 19"},
        Refusal{R"({"lut":{"size":null}})", "invalid type: null, expected u32 at line 1 column 19"},
        Refusal{R"({"spots":[{"radius":"big"}]})", "invalid type: string \"big\", expected f32 at line 1 column 25"},
        Refusal{R"({"masks":[{"kind":"brush","brush":{"strokes":[{"erase":1}]}}]})",
                "invalid type: integer `1`, expected a boolean at line 1 column 56"}));

}  // namespace
}  // namespace vornel::edit
