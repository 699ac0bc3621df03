/*
 * Checks the reader that turns Lensfun XML into camera and lens profiles, the interpolation of
 * distortion terms between focal lengths, and the embedded database. Most reader tests build small
 * XML texts with the lens and parse helpers and look at which records survive. The reader drops
 * incomplete records without failing the file, whereas broken XML makes parse_file return false
 * and still keeps the finished records. Lens profiles for the interpolation tests are built
 * directly, without XML.
 */
#include "core/lens_db.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace vornel::lens_db {
namespace {

// Holds what a lens needs besides its maker and model, so that a test can spoil one thing at a
// time.
constexpr const char *kLensBody = R"(
    <mount>Nikon F AF</mount>
    <cropfactor>1.5</cropfactor>
    <calibration>
      <distortion model="poly3" focal="18" k1="-0.03"/>
    </calibration>)";

std::string lens(const std::string &head, const std::string &body = kLensBody) {
  return "<lens>" + head + body + "</lens>";
}

// Wraps the body in a database root and expects well-formed XML. Records that the reader drops do
// not make parse_file fail.
LensDb parse(const std::string &body) {
  LensDb db;
  EXPECT_TRUE(parse_file("test.xml", "<lensdatabase version=\"1\">" + body + "</lensdatabase>", db));
  return db;
}

// The returned node points into doc, so doc must outlive it and must not be reloaded while the
// node is in use.
pugi::xml_node element(pugi::xml_document &doc, const char *xml) {
  EXPECT_TRUE(doc.load_string(xml));
  return doc.first_child();
}

TEST(LensDbReader, KeepsOnlyCompleteRectilinearLenses) {
  struct Case {
    const char *what;
    std::string xml;
    bool kept;
  };
  const std::string named = "<maker>Nikon</maker><model>AF-S 18mm</model>";
  // One unusable distortion entry rejects the whole lens: the "acm" and missing focal cases also
  // contain the valid poly3 entry from kLensBody and are still dropped. A missing type counts as
  // rectilinear.
  const Case cases[] = {
      {"no type", lens(named), true},
      {"rectilinear", lens(named + "<type>rectilinear</type>"), true},
      {"fisheye", lens(named + "<type>fisheye</type>"), false},
      {"unknown distortion model",
       lens(named,
            std::string(kLensBody) + R"(<calibration><distortion model="acm" focal="24" k1="0.1"/></calibration>)"),
       false},
      {"distortion without focal",
       lens(named, std::string(kLensBody) + R"(<calibration><distortion model="poly3" k1="0.1"/></calibration>)"),
       false},
      {"no crop factor",
       lens(named, R"(<mount>M</mount><calibration><distortion model="poly3" focal="18" k1="0.1"/></calibration>)"),
       false},
      {"no distortion", lens(named, "<mount>M</mount><cropfactor>1</cropfactor>"), false},
      {"no maker", lens("<model>AF-S 18mm</model>"), false},
  };
  for (const Case &c : cases) EXPECT_EQ(parse(c.xml).lenses.size(), c.kept ? 1U : 0U) << c.what;
}

TEST(LensDbReader, CamerasNeedAMount) {
  const LensDb db = parse(R"(
    <camera><maker>Nikon</maker><model>D7000</model><mount>Nikon F AF</mount><mount>Other</mount><cropfactor>1.523</cropfactor></camera>
    <camera><maker>Nikon</maker><model>Coolpix</model><cropfactor>5</cropfactor></camera>)");
  ASSERT_EQ(db.cameras.size(), 1U);
  // Of several mounts the first one is kept.
  EXPECT_EQ(db.cameras[0].mount, "Nikon F AF");
  EXPECT_EQ(db.cameras[0].crop_factor, 1.523);
}

