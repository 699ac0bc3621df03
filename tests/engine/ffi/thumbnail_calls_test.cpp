/*
 * Calls the two exported functions that need no session, the thumbnail and the decoder path, and
 * compares their JSON answers. The fixture writes a synthetic DNG with a 400 x 300 preview; the
 * size tests decode the returned JPEG again, and the refusal tests check which fault is reported
 * first. The decoder path test depends on process-wide state and on its order of calls: bad paths,
 * then a good one, then a thumbnail, then a path that comes too late.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/image_decode.h"
#include "ffi/base64.h"
#include "support/synthetic_dng.h"
#include "support/test_paths.h"
#include "ffi_call_support.h"
#include "vornel_ffi.h"

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

using vornel::test::take;

// Puts extra directly behind the opening brace, so it must end in a comma: "maxEdge":100, gives
// {"maxEdge":100,"path":...}. Inserting text keeps odd numbers exactly as the case wrote them.
std::string request_for(const fs::path &path, const std::string &extra = "") {
  return Json{{"path", path.string()}}.dump().insert(1, extra);
}

std::string thumbnail(const std::string &request) { return take(vornel_thumbnail(request.c_str())); }
std::string set_path(const std::string &request) { return take(vornel_rawd_set_path(request.c_str())); }

class ThumbnailCall : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vornel::test::scratch_dir("thumbnail-call");
    vornel::test::SyntheticDngOptions options;
    options.preview_width = 400;
    options.preview_height = 300;
    // The upper-case suffix also shows that the RAW check ignores case.
    dng_ = folder_ / "photo.DNG";
    vornel::test::write_file(dng_.string(), vornel::test::make_synthetic_dng(options).bytes);
  }

  fs::path folder_;
  fs::path dng_;
};

// The longer edge is fitted: 400 x 300 at the default of 256 gives 300 x 256 / 400 = 192, and at
// 100 gives 75. Zero means no scaling. Fractions, negatives and strings fall back to 256 instead
// of failing. The last value is 2^32 + 1, which would wrap to 1 in 32 bits.
TEST_F(ThumbnailCall, AnswersAJpegDataUrlOfTheFittedSize) {
  const struct {
    const char *max_edge;  // the member as written, or empty for none
    std::uint32_t width, height;
  } cases[] = {
      {"", 256, 192},
      {R"("maxEdge":100,)", 100, 75},
      {R"("maxEdge":0,)", 400, 300},
      {R"("maxEdge":2.5,)", 256, 192},
      {R"("maxEdge":-4,)", 256, 192},
      {R"("maxEdge":"64",)", 256, 192},
      {R"("maxEdge":4294967297,)", 400, 300},  // saturates: no scaling, rather than a 1-pixel image
  };
  for (const auto &c : cases) {
    const std::string answer = thumbnail(request_for(dng_, c.max_edge));
    ASSERT_TRUE(answer.starts_with(R"({"ok":{"dataUrl":"data:image/jpeg;base64,)")) << answer.substr(0, 200);
    const Json ok = Json::parse(answer)["ok"];
    EXPECT_EQ(ok["width"], c.width) << c.max_edge;
    EXPECT_EQ(ok["height"], c.height) << c.max_edge;
    const std::string url = ok["dataUrl"];
    const auto jpeg = vornel::ffi::base64_decode_lines(url.substr(url.find(',') + 1));
    ASSERT_TRUE(jpeg.has_value());
    // Decodes the image itself, because the width and height in the answer could be right while
    // the JPEG has another size.
    const auto decoded = vornel::decode_jpeg(*jpeg);
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
  }
}

TEST_F(ThumbnailCall, RefusalsInTheirOrder) {
  const fs::path jpg = folder_ / "picture.jpg";
  // A real DNG under a .jpg name: the refusal goes by the suffix, not by the content.
  fs::copy_file(dng_, jpg);
  // Sparse, so the test costs no disk space.
  const fs::path huge = folder_ / "huge.dng";
  vornel::test::write_file(huge.string(), {0});
  // One byte more than 2 GiB.
  fs::resize_file(huge, (std::uintmax_t{2} << 30) + 1);
  // A pipe nobody writes to: opening it for reading would wait for ever.
  const fs::path fifo = folder_ / "x.dng";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A missing .jpg and a folder both report a read error, so the file is looked at before its
  // suffix. The pipe and the huge file end in .dng, which leaves only the check under test to
  // refuse them.
  const struct {
    std::string request;
    const char *answer;
  } cases[] = {
      {"{}", R"({"err":"missing 'path'"})"},
      {R"({"path":7})", R"({"err":"missing 'path'"})"},
      {R"(["photo.dng"])", R"({"err":"missing 'path'"})"},
      {"{\"path\":\"\xff\"}", R"({"err":"invalid utf-8"})"},
      {"{\"path\":", R"({"err":"EOF while parsing a value at line 1 column 8"})"},
      {request_for(folder_ / "missing.jpg"), R"x({"err":"read error: No such file or directory (os error 2)"})x"},
      {request_for(folder_), R"({"err":"read error: not a regular file"})"},
      {request_for(fifo), R"({"err":"read error: not a regular file"})"},
      {R"({"path":"a.dng\u0000.dng"})", R"({"err":"invalid path: it holds a NUL character"})"},
      {request_for(jpg), R"({"err":"vornel_thumbnail: only RAW files supported; use ImageIO for JPEG/PNG"})"},
      {request_for(huge), R"({"err":"read error: file too large"})"},
  };
  for (const auto &c : cases) EXPECT_EQ(thumbnail(c.request), c.answer) << c.request;
  EXPECT_EQ(take(vornel_thumbnail(nullptr)), R"({"err":"null pointer"})");
}

// The decoder path is process-wide and fixed once decoding starts. CTest runs
// each test in its own process, where no decoder runs yet; run together with
// tests that decoded before, only the refusal can be seen.
TEST_F(ThumbnailCall, DecoderPathIsCheckedAndFixedOnceDecodingStarts) {
  const std::string program = (vornel::test::bin_dir() / "vornel-rawd").string();
  const std::string fixed =
      R"({"err":"the RAW decoder could not be started: RAW decoder path cannot change after decoding has started"})";
  EXPECT_EQ(take(vornel_rawd_set_path(nullptr)), R"({"err":"null pointer"})");
  EXPECT_EQ(set_path("{}"), R"({"err":"missing 'path' field"})");
  EXPECT_EQ(set_path(R"({"path":""})"), R"({"err":"missing 'path' field"})");
  EXPECT_EQ(set_path(R"({"path":false})"), R"({"err":"missing 'path' field"})");
  EXPECT_EQ(
      set_path(R"({"path":"/nonexistent/vornel-rawd"})"),
      R"({"err":"the RAW decoder could not be started: RAW decoder path /nonexistent/vornel-rawd is not a file"})");
  const std::string first = set_path(request_for(program));
  // Either answer is right, depending on whether an earlier test in this process has already
  // started decoding.
  if (first != fixed) {
    EXPECT_EQ(first, R"({"ok":{"configured":true}})");
  }
  // This call starts decoding, after which even the same valid path is refused.
  ASSERT_TRUE(thumbnail(request_for(dng_)).starts_with(R"({"ok":)"));
  EXPECT_EQ(set_path(request_for(program)), fixed);
}

}  // namespace
