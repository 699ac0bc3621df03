/*
 * Tests the renderer's state around the grade: when a pass is recorded, what installing or
 * removing a source does to the matrix, base curve and uniforms, and what may be kept from one
 * source to the next. Uniforms are checked by copying the raw buffer and indexing it as floats.
 * Kept storage is checked by comparing a reused renderer with a new one given the same source and
 * parameters, where the results must be equal to the last bit.
 */
#include "core/grade_renderer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "grade_harness.h"

namespace vornel::grade {
namespace {

using testing::GradeHarness;
using testing::neutral_params;

// Encodes and submits; answers what was recorded.
std::vector<std::string> recorded_by_encode(GradeHarness &h) {
  gpu::CommandEncoder encoder("test");
  h.grade.encode(encoder);
  // Copied before `finish`, which consumes the encoder.
  std::vector<std::string> labels = encoder.pass_labels();
  h.queue.submit(std::move(encoder).finish());
  return labels;
}

TEST(GradeRenderer, ChangedMarkDecidesWhetherEncodeRecords) {
  GradeHarness h;
  EXPECT_TRUE(recorded_by_encode(h).empty());  // no source
  h.install_linear(2, 2, std::vector<float>(16, 0.5f));
  EXPECT_EQ(recorded_by_encode(h), std::vector<std::string>{"vornel-grade-pass"});
  EXPECT_TRUE(recorded_by_encode(h).empty());  // nothing changed since
  h.grade.write_uniforms(h.queue, neutral_params());
  EXPECT_EQ(recorded_by_encode(h), std::vector<std::string>{"vornel-grade-pass"});

  // Grading into another target ignores the mark and leaves it alone.
  gpu::TextureRef local =
      h.device.create_texture({"vornel-mask-local", 2, 2, 1, gpu::TextureFormat::Rgba16Float, gpu::RenderAttachment});
  gpu::CommandEncoder encoder("masks");
  h.grade.encode_to(encoder, local);
  EXPECT_EQ(encoder.pass_labels(), std::vector<std::string>{"vornel-grade-pass-to"});
  EXPECT_FALSE(h.grade.changed());
  // The pass has to run before the comparison, which reads the bytes of both textures directly.
  h.queue.submit(std::move(encoder).finish());
  EXPECT_EQ(std::memcmp(local->bytes().data(), h.grade.target()->bytes().data(), local->bytes().size()), 0);
}

TEST(GradeRenderer, ZeroSizeSourceRemovesTheInstalledOne) {
  GradeHarness h;
  h.install_linear(2, 1, std::vector<float>(8, 0.5f));
  // Shows that a source was there, so the empty answers below come from the zero-size install.
  ASSERT_TRUE(h.grade.source());
  EXPECT_FALSE(h.grade.set_linear_image(h.device, h.queue, 0, 4, {}));
  EXPECT_FALSE(h.grade.source());
  EXPECT_FALSE(h.grade.target());
  EXPECT_FALSE(h.grade.read_graded(h.device, h.queue));
  EXPECT_FALSE(h.grade.set_scene_image(h.device, h.queue, raw::SceneImage{3, 0, {}}));
}

TEST(GradeRenderer, ZeroSizeInstallKeepsMatrixAndBaseCurve) {
  GradeHarness h;
  const WbMatrix m{2, 0, 0, 0, 1, 0, 0, 0, 1};
  h.grade.set_scene_wb(m);
  h.install_scene(1, 1, {0.1f, 0.1f, 0.1f});
  // A successful linear install clears both the matrix and the base curve. This one has a zero
  // height and fails, so both must survive it.
  EXPECT_FALSE(h.grade.set_linear_image(h.device, h.queue, 5, 0, {}));
  EXPECT_EQ(h.grade.scene_wb(), m);
  EXPECT_TRUE(h.grade.base_curve());
}

TEST(GradeRenderer, SourcesAreLabelledByKindAndSized) {
  GradeHarness h;
  EXPECT_EQ(h.grade.set_scene_image(h.device, h.queue, raw::SceneImage{3, 2, gpu::ImageVector<float>(18, 0.2f)})->width,
            3u);
  EXPECT_EQ(h.grade.source()->label(), "vornel-grade-source-scene");
  EXPECT_EQ(h.device.find_texture("vornel-grade-target"), h.grade.target());
  EXPECT_TRUE(h.grade.base_curve());
  h.install_linear(1, 1, {0, 0, 0, 1});
  EXPECT_EQ(h.grade.source()->label(), "vornel-grade-source");
  EXPECT_FALSE(h.grade.base_curve());
}

TEST(GradeRenderer, DecodedImagesAreGradedFromLinearLight) {
  GradeHarness h;
  LoadedImage image;
  image.width = 2;
  image.height = 1;
  // The second pixel has zero alpha but non-zero colour, so scaling colour by alpha anywhere on
  // the way would show.
  image.rgba = {128, 64, 255, 255, 0, 10, 200, 0};
  EXPECT_EQ(h.grade.set_image(h.device, h.queue, image)->width, 2u);
  // A neutral grade decodes the sRGB bytes and encodes them again.
  const std::vector<float> rgba = h.graded_rgba(neutral_params());
  for (std::size_t i = 0; i < rgba.size(); ++i) EXPECT_NEAR(rgba[i], image.rgba[i] / 255.0f, 2e-3) << i;
  EXPECT_FALSE(h.grade.set_image(h.device, h.queue, LoadedImage{}));
}

TEST(GradeRenderer, ReadBackRespectsTheDeviceLimit) {
  // The limit of 1024 bytes holds one 512-byte row but not the four rows together, so it is the
  // size of the whole read that must be refused.
  gpu::Device small_device(1024);
  gpu::Queue queue;
  GradeRenderer grade(small_device);
  grade.set_linear_image(small_device, queue, 64, 4, testing::rgba16f_bytes(std::vector<float>(64 * 4 * 4, 0.5f)));
  EXPECT_FALSE(grade.read_graded(small_device, queue));  // 512-byte rows, 2048 bytes
}

TEST(GradeRenderer, UniformBlockLayout) {
  GradeHarness h;
  h.grade.set_scene_wb(WbMatrix{1, 2, 3, 4, 5, 6, 7, 8, 9});
  h.install_scene(4, 2, std::vector<float>(24, 0.1f));
  // The values set below differ from one another, so a field that landed in a neighbour's slot
  // would be noticed. The three mixer arrays of eight fill floats 0 to 23, which puts the last
  // luminance entry at 23.
  RenderParams p = neutral_params();
  p.hsl_hue[0] = 11;
  p.hsl_lum[7] = 12;
  p.exposure = 13;
  p.halation = 14;
  h.grade.write_uniforms(h.queue, p);

  float block[100];
  std::memcpy(block, h.grade.uniform_buffer()->data(), sizeof block);
  EXPECT_EQ(block[0], 11);
  EXPECT_EQ(block[23], 12);
  // The nine matrix values are stored as three rows padded to four floats, so the matrix takes
  // floats 24 to 35 and not 24 to 32.
  const float rows[12] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(block[24 + i], rows[i]);
  EXPECT_EQ(block[36], 0.25f);  // texel_x
  EXPECT_EQ(block[37], 0.5f);   // texel_y
  EXPECT_EQ(block[38], 13);     // exposure
  EXPECT_EQ(block[91], 14);     // halation
  EXPECT_EQ(block[92], 1);      // base curve
  EXPECT_EQ(block[93], 1);      // matrix on
  EXPECT_EQ(block[94], 1.9f);
  EXPECT_EQ(block[95], 0.85f);
  for (int i = 96; i < 100; ++i) EXPECT_EQ(block[i], 0);
}

TEST(GradeRenderer, MatrixSurvivesASceneAndIsClearedByAnImage) {
  GradeHarness h;
  const WbMatrix m{1.5f, 0, 0, 0, 1, 0, 0, 0, 0.5f};
  h.grade.set_scene_wb(m);
  h.install_scene(1, 1, {0.1f, 0.1f, 0.1f});
  EXPECT_EQ(h.grade.scene_wb(), m);
  h.install_linear(1, 1, {0, 0, 0, 1});
  EXPECT_FALSE(h.grade.scene_wb());
  h.grade.write_uniforms(h.queue, neutral_params());
  float block[100];
  std::memcpy(block, h.grade.uniform_buffer()->data(), sizeof block);
  // With rows of four floats the diagonal sits five apart: 24, 29 and 34.
  EXPECT_EQ(block[24], 1);  // identity rows
  EXPECT_EQ(block[29], 1);
  EXPECT_EQ(block[34], 1);
  EXPECT_EQ(block[93], 0);
}

TEST(GradeRenderer, SourceInstallRewritesUniformsForTheNewTexelSize) {
  GradeHarness h;
  h.grade.write_uniforms(h.queue, neutral_params());
  float texel[2];
  // Byte 144 is float 36, the horizontal texel size, with the vertical one right after it.
  std::memcpy(texel, h.grade.uniform_buffer()->data() + 144, sizeof texel);
  EXPECT_EQ(texel[0], 0);  // no source yet
  // No `write_uniforms` follows, so the new texel size, 1/8 by 1/2, must be written by the install
  // itself.
  h.install_linear(8, 2, std::vector<float>(64, 0.5f));
  std::memcpy(texel, h.grade.uniform_buffer()->data() + 144, sizeof texel);
  EXPECT_EQ(texel[0], 0.125f);
  EXPECT_EQ(texel[1], 0.5f);
}

// The halation's glow is kept between grades of one source: a new source or
// a new matrix must be graded with a glow of its own.
TEST(GradeRenderer, KeptGlowFollowsTheSourceAndTheMatrix) {
  constexpr std::uint32_t kWidth = 9, kHeight = 7;
  // A dark field with one bright column; moving the column moves the glow, so a glow kept from the
  // previous source gives different pixels.
  const auto scene = [&](std::uint32_t bright_x) {
    std::vector<float> rgb(std::size_t{kWidth} * kHeight * 3, 0.1f);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (int c = 0; c < 3; ++c) rgb[(y * kWidth + bright_x) * 3 + c] = 2.5f;
    }
    return rgb;
  };
  RenderParams params = neutral_params();
  params.halation = 1;
  const WbMatrix warm{1.4f, 0, 0, 0, 1, 0, 0, 0, 0.6f};
  // Scales the bright column from 2.5 to 0.75. Under `warm` it is above 1 in all three channels,
  // so a glow left over from that matrix would be too strong here.
  const WbMatrix dim{0.3f, 0, 0, 0, 0.3f, 0, 0, 0, 0.3f};
  const auto fresh = [&](const WbMatrix &matrix, std::uint32_t bright_x) {
    GradeHarness f;
    f.grade.set_scene_wb(matrix);
    f.install_scene(kWidth, kHeight, scene(bright_x));
    return f.graded(params);
  };

