/*
 * Exports photos through the session call and reads the written files back to check format, size,
 * depth, embedded profile and pixels. The helpers open a flat 48 × 32 photo, build the request and
 * load the resulting file. One test compares each file with the bytes obtained by rendering the
 * same edit in full and encoding it separately. The failure tests check the message and also the
 * disk, because a refused export must leave nothing behind.
 */
#include <gtest/gtest.h>

#include <tiffio.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/color_profile.h"
#include "core/export_encode.h"
#include "core/image_decode.h"
#include "ffi/render_request.h"
#include "ffi/session.h"
#include "ffi_call_support.h"
#include "support/test_paths.h"

namespace vornel::ffi {
namespace {

namespace fs = std::filesystem;
using test::take;

// The path is recorded as the photo's source, and the pixels come from memory, so the file need
// not exist. The first photo opened in a session is "ffi-1", the id that export_request writes.
test::Session session_with_image(const std::string &path = "/p/a.jpg") {
  auto session = test::make_session();
  const std::vector<std::uint8_t> pixels(48 * 32 * 4, 150);
  const std::string request = R"({"path":")" + path + R"(","width":48,"height":32})";
  take(vornel_session_open_decoded(session.get(), request.c_str(), pixels.data(), pixels.size()));
  return session;
}

std::vector<std::uint8_t> contents(const fs::path &path) {
  const std::string bytes = test::read_file(path);
  return {bytes.begin(), bytes.end()};
}

// The extra text is appended after the path member, so it must be empty or begin with a comma. The
// path is inserted without JSON escaping and must hold no quotes or backslashes.
std::string export_request(const fs::path &path, const std::string &extra = "") {
  return R"({"photoId":"ffi-1","path":")" + path.string() + "\"" + extra + "}";
}

bool is_jpeg(const std::vector<std::uint8_t> &bytes) {
  // A JPEG starts with the bytes FF D8; the size test comes first so that an empty or very short
  // file is not indexed.
  return bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

TEST(ExportCall, TheWordOrExtensionPicksTheFormat) {
  const auto dir = test::scratch_dir("export_call_formats");
  auto session = session_with_image();
  struct Case {
    const char *file;
    const char *extra;
    bool jpeg;
  };
  // A format word outranks the extension, so c.png with "jpg" is written as a JPEG. Without a word
  // the extension decides, and a name with no extension gives a JPEG.
  const Case cases[] = {
      {"noext", "", true},
      {"c.png", R"(,"format":"jpg")", true},
      {"d.png", "", false},
      {"e.out", R"(,"format":"png16")", false},
  };
  for (const auto &c : cases) {
    const auto path = dir / c.file;
    const std::string answer = take(vornel_session_export(session.get(), export_request(path, c.extra).c_str()));
    const auto bytes = contents(path);
    // The byte count in the answer must equal the size of the file on disk.
    EXPECT_EQ(answer, R"({"ok":{"path":")" + path.string() + R"(","bytes":)" + std::to_string(bytes.size()) + "}}");
    EXPECT_EQ(is_jpeg(bytes), c.jpeg) << c.file << c.extra;
  }
}

TEST(ExportCall, AnUnknownFormatWordWritesNothing) {
  const auto dir = test::scratch_dir("export_call_unknown_format");
  auto session = session_with_image();
  // Format words are case-sensitive and limited to the listed ones. The .tif extension is valid by
  // itself, but it does not rescue a request whose word is unknown.
  for (const char *word : {"tiff16", "PNG16", "webp"}) {
    const auto path = dir / "out.tif";
    const std::string extra = std::string(R"(,"format":")") + word + "\"";
    EXPECT_EQ(take(vornel_session_export(session.get(), export_request(path, extra).c_str())),
              std::string(R"({"err":"unknown export format ')") + word +
                  R"x(' (expected jpg, jpeg, png, png16, tif or tiff)"})x");
    EXPECT_FALSE(fs::exists(path)) << word;
  }
}

TEST(ExportCall, ASixteenBitTiffDecodesWithItsSizeDepthAndProfile) {
  const auto dir = test::scratch_dir("export_call_tiff");
  auto session = session_with_image();
  const auto path = dir / "out.TIFF";
  // longEdge 24 halves the 48 × 32 photo to 24 × 16. The upper-case extension still selects TIFF,
  // and no format word is given.
  take(vornel_session_export(session.get(), export_request(path, R"(,"colorSpace":"adobeRgb","longEdge":24)").c_str()));
  TIFF *tiff = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tiff, nullptr);
  std::uint32_t width = 0, height = 0, icc_length = 0;
  std::uint16_t bits = 0;
  void *icc = nullptr;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &icc_length, &icc));
  // The profile bytes belong to the TIFF handle, so they are copied before TIFFClose releases
  // them.
  const std::vector<std::uint8_t> embedded(static_cast<std::uint8_t *>(icc),
                                           static_cast<std::uint8_t *>(icc) + icc_length);
  TIFFClose(tiff);
  EXPECT_EQ(width, 24u);
  EXPECT_EQ(height, 16u);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(embedded, color::ColorProfile::adobe_rgb().icc);
}

