#include "gpu/image_allocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "gpu/texture.h"

namespace vornel::gpu {
namespace {

// Sizes below, at and around the huge-page blocks: every element of a
// zeroed buffer reads zero and the whole of it can be written (the
// sanitizer build catches a block shorter than asked for).
TEST(ImageAllocator, ZeroedBuffersOfEverySizeAreWholeAndZero) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kHugePage - 1, kHugePage, kHugePage + 1, 3 * kHugePage + 12345}) {
    ImageVector<std::uint8_t> bytes = zeroed_in_parallel<std::uint8_t>(size);
    ASSERT_EQ(bytes.size(), size);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) << size;
    std::fill(bytes.begin(), bytes.end(), std::uint8_t{0xab});
    if (size > 0) {
      EXPECT_EQ(bytes.back(), 0xab);
    }
  }
}

// A zero-filled texture skips its clearing only where its memory comes
// straight from the system: on either side of that size, a texture made
// where another's pixels were just freed still reads zero, and all of it
// can be written.
TEST(ImageAllocator, ZeroedTexturesReadZeroWhereFreedPixelsWereBefore) {
  constexpr std::uint32_t kWidth = 1024;
  for (const std::uint32_t rows : {512u, 5000u}) {  // 4 MB and 40 MB of Rgba16Float
    const TextureDescriptor plane{"t", kWidth, rows, 1, TextureFormat::Rgba16Float, CopyDst};
    {
      Texture used(plane, Contents::Undefined);
      std::fill(used.bytes().begin(), used.bytes().end(), std::byte{0xab});
    }
    Texture fresh(plane, Contents::Zeroed);
    const std::span<std::byte> bytes = fresh.bytes();
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; })) << rows;
    std::fill(bytes.begin(), bytes.end(), std::byte{0xcd});
    EXPECT_EQ(bytes.back(), std::byte{0xcd});
  }
}

TEST(ImageAllocator, GrowingKeepsWhatWasThereAndValuesGivenAreKept) {
  ImageVector<float> values(3, 2.5f);
  values.resize(std::size_t{1} << 20);  // moves into a huge-page block
  EXPECT_EQ(values[0], 2.5f);
  EXPECT_EQ(values[2], 2.5f);
  values.assign(5, 1.0f);
  EXPECT_EQ(values, (ImageVector<float>{1, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace vornel::gpu
