/*
 * Checks the JSON that request structs turn into: which keys are written, which are left out, and
 * how unusual values come out. Most tests go through encoded(), which runs the codec and parses
 * its text back, and then compare key sets and single values. Tests about the raw text or about
 * failed encoding call JsonCodec::string themselves. The last test follows revision numbers from
 * the counter into a request.
 */
#include <gtest/gtest.h>

#include "document/edit_doc.h"
#include "bridge/engine_requests.h"
#include "bridge/json_codec.h"
#include "document/revision.h"

#include <limits>
#include <set>
#include <string>

namespace vornel::bridge {
namespace {

// The result is compared with a complete expected set, so an unexpected extra key fails a test
// just as a missing one does, and key order plays no part.
std::set<std::string> keysOf(const Json &object) {
  std::set<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.insert(it.key());
  return keys;
}

Json encoded(const auto &request) {
  const EncodedJson text = JsonCodec::string(request);
  // The ASSERT macros cannot be used in a function that returns a value, so a failed encode is
  // recorded here with its error text and the parse below still runs.
  EXPECT_TRUE(text.ok()) << text.error.toStdString();
  return Json::parse(text.text);
}

TEST(EngineRequests, RenderWithOnlyRequiredMembers) {
  const Json json = encoded(RenderReq{.photoId = QStringLiteral("ffi-1"), .maxEdge = 1800});
  // Optional members that were not set, such as the region, must be absent altogether rather than
  // sent as null.
  EXPECT_EQ(keysOf(json),
            (std::set<std::string>{"photoId", "recipe", "maxEdge", "lensCorrection", "manualDistortion", "revision"}));
  EXPECT_EQ(json["recipe"], Json::object());  // an empty recipe is still sent
  EXPECT_EQ(json["lensCorrection"], false);
  EXPECT_EQ(json["manualDistortion"], 0.0);
  EXPECT_EQ(json["revision"], 0);
}

TEST(EngineRequests, ARenderAsksForARegionOnlyWhenItHasOne) {
  const Json json = encoded(RenderReq{.photoId = QStringLiteral("p"), .region = QRect(3, 4, 500, 60)});
  // The size is sent, not the far corner: this QRect has its right edge at 502 and its bottom at
  // 63, but the JSON must say width 500 and height 60.
  EXPECT_EQ(json["region"], Json::parse(R"({"x":3,"y":4,"width":500,"height":60})"));
  EXPECT_FALSE(encoded(RenderReq{.photoId = QStringLiteral("p")}).contains("region"));
}

TEST(EngineRequests, ViewportOnlyPresentCarriesOnlyItsSize) {
  PresentReq present{.photoId = QStringLiteral("ffi-1")};
  // Unlike a render, an untouched present leaves out the revision and the recipe, so a revision of
  // 0 is not written here.
  EXPECT_EQ(keysOf(encoded(present)),
            (std::set<std::string>{"photoId", "width", "height", "lensCorrection", "manualDistortion"}));

  present.scale = 2;
  present.panX = -10;
  present.splitX = -40;  // dragged past the left edge
  present.revision = 7;
  const Json json = encoded(present);
  // Each view member is judged on its own: panX appears while panY, still at its default, stays
  // out.
  EXPECT_EQ(keysOf(json), (std::set<std::string>{"photoId", "width", "height", "lensCorrection", "manualDistortion",
                                                 "scale", "panX", "splitX", "revision"}));
  // The value is held at the left edge, so -40 becomes 0. The key is still sent, because a split
  // at 0 is not the same as no split.
  EXPECT_EQ(json["splitX"], 0);
}

TEST(EngineRequests, EveryRecordWritesItsMembers) {
  EditDoc doc;
  // One default mask gives the edit state something that can be counted in the JSON further down.
  doc.masks = {LocalMaskM{}};
  const RawWhiteBalanceM wb{RawWhiteBalanceMode::Custom, 4000, 5};
  const Recipe recipe{{QStringLiteral("exposure"), 0.5}};

  // These values are matched to members by position, so reordering the struct's members changes
  // what this test sends. Every optional part is filled in to make the full key set appear.
  ExportReq exportReq{QStringLiteral("ffi-2"),
                      recipe,
                      wb,
                      true,
                      0.1,
                      QStringLiteral("/tmp/out/a.jpg"),
                      QStringLiteral("jpg"),
                      0,
                      92,
                      doc.editState(),
                      doc.crop,
                      doc.stamp,
                      QStringLiteral("displayP3")};
  const Json exportJson = encoded(exportReq);
  EXPECT_EQ(keysOf(exportJson),
            (std::set<std::string>{"photoId", "recipe", "rawWb", "lensCorrection", "manualDistortion", "path", "format",
                                   "longEdge", "jpegQuality", "editState", "crop", "stamp", "colorSpace"}));
  // The mode is written as lower-case text, and the whole numbers given above compare equal to
  // 4000.0 and 5.0.
  EXPECT_EQ(exportJson["rawWb"], Json::parse(R"({"mode":"custom","kelvin":4000.0,"tint":5.0})"));
  EXPECT_EQ(exportJson["editState"]["masks"].size(), 1u);

  const Json histogram = encoded(HistogramReq{.photoId = QStringLiteral("p"), .maxEdge = 900, .preCurve = true});
  EXPECT_EQ(keysOf(histogram),
            (std::set<std::string>{"photoId", "recipe", "lensCorrection", "manualDistortion", "maxEdge", "preCurve"}));
  const Json waveform = encoded(WaveformReq{
      .photoId = QStringLiteral("p"), .maxEdge = 700, .mode = QStringLiteral("luma"), .cols = 256, .levels = 128});
  EXPECT_EQ(waveform["mode"], "luma");
  EXPECT_EQ(waveform["levels"], 128);
  const Json pick = encoded(WbReq{.photoId = QStringLiteral("p"), .x = 0.25, .y = 0.75});
  EXPECT_EQ(keysOf(pick), (std::set<std::string>{"photoId", "recipe", "x", "y", "lensCorrection", "manualDistortion"}));
  const Json presets = encoded(RenderPresetsReq{
      .photoId = QStringLiteral("p"), .presets = {QStringLiteral("Portra"), QStringLiteral("Tri-X")}, .maxEdge = 120});
  EXPECT_EQ(presets["presets"], Json::parse(R"(["Portra","Tri-X"])"));
}

TEST(EngineRequests, SlashesAreEscapedAndReadBackUnchanged) {
  const ExportReq request{.photoId = QStringLiteral("p"), .path = QStringLiteral("/home/me/out.tif")};
  const EncodedJson text = JsonCodec::string(request);
  ASSERT_TRUE(text.ok());
  // The escape is visible only in the raw text, since parsing turns it back into a plain slash.
  // That is why this test does not use encoded().
  EXPECT_NE(text.text.find(R"("\/home\/me\/out.tif")"), std::string::npos);
  EXPECT_EQ(Json::parse(text.text)["path"], "/home/me/out.tif");
}

// JSON has no way to write infinity or NaN, so encoding has to fail and say where the value sits:
// a dotted path for nested members, with an index for list entries.
TEST(EngineRequests, NonFiniteNumberIsAnErrorNamingItsKey) {
  struct Case {
    const char *what;
    // Lambdas without captures convert to this plain function pointer, which lets one table hold
    // cases that build different request types.
    EncodedJson (*encode)();
    const char *key;
  };
  const Case cases[] = {
      {"recipe value",
       [] {
         return JsonCodec::string(
             RenderReq{.photoId = QStringLiteral("p"),
                       .recipe = {{QStringLiteral("exposure"), std::numeric_limits<double>::infinity()}}});
       },
       "\"recipe.exposure\""},
      {"mask coordinate",
       [] {
         EditDoc doc;
         doc.masks = {LocalMaskM{}};
         doc.masks[0].radial.cx = std::numeric_limits<double>::quiet_NaN();
         return JsonCodec::string(HistogramReq{.photoId = QStringLiteral("p"), .editState = doc.editState()});
       },
       "\"editState.masks[0].radial.cx\""},
      {"pan",
       [] {
         return JsonCodec::string(
             PresentReq{.photoId = QStringLiteral("p"), .panY = -std::numeric_limits<double>::infinity()});
       },
       "\"panY\""},
  };
  for (const Case &c : cases) {
    const EncodedJson text = c.encode();
    EXPECT_FALSE(text.ok()) << c.what;
    // A failed encode must not hand back the part written before the bad value.
    EXPECT_TRUE(text.text.empty()) << c.what;
    // The expected key includes its quotes, so the complete path has to match and not just the end
    // of a longer one.
    EXPECT_TRUE(text.error.contains(QString::fromLatin1(c.key))) << text.error.toStdString();
  }
}

TEST(Revision, CounterAndEncodingStayWithin32Bits) {
  RevisionCounter counter;
  EXPECT_EQ(counter.next(), 1u);
  // next() steps first and then returns, so a counter started at 0xFFFFFFFE gives 0xFFFFFFFF,
  // wraps to 0 and goes on with 1.
  RevisionCounter nearTheEnd(0xFFFF'FFFEull);
  EXPECT_EQ(nearTheEnd.next(), 0xFFFF'FFFFull);
  EXPECT_EQ(nearTheEnd.next(), 0u);
  EXPECT_EQ(nearTheEnd.next(), 1u);

  // This is 2^32 + 5. Only the low 32 bits are written, which leaves 5.
  const Json json = encoded(RenderReq{.photoId = QStringLiteral("p"), .revision = 0x1'0000'0005ull});
  EXPECT_EQ(json["revision"], 5);
}

}  // namespace
}  // namespace vornel::bridge
