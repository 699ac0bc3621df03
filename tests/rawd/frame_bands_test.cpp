// A developed frame made and sent band by band: the same bytes as the frame
// made whole, whichever way its rows are cut.

#include <gtest/gtest.h>

#include <libraw/libraw.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <thread>

#include "bayer_develop.h"
#include "libraw_develop.h"
#include "raw_file.h"
#include "raw_proto/framing.h"
#include "support/synthetic_dng.h"
#include "wire.h"

namespace vornel {
namespace {

// Taller than two bands, with detail everywhere so that a band's margins
// matter.
test::SyntheticDngOptions tall_options() {
  // The height follows frame_band_rows(), so the frame stays taller than two bands if that size
  // ever changes.
  test::SyntheticDngOptions options;
  options.width = 300;
  options.height = 2 * rawd::frame_band_rows() + 90;
  options.scene = [](std::uint32_t x, std::uint32_t y) {
    // The mask keeps detail within 0 to 1023, so the brightest sample is 1500 + 2 * 1023 = 3546
    // and nothing overflows 16 bits. At x = 10, y = 3 it is 70 ^ 39 = 97, which gives the samples
    // 897, 1694 and 1508.
    const auto detail = static_cast<std::uint16_t>(((x * 7) ^ (y * 13)) & 0x3ff);
    return std::array<std::uint16_t, 3>{static_cast<std::uint16_t>(800 + detail),
                                        static_cast<std::uint16_t>(1500 + 2 * detail),
                                        static_cast<std::uint16_t>(1200 + (detail ^ 0x155))};
  };
  return options;
}

// A failed develop is reported with EXPECT, since ASSERT can't be used in a function that returns
// a value. The caller then goes on with an empty FrameRows.
rawd::FrameRows developed(rawd::OpenedRaw &file) {
  auto frame = file.develop(std::nullopt);
  EXPECT_TRUE(frame.has_value()) << (frame.has_value() ? "" : frame.error());
  return frame.has_value() ? std::move(frame.value()) : rawd::FrameRows{};
}

TEST(FrameBands, RowsMadeInBandsOfAnyHeightAreTheWholeFrame) {
  const auto bytes = test::make_synthetic_dng(tall_options()).bytes;
  auto opened = rawd::OpenedRaw::open(ImageBytes(bytes.begin(), bytes.end()));
  ASSERT_TRUE(opened.has_value()) << opened.error();
  const rawd::FrameRows frame = developed(*opened.value());
  const rawd::DevelopedFrame whole = rawd::whole_frame(frame);
  // Six bytes a pixel: three samples of 16 bits. The width is widened first so that the product is
  // worked out in size_t.
  const std::size_t row_bytes = std::size_t{frame.width} * 6;
  // Single rows, a height that divides little evenly, both sides of 32, and the program's own band
  // height.
  for (std::uint32_t band : {1u, 7u, 31u, 32u, 33u, rawd::frame_band_rows()}) {
    ImageBytes rows(row_bytes * band);
    for (std::uint32_t begin = 0; begin < frame.height; begin += band) {
      // The last band is cut at the frame's end: 100 rows in bands of 33 would end with the band
      // from 99 to 100. The span handed to rows() is shortened to match, as the buffer is sized
      // for a full band.
      const std::uint32_t end = std::min(frame.height, begin + band);
      frame.rows(begin, end, std::span(rows).first((end - begin) * row_bytes));
      ASSERT_EQ(std::memcmp(rows.data(), whole.pixels.data() + begin * row_bytes, (end - begin) * row_bytes), 0)
          << "rows " << begin << " to " << end << " in bands of " << band;
    }
  }
}

TEST(FrameBands, TheReplySentInBandsCarriesTheWholeFrame) {
  const auto bytes = test::make_synthetic_dng(tall_options()).bytes;
  auto opened = rawd::OpenedRaw::open(ImageBytes(bytes.begin(), bytes.end()));
  ASSERT_TRUE(opened.has_value()) << opened.error();
  const rawd::FrameRows frame = developed(*opened.value());
  const rawd::DevelopedFrame whole = rawd::whole_frame(frame);
  const std::uint64_t len = whole.pixels.size();

  // A pipe holds only a limited amount, so writing a whole frame before reading any of it would
  // block for good. The sender therefore has a thread of its own while this one reads.
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  bool written = false;
  std::thread sender([&] {
    // The sender closes its end when it is done, so a reader still waiting for bytes meets the end
    // of the stream instead of hanging.
    written = rawd::write_frame(
        pipe[1], raw_proto::response::Developed{frame.width, frame.height, frame.gain, frame.wb_scale, len}, frame);
    ::close(pipe[1]);
  });
  raw_proto::FrameReader reader(pipe[0], std::chrono::seconds(30));
  auto reply = raw_proto::read_message(reader);
  // The payload follows its header on the same stream, so it is read only once the header has
  // arrived. Otherwise the header's error is carried on.
  auto payload = reply.has_value() ? raw_proto::read_payload(reader, len) : reply.error();
  // Join before the first ASSERT: a failing one returns at once, and destroying a thread that is
  // still joinable ends the program. The join also makes it sound to read written without a lock.
  sender.join();
  ::close(pipe[0]);
  ASSERT_TRUE(written);
  ASSERT_TRUE(reply.has_value()) << reply.error().message;
  const auto *header = std::get_if<raw_proto::response::Developed>(&reply.value());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->len, len);
  ASSERT_TRUE(payload.has_value()) << payload.error().message;
  EXPECT_TRUE(payload.value() == whole.pixels);
}

// LibRaw's own road copies its image out a band at a time and lets it go
// after the last band.
TEST(FrameBands, LibRawsRowsComeOutInBandsAndItsImageGoesAfterTheLast) {
  // LibRaw reads from this buffer in place, so it is declared before raw and outlives it.
  auto bytes = test::make_synthetic_dng(tall_options()).bytes;
  LibRaw raw(0);
  ASSERT_EQ(raw.open_buffer(bytes.data(), bytes.size()), LIBRAW_SUCCESS);
  ASSERT_EQ(raw.unpack(), LIBRAW_SUCCESS);
  auto frame = rawd::libraw_rows(raw, std::nullopt);
  ASSERT_TRUE(frame.has_value()) << frame.error();
  const std::size_t row_bytes = std::size_t{frame.value().width} * 6;
  ImageBytes banded(row_bytes * frame.value().height);
  const std::uint32_t band = 100;
  for (std::uint32_t begin = 0; begin < frame.value().height; begin += band) {
    const std::uint32_t end = std::min(frame.value().height, begin + band);
    // Checked before every band, the last one included: the image may not go while rows are still
    // to be copied.
    EXPECT_TRUE(raw.imgdata.image);
    frame.value().rows(begin, end, std::span(banded).subspan(begin * row_bytes, (end - begin) * row_bytes));
  }
  EXPECT_FALSE(raw.imgdata.image);
  // Developing again from the same LibRaw object shows that only the image was let go. The
  // unpacked raw data must still be there to make the same pixels.
  auto again = rawd::develop_with_libraw(raw, std::nullopt);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_TRUE(again.value().pixels == banded);
}

}  // namespace
}  // namespace vornel