TEST(ExportCall, ColourSpaceWordsAreExact) {
  const auto dir = test::scratch_dir("export_call_spaces");
  auto session = session_with_image();
  struct Case {
    const char *word;
    color::ColorProfile profile;
  };
  // An unknown colour space word falls back to sRGB without an error, unlike an unknown format
  // word. "prophotoRgb" shows this beside the accepted "proPhoto".
  const Case cases[] = {{"proPhoto", color::ColorProfile::prophoto_rgb()},
                        {"prophotoRgb", color::ColorProfile::srgb()},
                        {"displayP3", color::ColorProfile::display_p3()},
                        {"srgb", color::ColorProfile::srgb()}};
  for (const auto &c : cases) {
    const auto path = dir / (std::string(c.word) + ".png");
    take(vornel_session_export(session.get(),
                               export_request(path, std::string(R"(,"colorSpace":")") + c.word + "\"").c_str()));
    auto decoded = decode_ldr_image(contents(path), "png");
    ASSERT_TRUE(decoded) << c.word;
    EXPECT_EQ(decoded->width, 48u);
    EXPECT_EQ(decoded->profile.icc, c.profile.icc) << c.word;
  }
}

// A full-size export is encoded straight from the graded plane; it must
// write the very file the read-back picture encodes to, in every format and
// colour space, over enough rows to be split among workers.
TEST(ExportCall, AFullSizeExportIsTheFileOfItsReadBackPicture) {
  const auto dir = test::scratch_dir("export_call_whole");
  auto session = test::make_session();
  constexpr std::uint32_t kWidth = 300, kHeight = 220;
  std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4, 255);
  // Red follows the column, wrapping after 255, green follows the row, and blue runs through a
  // cycle of 251. Neighbouring pixels and rows differ, so a shifted or repeated band would change
  // the file.
  for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) {
    pixels[i * 4] = static_cast<std::uint8_t>(i % kWidth);
    pixels[i * 4 + 1] = static_cast<std::uint8_t>(i / kWidth);
    pixels[i * 4 + 2] = static_cast<std::uint8_t>((i * 7) % 251);
  }
  take(vornel_session_open_decoded(session.get(), R"({"path":"/p/a.png","width":300,"height":220})", pixels.data(),
                                   pixels.size()));
  struct Case {
    const char *name;
    const char *color_space;
    EncodeOptions options;
  };
  // The word goes into the export request and the options into the separate encode, so both must
  // name the same profile and format. The request gives no JPEG quality, which ties the export's
  // default to the 92 used here.
  const Case cases[] = {
      {"a.tif", "srgb", {color::ColorProfile::srgb(), ExportFormat::tiff()}},
      {"b.tif", "adobeRgb", {color::ColorProfile::adobe_rgb(), ExportFormat::tiff()}},
      {"c.png", "displayP3", {color::ColorProfile::display_p3(), ExportFormat::png()}},
      {"d.jpg", "srgb", {color::ColorProfile::srgb(), ExportFormat::jpeg(92)}},
  };
  // The export grades its rows band by band as the encoder takes them; the
  // read-back grades the whole plane. Stages that read neighbouring rows,
  // the glow and the grain must come out the same either way.
  struct Edit {
    const char *name;
    Recipe recipe;
  };
  const Edit edits[] = {
      {"tonal", Recipe{{"exposure", 0.4f}, {"contrast", 0.3f}, {"saturation", 0.2f}}},
      {"neighbourhood", Recipe{{"sharpness", 0.8f},
                               {"clarity", 0.5f},
                               {"texture", 0.4f},
                               {"luminanceNR", 0.5f},
                               {"colorNR", 0.5f},
                               {"aberration", 0.6f},
                               {"halation", 0.7f},
                               {"grain", 0.6f},
                               {"vignette", -0.5f}}},
  };
  // Both edits write to the same file names, so each file is compared before the next edit
  // overwrites it.
  for (const Edit &edit : edits) {
    std::string recipe = R"(,"recipe":{)";
    // The map's entries become JSON members, with a comma before each except the first, recognised
    // by the opening brace still being last. std::to_string writes six decimals, enough for these
    // short values to parse back to the same floats that the separate render uses.
    for (const auto &[key, value] : edit.recipe)
      recipe += (recipe.back() == '{' ? "\"" : ",\"") + key + "\":" + std::to_string(value);
    recipe += "}";
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(edit.name) + " " + c.name);
      const std::string extra = recipe + R"(,"colorSpace":")" + c.color_space + '"';
      EXPECT_EQ(
          take(vornel_session_export(session.get(), export_request(dir / c.name, extra).c_str())).rfind(R"({"ok":)", 0),
          0u);
      // The job carries just the photo and the edit; colour space and format enter later, through
      // the encode options.
      FfiExportRequest job_request;
      job_request.photo_id = "ffi-1";
      job_request.recipe = edit.recipe;
      auto job = render_job_for(session->engine, job_request);
      ASSERT_TRUE(job);
      auto picture = session->engine.render_full(*job);
      ASSERT_TRUE(picture);
      ASSERT_EQ((*picture)->width, kWidth);
      // Files are compared byte for byte, which needs both the grading and the encoding to be
      // deterministic.
      auto expected = encode_with_options(**picture, c.options);
      ASSERT_TRUE(expected);
      EXPECT_EQ(contents(dir / c.name), *expected);
    }
  }
}

TEST(ExportCall, FailuresLeaveNoFile) {
  const auto dir = test::scratch_dir("export_call_failures");
  const auto source = dir / "photo.jpg";
  // The source holds plain text so that an overwrite would be obvious when it is read back.
  std::ofstream(source) << "original";
  auto session = session_with_image(source.string());
  EXPECT_EQ(take(vornel_session_export(session.get(), export_request(dir / "none" / "x.jpg").c_str())),
            R"x({"err":"No such file or directory (os error 2)"})x");
  EXPECT_EQ(take(vornel_session_export(session.get(), export_request(source).c_str())),
            R"({"err":"export target is the source file of an open photo"})");
  EXPECT_EQ(contents(source), (std::vector<std::uint8_t>{'o', 'r', 'i', 'g', 'i', 'n', 'a', 'l'}));
  EXPECT_EQ(take(vornel_session_export(session.get(), R"({"photoId":"ffi-7","path":"/tmp/x.jpg"})")),
            R"({"err":"photo not loaded"})");
  // One entry remains, the source photo. The missing folder was not created, and no partial or
  // temporary file stayed in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vornel::ffi
