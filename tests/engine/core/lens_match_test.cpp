/*
 * Checks how photo metadata is turned into a lens profile, from the text helpers up to the full
 * match. Builder functions make one profile, one photo and a database with a single body, so that
 * a case states just the value it is about. The first tests pin the body keys, tokens and scores
 * that the later results rest on. The rest run match_lens, which finds the body, keeps the lenses
 * fitting its mount and sensor, and answers no metadata, no profile, a match or a list of labels.
 */
#include "core/lens_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vornel::lens_match {
namespace {

using lens_db::CameraProfile;
using lens_db::DistortionModel;
using lens_db::LensDb;
using lens_db::LensProfile;

// The two calibrations stand at short_focal and long_focal, so a default profile covers 20 to 60
// mm and the 35 mm of photo() lies inside. The tested mount comes second in its list, so a match
// has to look past the first entry.
LensProfile lens(const std::string &maker, const std::string &model, double crop = 1.0,
                 const std::string &mount = "Mount", double short_focal = 20, double long_focal = 60) {
  LensProfile p;
  p.maker = maker;
  p.model = model;
  p.mounts = {"Other", mount};
  p.crop_factor = crop;
  p.distortion = {{short_focal, {DistortionModel::Poly3, -0.01, 0, 0}},
                  {long_focal, {DistortionModel::Poly3, 0.01, 0, 0}}};
  return p;
}

// An empty description leaves lens_description unset instead of storing an empty string.
PhotoLensMeta photo(const std::string &description, double focal = 35) {
  PhotoLensMeta meta;
  meta.camera_make = "Maker";
  meta.camera_model = "Body";
  meta.focal_length = focal;
  if (!description.empty()) meta.lens_description = description;
  return meta;
}

LensDb body_with(std::vector<LensProfile> lenses, double crop = 1.0) {
  return {{CameraProfile{"Maker", "Body", "Mount", crop}}, std::move(lenses)};
}

std::optional<std::vector<std::string>> candidates(const LensMatch &m) {
  if (const auto *a = std::get_if<Ambiguous>(&m)) return a->candidates;
  return std::nullopt;
}

TEST(LensMatchText, BodyKeys) {
  struct Case {
    const char *maker, *model, *key;
  };
  // Keys are lower case without spaces or punctuation, and a leading maker word goes, so "NIKON Z
  // 6" becomes z6. The word stays when nothing else would be left, as for the model "Nikon".
  for (const Case &c : {Case{"NIKON CORPORATION", "NIKON Z 6", "z6"}, Case{"Canon", "EOS R5", "eosr5"},
                        Case{"Nikon", "Nikon", "nikon"}, Case{"", "X-T3", "xt3"},
                        Case{"  Fujifilm Corp", "FUJIFILM X-T3", "xt3"}, Case{"Nikon", "Nikon Z 6_2", "z62"}}) {
    EXPECT_EQ(body_key(c.maker, c.model), c.key) << c.maker << " / " << c.model;
  }
}

TEST(LensMatchText, Tokens) {
  using T = std::vector<std::string>;
  struct Case {
    const char *text;
    T want;
  };
  // Text splits where letters meet digits, and the units, a lone f and the word "lens" give no
  // token. Leading zeros and a trailing ".0" go, so 070 reads as 70, while 2.80 keeps its zero.
  for (const Case &c :
       {Case{"EF24-70mm f/2.8L II USM", T{"ef", "24", "70", "2.8", "l", "ii", "usm"}},
        Case{"50.0mm F1.4 lens", T{"50", "1.4"}}, Case{"070 2.80 35.", T{"70", "2.80", "35"}}, Case{"f/ mm", T{}},
        Case{"v1.2.3", T{"v", "1.2.3"}}, Case{"Objektiv ÄB 12cm", T{"objektiv", "äb", "12"}}}) {
    EXPECT_EQ(tokens(c.text), c.want) << c.text;
  }
}

TEST(LensMatchScore, SpecificationClosenessAndFocalFit) {
  LensProfile p = lens("X", "Y");
  p.focal_range = lens_db::FocalRange{26, 60};
  PhotoLensMeta meta = photo("f/ mm");  // no tokens: overlap 0
  meta.min_focal = 24;
  struct Case {
    double range_min, closeness;
  };
  // Closeness falls by ten times the relative gap between the short ends: 24 against 26 gives 1 -
  // 10 × 2 / 26 = 0.231, so the score is 0.9 × 0.25 × 0.231 + 0.1 = 0.152. At 28 the formula would
  // give -0.43, which is held at 0.
  for (const Case &c : {Case{24, 1.0}, Case{26, 1.0 - 10.0 * 2.0 / 26.0}, Case{28, 0.0}}) {
    p.focal_range->min = c.range_min;
    EXPECT_NEAR(score(meta, "f/ mm", p, 35), 0.9 * (0.25 * c.closeness) + 0.1, 1e-12) << c.range_min;
  }
  // Without a stated range the focal fit is all that is left: 35 mm lies inside 20 to 60 and earns
  // 0.1, 100 mm does not.
  const PhotoLensMeta bare = photo("");
  EXPECT_DOUBLE_EQ(score(bare, "f/ mm", lens("X", "Y"), 35), 0.1);
  EXPECT_DOUBLE_EQ(score(bare, "f/ mm", lens("X", "Y"), 100), 0.0);
}

TEST(LensMatch, NeedsAModelAndAFocalLength) {
  const LensDb db = body_with({lens("A", "One")});
  PhotoLensMeta meta = photo("x");
  meta.focal_length.reset();
  EXPECT_TRUE(std::holds_alternative<NoMetadata>(match_lens(meta, db)));
  meta.focal_length = 0.0;
  EXPECT_TRUE(std::holds_alternative<NoMetadata>(match_lens(meta, db)));
  meta = photo("x");
  meta.camera_model.reset();
  EXPECT_TRUE(std::holds_alternative<NoMetadata>(match_lens(meta, db)));
}

TEST(LensMatch, FindsTheBodyByKeyAndMaker) {
  const LensDb db{
      {CameraProfile{"Pentax", "Pentax K-3", "KAF", 1.5}, CameraProfile{"Nikon Corporation", "Nikon Z 6", "Z", 1.0}},
      {lens("Nikon", "Z 24-70mm", 1.0, "Z"), lens("Pentax", "DA 35mm", 1.5, "KAF")}};
  struct Case {
    const char *make, *model;
    bool found;
  };
  // One lens fits each mount, so a found body shows up as Matched. A maker that disagrees rules
  // the body out although the key k3 is equal, while an empty maker lets the key decide alone.
  for (const Case &c : {Case{"NIKON CORPORATION", "NIKON Z 6", true}, Case{"RICOH IMAGING", "K-3", false},
                        Case{"", "K-3", true}, Case{"PENTAX", "PENTAX K-3", true}}) {
    PhotoLensMeta meta = photo("");
    meta.camera_make = c.make;
    meta.camera_model = c.model;
    EXPECT_EQ(std::holds_alternative<Matched>(match_lens(meta, db)), c.found) << c.make << " " << c.model;
  }
}

TEST(LensMatch, CandidatesFitTheMountAndTheSensor) {
  const std::vector<LensProfile> lenses{lens("A", "FullFrame", 1.0), lens("B", "Apsc", 1.53), lens("C", "Small", 1.5),
                                        lens("D", "OtherMount", 1.0, "Else")};
  // A full-frame body takes only the full-frame calibration: one candidate, 0.95 whatever the name says.
  const LensDb full_frame = body_with(lenses, 1.0);
  const LensMatch full = match_lens(photo("Unrelated 400mm"), full_frame);
  ASSERT_TRUE(std::holds_alternative<Matched>(full));
  EXPECT_EQ(std::get<Matched>(full).profile->model, "FullFrame");
  EXPECT_EQ(std::get<Matched>(full).confidence, 0.95);
  // An APS-C body (1.5) also takes 1.53 (ratio 0.98) and 1.5.
  const auto apsc = candidates(match_lens(photo(""), body_with(lenses, 1.5)));
  ASSERT_TRUE(apsc);
  EXPECT_EQ(*apsc, (std::vector<std::string>{"A FullFrame", "B Apsc", "C Small"}));
  EXPECT_TRUE(std::holds_alternative<NoProfile>(match_lens(photo(""), body_with({lens("D", "X", 1.0, "Else")}))));
  PhotoLensMeta unknown = photo("");
  unknown.camera_model = "Other Body";
  EXPECT_TRUE(std::holds_alternative<NoProfile>(match_lens(unknown, body_with(lenses))));
}

TEST(LensMatch, ScoresDecideBetweenMatchedAndAmbiguous) {
  // Scores with the focal length covered: 0.9 × (share of description tokens in the name) + 0.1.
  const std::string ten = "a b c d e g h i j k";
  struct Case {
    const char *what;
    std::string description;
    std::vector<std::string> models;
    std::vector<std::string> want;  // empty: matched with the first model
  };
  // Sharing nine of ten tokens gives 0.9 × 0.9 + 0.1 = 0.91, close enough to keep even a perfect
  // 1.0 ambiguous. In the last case 0.55 leads by 0.225 and is still no match, but the lens at
  // 0.325 drops off the list.
  const Case cases[] = {
      {"1.0 against 0.55", ten, {ten, "a b c d e"}, {}},
      {"1.0 against 0.91 leads by too little", ten, {ten, "a b c d e g h i j"}, {"M " + ten, "M a b c d e g h i j"}},
      {"0.55 and 0.55", "a b", {"a", "b"}, {"M a", "M b"}},
      {"0.55 and 0.325", "a b c d", {"a b", "a"}, {"M a b"}},
  };
  for (const Case &c : cases) {
    std::vector<LensProfile> lenses;
    for (const std::string &model : c.models) lenses.push_back(lens("M", model));
    const LensDb db = body_with(lenses);
    const LensMatch m = match_lens(photo(c.description), db);
    if (c.want.empty()) {
      ASSERT_TRUE(std::holds_alternative<Matched>(m)) << c.what;
      EXPECT_EQ(std::get<Matched>(m).profile->model, c.models[0]) << c.what;
      EXPECT_DOUBLE_EQ(std::get<Matched>(m).confidence, 1.0) << c.what;
    } else {
      ASSERT_TRUE(candidates(m)) << c.what;
      EXPECT_EQ(*candidates(m), c.want) << c.what;
    }
  }
}

TEST(LensMatch, WithoutADescriptionListsTheLensesCoveringTheFocalLength) {
  std::vector<LensProfile> lenses{lens("A", "Wide", 1.0, "Mount", 10, 20), lens("B", "Normal", 1.0, "Mount", 30, 60),
                                  lens("C", "Tele", 1.0, "Mount", 70, 200)};
  // One lens covers 35 mm, yet the answer is a list of one and not a match. When no lens reaches
  // the focal length, as at 500 mm, all three are offered.
  EXPECT_EQ(*candidates(match_lens(photo("", 35), body_with(lenses))), std::vector<std::string>{"B Normal"});
  EXPECT_EQ(candidates(match_lens(photo("", 500), body_with(lenses)))->size(), 3U);
  // Eleven lenses now fit the mount, but the list is cut at eight.
  for (int i = 0; i < 8; ++i) lenses.push_back(lens("E", "Extra" + std::to_string(i)));
  EXPECT_EQ(candidates(match_lens(photo("", 500), body_with(lenses)))->size(), 8U);
}

TEST(LensMatch, ALabelNamesTheMakerOnce) {
  struct Case {
    const char *maker, *model, *label;
  };
  // The maker goes in front unless the model already starts with it as a whole word, ignoring
  // case. "Leicaflex" merely begins with the same letters, so it still gets "Leica".
  const Case cases[] = {
      {"Canon", "Canon EF 50mm f/1.8 II", "Canon EF 50mm f/1.8 II"},
      {"Canon", "canon EF-S 18-55mm", "canon EF-S 18-55mm"},
      {"Sigma", "18-35mm f/1.8 DC HSM [A]", "Sigma 18-35mm f/1.8 DC HSM [A]"},
      {"Ricoh Imaging", "smc Pentax-DA 35mm f/2.4 AL", "Ricoh Imaging smc Pentax-DA 35mm f/2.4 AL"},
      {"Leica", "Leicaflex 50mm", "Leica Leicaflex 50mm"},
  };
  for (const Case &c : cases) EXPECT_EQ(label(lens(c.maker, c.model)), c.label) << c.model;
}

TEST(LensMatch, EmbeddedDatabaseKnowsRicohMadePentaxBodies) {
  PhotoLensMeta meta;
  meta.camera_make = "RICOH IMAGING COMPANY, LTD.";
  meta.camera_model = "PENTAX K-3";
  meta.focal_length = 35;
  // A match and a list of candidates both pass, since the test is about finding the body.
  EXPECT_FALSE(std::holds_alternative<NoProfile>(match_lens(meta)));
}

}  // namespace
}  // namespace vornel::lens_match