  // Each step changes one thing while the renderer still holds the glow of the step before: first
  // the source alone, then the matrix alone.
  GradeHarness h;
  h.grade.set_scene_wb(warm);
  h.install_scene(kWidth, kHeight, scene(2));
  EXPECT_EQ(h.graded(params), fresh(warm, 2));
  h.install_scene(kWidth, kHeight, scene(6));
  EXPECT_EQ(h.graded(params), fresh(warm, 6));
  h.grade.set_scene_wb(dim);
  EXPECT_EQ(h.graded(params), fresh(dim, 6));
}

// A slot's glow and the workers' source rows keep their storage from one
// source to the next without clearing it: every source, larger or smaller than the one before,
// must grade exactly as in a renderer that never held another.
TEST(GradeRenderer, SourcesOfChangingSizeGradeAsInAFreshRenderer) {
  struct Size {
    std::uint32_t width, height;
  };
  // Steps through the values 0 to 100 in scattered order, giving 0 to 2.5, so neighbouring samples
  // differ and a stale row would not match by chance.
  const auto scene = [](Size size) {
    std::vector<float> rgb(std::size_t{size.width} * size.height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<float>((i * 37) % 101) / 40.0f;
    return rgb;
  };
  RenderParams params = neutral_params();
  // Halation uses the kept glow, while sharpness and clarity read neighbouring rows, so leftovers
  // in either storage reach the output.
  params.halation = 1;
  params.sharpness = 0.8f;
  params.clarity = 0.5f;
  GradeHarness kept;
  // The order matters: the source shrinks, then grows past the first size, then repeats a size, so
  // storage is reused with too much, too little and exactly enough room.
  for (const Size size : {Size{33, 21}, Size{8, 5}, Size{40, 30}, Size{40, 30}}) {
    kept.install_scene(size.width, size.height, scene(size));
    GradeHarness fresh;
    fresh.install_scene(size.width, size.height, scene(size));
    EXPECT_EQ(kept.graded(params), fresh.graded(params)) << size.width << "x" << size.height;
  }
}

}  // namespace
}  // namespace vornel::grade
