/*
 * Opens photos through the C calls and through Engine directly, from a path, from encoded bytes
 * and from decoded pixels. The C calls take a JSON request and answer JSON text, which is mostly
 * compared whole, so key order and null fields count too. A successful open stores the photo in
 * the engine under an id such as ffi-1; the failure tests look at next_photo_number to see that no
 * id was used. Path and buffer checks come before the session check, which lets several tests pass
 * a null session.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ffi/engine.h"
#include "core/path_text.h"
#include "ffi/session.h"
#include "ffi_call_support.h"
#include "support/image_fixtures.h"
#include "support/test_paths.h"

namespace vornel::ffi {
namespace {

using test::take;

// The stream is a temporary that closes at the end of its statement, so the bytes are on disk when
// the path is returned.
std::filesystem::path write_file(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Three samples per pixel, all at 128.
std::vector<std::uint8_t> grey_jpeg(std::uint32_t width, std::uint32_t height) {
  return test::make_jpeg(
      {.width = width, .height = height, .samples = test::Bytes(std::size_t{width} * height * 3, 128)});
}

// The path goes into the JSON without escaping, so it must not hold quotes, backslashes or control
// characters.
std::string open_path(VornelSession *session, const std::string &path) {
  const std::string request = R"({"path":")" + path + "\"}";
  return take(vornel_session_open(session, request.c_str()));
}

TEST(PhotoOpen, AnswersTheOrdinaryImageExactly) {
  const auto dir = test::scratch_dir("photo_open_exact");
  const auto path = write_file(dir / "a.jpg", grey_jpeg(40, 30));
  auto session = test::make_session();
  EXPECT_EQ(
      open_path(session.get(), path.string()),
      R"({"ok":{"id":"ffi-1","name":"a.jpg","path":")" + path.string() +
          R"(","width":40,"height":30,"isRaw":false,"captureDate":null,"rawWhiteBalance":null,"lensCorrection":null}})");
  // The id in the answer is also the key under which the engine keeps the photo.
  EXPECT_EQ(session->engine.photos.count("ffi-1"), 1u);
}

TEST(PhotoOpen, AJpegCarriesItsCaptureDate) {
  // A TIFF block holding one ExifIFD pointer to a DateTimeOriginal entry.
  test::Bytes exif = {'I', 'I', 42, 0, 8, 0, 0,    0,    1, 0, 0x69, 0x87, 4, 0, 1,  0, 0, 0, 26, 0, 0, 0,
                      0,   0,   0,  0, 1, 0, 0x03, 0x90, 2, 0, 20,   0,    0, 0, 44, 0, 0, 0, 0,  0, 0, 0};
  for (char c : std::string("2024:03:07 10:11:12")) exif.push_back(static_cast<std::uint8_t>(c));
  // EXIF counts the closing NUL as part of a text value, so the 19 characters take 20 bytes.
  exif.push_back(0);
  const auto bytes = test::make_jpeg({.width = 8, .height = 8, .samples = test::Bytes(8 * 8 * 3, 90), .exif = exif});
  Engine engine;
  auto photo = engine.open_bytes("/p/dated.jpg", bytes);
  ASSERT_TRUE(photo) << photo.error().message;
  // The time is dropped, and month and day lose their leading zeros: 03 and 07 become 3 and 7.
  EXPECT_EQ(photo->capture_date, "2024 3 7");
}

TEST(PhotoOpen, FailuresAnswerTheirMessageAndUseNoId) {
  auto session = test::make_session();
  const auto dir = test::scratch_dir("photo_open_failures");
  const auto junk = write_file(dir / "junk.png", {1, 2, 3, 4});
  EXPECT_EQ(take(vornel_session_open(session.get(), R"({"path":7})")), R"({"err":"missing 'path' field"})");
  // The missing path is reported although the session is null too; only the next request, with a
  // usable path, gets as far as the session.
  EXPECT_EQ(take(vornel_session_open(nullptr, R"({})")), R"({"err":"missing 'path' field"})");
  EXPECT_EQ(take(vornel_session_open(nullptr, R"({"path":"/x"})")), R"({"err":"null session"})");
  EXPECT_EQ(open_path(session.get(), (dir / "missing.jpg").string()),
            R"x({"err":"read error: No such file or directory (os error 2)"})x");
  EXPECT_EQ(open_path(session.get(), dir.string()), R"x({"err":"read error: not a regular file"})x");
  // Only the prefix is compared, as the rest of the message is the decoder's own wording.
  EXPECT_EQ(open_path(session.get(), junk.string()).rfind(R"({"err":"image decode: )", 0), 0u);
  // Still 1 after all the failures, so the next photo to open would be ffi-1.
  EXPECT_EQ(session->engine.next_photo_number, 1u);
}

TEST(PhotoOpen, OnlyRegularFilesAreOpenedAndThePathIsReadWhole) {
  auto session = test::make_session();
  const auto dir = test::scratch_dir("photo_open_irregular");
  const auto fifo = dir / "x.jpg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "y.png");
  // The link's own name looks like an image, so the check has to judge what the link leads to.
  std::filesystem::create_symlink("x.jpg", dir / "link.jpg");
  // None of these may block or read: a pipe without a writer, an endless
  // device, a folder, and a link to the pipe.
  for (const auto &path :
       {fifo.string(), std::string("/dev/zero"), (dir / "y.png").string(), (dir / "link.jpg").string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(open_path(session.get(), path), R"({"err":"read error: not a regular file"})");
  }
  // A NUL would cut the path short: "a.jpg" would be read and taken for RAW.
  write_file(dir / "a.jpg", {1, 2, 3});
  const std::string cut = R"({"path":")" + (dir / "a.jpg").string() + R"(\u0000.dng"})";
  EXPECT_EQ(take(vornel_session_open(session.get(), cut.c_str())),
            R"({"err":"invalid path: it holds a NUL character"})");
  EXPECT_EQ(session->engine.next_photo_number, 1u);
}

TEST(PhotoOpen, RefusesFilesAboveTwoGibibytesBeforeReading) {
  const auto dir = test::scratch_dir("photo_open_large");
  const auto path = dir / "huge.jpg";
  { std::ofstream(path, std::ios::binary).put('x'); }
  // Sparse: no disk space is used and nothing may be read.
  std::filesystem::resize_file(path, (std::uint64_t{2} << 30) + 1);
  // The file now claims 2147483649 bytes, one more than 2 GiB.
  auto session = test::make_session();
  EXPECT_EQ(open_path(session.get(), path.string()), R"({"err":"read error: file too large"})");
}

TEST(PhotoOpen, DecodedPixelsAreCheckedBeforeTheSession) {
  const std::vector<std::uint8_t> pixels(2 * 3 * 4, 200);
  struct Case {
    const char *request;
    std::size_t length;
    const char *answer;
  };
  // The session is null in every row, so its error shows only when path, width, height and length
  // have all passed, as in the last one. 4294967298 is 2^32 + 2: cut to 32 bits it would become 2
  // and be accepted. 2.0 is refused because a side must be written as an integer. The right length
  // is 2 * 3 * 4 = 24, so 23 is one short.
  const Case cases[] = {
      {R"({"width":2,"height":3})", 24, R"({"err":"missing 'path' field"})"},
      {R"({"path":"p","width":0,"height":3})", 24, R"({"err":"missing or invalid 'width'"})"},
      {R"({"path":"p","width":-2,"height":3})", 24, R"({"err":"missing or invalid 'width'"})"},
      {R"({"path":"p","width":2.0,"height":3})", 24, R"({"err":"missing or invalid 'width'"})"},
      {R"({"path":"p","width":4294967298,"height":3})", 24, R"({"err":"missing or invalid 'width'"})"},
      {R"({"path":"p","width":2,"height":"3"})", 24, R"({"err":"missing or invalid 'height'"})"},
      {R"({"path":"p","width":2,"height":3})", 23, R"x({"err":"rgba buffer length 23 != width*height*4 (24)"})x"},
      // Both sides at the 32-bit limit: the product needs more than 64 bits.
      {R"({"path":"p","width":4294967295,"height":4294967295})", 24,
       R"x({"err":"rgba buffer length 24 != width*height*4 (73786976260478468100)"})x"},
      {R"({"path":"p","width":2,"height":3})", 24, R"({"err":"null session"})"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(take(vornel_session_open_decoded(nullptr, c.request, pixels.data(), c.length)), c.answer) << c.request;
  // A null buffer is answered with the length message even though the two numbers agree.
  EXPECT_EQ(take(vornel_session_open_decoded(nullptr, R"({"path":"p","width":2,"height":3})", nullptr, 24)),
            R"x({"err":"rgba buffer length 24 != width*height*4 (24)"})x");

  auto session = test::make_session();
  EXPECT_EQ(take(vornel_session_open_decoded(session.get(), R"({"path":"/h/b.heic","width":2,"height":3})",
                                             pixels.data(), pixels.size())),
            R"({"ok":{"id":"ffi-1","name":"b.heic","path":"/h/b.heic","width":2,"height":3,"isRaw":false,)"
            R"("captureDate":null,"rawWhiteBalance":null,"lensCorrection":null}})");
  // std::get throws if the photo is held as another kind of source. The reference points into the
  // session, so it is good only while the photo stays open.
  const auto &image = std::get<LoadedImage>(session->engine.photos.at("ffi-1").source);
  EXPECT_EQ(std::vector<std::uint8_t>(image.rgba.begin(), image.rgba.end()), pixels);
  // The request names no colour profile, and the pixels are stored as sRGB.
  EXPECT_EQ(image.profile, color::ColorProfile::srgb());
}

TEST(PhotoOpen, RawBytesNeedAPathAndBytes) {
  const auto jpeg = grey_jpeg(4, 4);
  auto session = test::make_session();
  // An empty path counts as a missing one.
  EXPECT_EQ(take(vornel_session_open_raw_bytes(session.get(), R"({"path":""})", jpeg.data(), jpeg.size())),
            R"({"err":"missing 'path' field"})");
  // A zero length and a null pointer are each enough to make the buffer empty, and both are found
  // before the null session.
  EXPECT_EQ(take(vornel_session_open_raw_bytes(nullptr, R"({"path":"x.jpg"})", jpeg.data(), 0)),
            R"({"err":"empty RAW byte buffer"})");
  EXPECT_EQ(take(vornel_session_open_raw_bytes(nullptr, R"({"path":"x.jpg"})", nullptr, 5)),
            R"({"err":"empty RAW byte buffer"})");
  // The path names the photo only; nothing is read from it.
  EXPECT_EQ(
      take(vornel_session_open_raw_bytes(session.get(), R"({"path":"/nowhere/x.jpg"})", jpeg.data(), jpeg.size())),
      R"({"ok":{"id":"ffi-1","name":"x.jpg","path":"/nowhere/x.jpg","width":4,"height":4,"isRaw":false,)"
      R"("captureDate":null,"rawWhiteBalance":null,"lensCorrection":null}})");
}

TEST(PhotoOpen, LargeImagesKeepA1600PixelPreview) {
  struct Case {
    std::uint32_t width, height;
    bool has_preview;
    std::uint32_t preview_width, preview_height;
  };
  // The longer side is brought down to 1600 and the other follows: 4000 by 3000 scales by 0.4 to
  // 1600 by 1200. Exactly 1600 needs no preview, while 1601 does. There the short side becomes 10
  // * 1600 / 1601, about 9.99, and is expected as 10.
  const Case cases[] = {{4000, 3000, true, 1600, 1200}, {1600, 900, false, 0, 0}, {1601, 10, true, 1600, 10}};
  for (const auto &c : cases) {
    Engine engine;
    LoadedImage image{ImageBytes(std::size_t{c.width} * c.height * 4, 77), color::ColorProfile::display_p3(), c.width,
                      c.height};
    const FfiPhoto photo = engine.open_decoded("/p/a.jpg", std::move(image));
    // The answer gives the full width, not that of the preview.
    EXPECT_EQ(photo.width, c.width);
    const auto &preview = engine.photos.at(photo.id).preview;
    // This must stop the test on a mismatch, because the lines below read the preview whenever
    // there is one.
    ASSERT_EQ(preview.has_value(), c.has_preview) << c.width;
    if (!preview) continue;
    const auto &reduced = std::get<LoadedImage>(*preview);
    EXPECT_EQ(reduced.width, c.preview_width);
    EXPECT_EQ(reduced.height, c.preview_height);
    // The preview keeps the profile of the image it was made from; falling back to sRGB would
    // shift its colours.
    EXPECT_EQ(reduced.profile, color::ColorProfile::display_p3());
    EXPECT_EQ(reduced.rgba[reduced.rgba.size() / 2], 77);  // a flat image stays flat
  }
}

// A trailing slash is ignored, while the root, an empty path and a final .. have no name. The
// extension is what follows the last dot of the file name, with its case kept; a leading dot
// starts a hidden name, and a dot in a folder does not count.
TEST(PhotoPath, NamesAndExtensions) {
  EXPECT_EQ(path_file_name("/p/a.jpg"), "a.jpg");
  EXPECT_EQ(path_file_name("/p/dir/"), "dir");
  EXPECT_EQ(path_file_name("/"), std::nullopt);
  EXPECT_EQ(path_file_name(""), std::nullopt);
  EXPECT_EQ(path_file_name("/p/.."), std::nullopt);
  EXPECT_EQ(path_extension("/p/a.jpeg.txt"), "txt");
  EXPECT_EQ(path_extension("/p/IMG.CR3"), "CR3");
  EXPECT_EQ(path_extension("/p/.hidden"), std::nullopt);
  EXPECT_EQ(path_extension("/p.d/noext"), std::nullopt);

  Engine engine;
  // With no file name to take, the photo is named by its whole path.
  EXPECT_EQ(engine.open_decoded("/", LoadedImage{{0, 0, 0, 255}, color::ColorProfile::srgb(), 1, 1}).name, "/");
}

}  // namespace
}  // namespace vornel::ffi