// The first distortion entry in the file is poly3, so the ptlens entry at 35 is left out. The rest
// is sorted by focal length, 50 and 24 becoming 24 and 50, although the file lists them the other
// way round.
TEST(LensDbReader, KeepsTheFirstModelsCalibrationsInFocalOrder) {
  const LensDb db = parse(lens("<maker>X</maker><model>Zoom</model>", R"(
    <mount>M</mount><cropfactor>1</cropfactor>
    <calibration>
      <distortion model="poly3" focal="50" k1="-0.01"/>
      <distortion model="ptlens" focal="35" a="0.01" b="0" c="0"/>
      <distortion model="poly3" focal="24" k1="-0.02"/>
    </calibration>)"));
  ASSERT_EQ(db.lenses.size(), 1U);
  const auto &cal = db.lenses[0].distortion;
  ASSERT_EQ(cal.size(), 2U);
  EXPECT_EQ(cal[0].focal, 24.0);
  EXPECT_EQ(cal[1].focal, 50.0);
  EXPECT_EQ(cal[0].terms.model, DistortionModel::Poly3);
}

TEST(LensDbReader, LocalisedMakerDoesNotReplaceThePlainOne) {
  // A name without a lang attribute wins whether it comes before the localised one, as in the
  // first lens, or after it, as in the second. A localised name is used only when there is no
  // plain one, as in the third.
  const LensDb db =
      parse(lens("<maker>Ricoh Imaging Company, Ltd.</maker><maker lang=\"en\">Pentax</maker>"
                 "<model>smc PENTAX-DA 35mm</model><model lang=\"en\">DA 35mm</model>") +
            lens("<maker lang=\"de\">Generisch</maker><maker>Generic</maker><model>Standard &amp; more</model>") +
            lens("<maker lang=\"en\">Only Localised</maker><model>L</model>"));
  ASSERT_EQ(db.lenses.size(), 3U);
  EXPECT_EQ(db.lenses[0].maker, "Ricoh Imaging Company, Ltd.");
  EXPECT_EQ(db.lenses[0].model, "smc PENTAX-DA 35mm");
  EXPECT_EQ(db.lenses[1].maker, "Generic");
  EXPECT_EQ(db.lenses[1].model, "Standard & more");
  EXPECT_EQ(db.lenses[2].maker, "Only Localised");
}

TEST(LensDbReader, AspectRatioTexts) {
  struct Case {
    const char *text;
    std::optional<double> ratio;
  };
  // Spaces around the numbers are accepted, and a plain number is taken as the ratio itself. A
  // zero or missing side gives no value.
  for (const Case &c : {Case{"3:2", 1.5}, Case{" 4 : 3 ", 4.0 / 3.0}, Case{"1.5", 1.5}, Case{"0:3", std::nullopt},
                        Case{"wide", std::nullopt}, Case{"3:", std::nullopt}}) {
    EXPECT_EQ(parse_aspect(c.text), c.ratio) << c.text;
  }
  const LensDb db = parse(lens("<maker>A</maker><model>a</model><aspect-ratio>4:3</aspect-ratio>") +
                          lens("<maker>B</maker><model>b</model>") +
                          lens("<maker>C</maker><model>c</model><aspect-ratio>square</aspect-ratio>"));
  ASSERT_EQ(db.lenses.size(), 3U);
  EXPECT_DOUBLE_EQ(db.lenses[0].aspect_ratio, 4.0 / 3.0);
  // A lens with no aspect ratio, or with one that cannot be read, gets 1.5 and is still kept.
  EXPECT_EQ(db.lenses[1].aspect_ratio, 1.5);
  EXPECT_EQ(db.lenses[2].aspect_ratio, 1.5);
}

TEST(LensDbReader, FocalAndApertureAttributes) {
  struct Case {
    const char *xml;
    std::optional<FocalRange> range;
  };
  // A single value becomes a range with equal ends. A reversed range or a minimum of 0 gives no
  // range at all.
  for (const Case &c :
       {Case{R"(<focal min="55" max="18"/>)", std::nullopt}, Case{R"(<focal value="35"/>)", FocalRange{35, 35}},
        Case{R"(<focal min="0" max="50"/>)", std::nullopt},
        Case{R"(<focal min="18" max=" 55 "/>)", FocalRange{18, 55}}}) {
    pugi::xml_document doc;
    EXPECT_EQ(parse_focal_range(element(doc, c.xml)), c.range) << c.xml;
  }
  pugi::xml_document doc;
  // The widest aperture is the smallest f-number, so it is read from min, and value takes
  // precedence when both are present. A max alone says nothing about it.
  EXPECT_EQ(parse_max_aperture(element(doc, R"(<aperture min="2.8" max="22"/>)")), 2.8);
  EXPECT_EQ(parse_max_aperture(element(doc, R"(<aperture value="1.4" min="2"/>)")), 1.4);
  EXPECT_EQ(parse_max_aperture(element(doc, R"(<aperture max="22"/>)")), std::nullopt);
}

TEST(LensDbReader, TruncatedFileKeepsOnlyFinishedBlocks) {
  LensDb db;
  // The second lens already has everything a valid lens needs, but the text ends before its
  // closing tag. It must be dropped for that reason alone, while the finished lens before it stays
  // in db.
  const std::string text = "<lensdatabase>" + lens("<maker>A</maker><model>kept</model>") +
                           "<lens><maker>B</maker><model>cut</model><mount>M</mount><cropfactor>1</cropfactor>"
                           "<calibration><distortion model=\"poly3\" focal=\"18\" k1=\"0.1\"/></calibration><ty";
  EXPECT_FALSE(parse_file("cut.xml", text, db));
  ASSERT_EQ(db.lenses.size(), 1U);
  EXPECT_EQ(db.lenses[0].model, "kept");
}

// Builds a profile from pairs of focal length and k1. The pairs must be given in ascending focal
// order, as the reader would deliver them.
LensProfile cubic(std::initializer_list<std::pair<double, double>> focal_k1) {
  LensProfile p;
  for (const auto &[focal, k1] : focal_k1) p.distortion.push_back({focal, {DistortionModel::Poly3, k1, 0, 0}});
  return p;
}

TEST(LensProfileTerms, InterpolatesLikeLensfun) {
  const LensProfile two = cubic({{24, -0.02}, {70, -0.01}});
  const LensProfile three = cubic({{18, -0.03}, {24, -0.02}, {70, -0.01}});
  struct Case {
    const LensProfile &lens;
    double focal;
    double k1;
  };
  // The product of k1 and focal length is interpolated, then divided by the focal length. Between
  // 24 (-0.48) and 70 (-0.70), focal 35 lies 11/46 of the way, giving -0.53261 and then -0.53261 /
  // 35. The extra point at 18 bends the curve and changes the result to -0.014664. Outside the
  // calibrated range the nearest end applies unchanged, so 100 gives -0.01 and 10 gives -0.02.
  for (const Case &c : {Case{two, 35, -0.53261 / 35}, Case{three, 35, -0.014664}, Case{two, 24, -0.02},
                        Case{two, 100, -0.01}, Case{two, 10, -0.02}}) {
    const auto terms = c.lens.terms_at(c.focal);
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->model, DistortionModel::Poly3);
    EXPECT_NEAR(terms->a, c.k1, 2e-6) << c.focal;
    EXPECT_EQ(terms->b, 0.0);
  }
  // A zero or NaN focal length and a profile without calibrations give no terms, so callers must
  // test the result before using it.
  EXPECT_FALSE(two.terms_at(0.0));
  EXPECT_FALSE(two.terms_at(std::nan("")));
  EXPECT_FALSE(LensProfile{}.terms_at(35.0));
}

TEST(LensDbEmbedded, HoldsTheLensfunBodiesAndLenses) {
  const LensDb &database = db();
  EXPECT_GT(database.cameras.size(), 500U);
  EXPECT_GT(database.lenses.size(), 500U);
  const auto z6 = std::find_if(database.cameras.begin(), database.cameras.end(),
                               [](const CameraProfile &c) { return c.model == "Nikon Z 6"; });
  ASSERT_NE(z6, database.cameras.end());
  EXPECT_EQ(z6->maker, "Nikon Corporation");
  EXPECT_EQ(z6->mount, "Nikon Z");
  // Repeated calls return the same object, so references into it stay usable across calls.
  EXPECT_EQ(&db(), &database);
}

}  // namespace
}  // namespace vornel::lens_db
