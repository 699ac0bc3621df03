/*
 * Checks how textures are found, sized and cleared, and how a queue applies uploads and recorded
 * work. A device creates the textures and buffers and hands out references to them. The queue
 * changes their contents through its write calls and runs an encoder's passes once the finished
 * recording is submitted.
 */
#include "gpu/device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vornel::gpu {
namespace {

TextureDescriptor plane(const char *label, std::uint32_t width, std::uint32_t height,
                        TextureFormat format = TextureFormat::Rgba16Float) {
  return {label, width, height, 1, format, CopyDst | TextureBinding};
}

TEST(Device, FindsTheNewestLiveTextureOfALabel) {
  Device device;
  TextureRef first = device.create_texture(plane("vornel-mask-t0", 2, 2));
  TextureRef second = device.create_texture(plane("vornel-mask-t0", 4, 4));
  EXPECT_EQ(device.find_texture("vornel-mask-t0"), second);
  // Being findable by label does not keep a texture alive: with its last reference gone, the
  // search falls back to the older one.
  second.reset();
  EXPECT_EQ(device.find_texture("vornel-mask-t0"), first);
  first.reset();
  EXPECT_EQ(device.find_texture("vornel-mask-t0"), nullptr);
  EXPECT_EQ(device.find_texture("vornel-grade-target"), nullptr);
}

TEST(Texture, IsZeroFilledAndSizedByItsFormat) {
  Device device;
  struct Case {
    TextureFormat format;
    std::size_t row_bytes;
  };
  // Three texels take 3 * 8 = 24 bytes in Rgba16Float and 3 * 4 = 12 in the other two formats.
  for (const Case c :
       {Case{TextureFormat::Rgba16Float, 24}, Case{TextureFormat::R32Float, 12}, Case{TextureFormat::Rgba8Unorm, 12}}) {
    TextureRef t = device.create_texture(plane("t", 3, 2, c.format));
    EXPECT_EQ(t->row_bytes(), c.row_bytes);
    ASSERT_EQ(t->bytes().size(), c.row_bytes * 2);
    for (std::byte b : t->bytes()) ASSERT_EQ(b, std::byte{0});
  }
  TextureRef lut = device.create_texture({"vornel-display-lut", 17, 17, 17, TextureFormat::Rgba16Float, CopyDst});
  EXPECT_EQ(lut->bytes().size(), 17u * 17 * 17 * 8);
  // The difference counts 16-bit elements, not bytes: a slice holds 17 * 17 texels of 4 channels,
  // which is 1156.
  EXPECT_EQ(lut->row<std::uint16_t>(0, 1) - lut->row<std::uint16_t>(0, 0), 17 * 17 * 4);
}

TEST(Queue, WritesPaddedRowsAndLeavesUncoveredRowsAlone) {
  Device device;
  Queue queue;
  TextureRef t = device.create_texture(plane("t", 2, 3, TextureFormat::Rgba8Unorm));
  // Rows of 8 texel bytes padded to 12; the source covers two rows only.
  std::vector<std::byte> bytes(12 + 8);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::byte(i + 1);
  const std::uint64_t before = t->revision();
  queue.write_texture(*t, bytes, 12);
  EXPECT_NE(t->revision(), before);
  EXPECT_EQ(t->row<std::uint8_t>(0)[0], 1);
  EXPECT_EQ(t->row<std::uint8_t>(0)[7], 8);
  // Row 1 starts at source index 12, which holds 13; a 9 here would mean that padding was taken
  // for texels.
  EXPECT_EQ(t->row<std::uint8_t>(1)[0], 13);
  EXPECT_EQ(t->row<std::uint8_t>(2)[0], 0);
}

TEST(Queue, RunsPassesInRecordedOrderAndReadsUniformsAtSubmission) {
  Device device;
  Queue queue;
  BufferRef uniforms = device.create_buffer("u", 16);
  std::vector<float> seen;
  CommandEncoder encoder("e");
  // Passes capture by reference and run at submission, so what they use must live until then, and
  // they see the value written after recording.
  encoder.record("first", [&] { seen.push_back(uniforms->read<float>()); });
  encoder.record("second", [&] { seen.push_back(2 * uniforms->read<float>()); });
  EXPECT_EQ(encoder.pass_labels(), (std::vector<std::string>{"first", "second"}));
  const float value = 1.5f;
  queue.write_buffer(*uniforms, 0, std::as_bytes(std::span{&value, 1}));
  queue.submit(std::move(encoder).finish());
  EXPECT_EQ(seen, (std::vector<float>{1.5f, 3.0f}));
}

}  // namespace
}  // namespace vornel::gpu
