#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <random>
#include <vector>

#include "core/finish_kernel.h"
#include "gpu/device.h"
#include "gpu/half.h"

namespace vornel::finish {
namespace {

// 45 pixels leave a partial last block for every vector width.
constexpr std::uint32_t kRowWidth = 45;
constexpr std::uint32_t kRowCount = 7;
constexpr std::uint32_t kLutSize = 9;

struct Tables {
  std::vector<std::uint8_t> curve = std::vector<std::uint8_t>(256 * 4);
  std::vector<std::uint8_t> lut = std::vector<std::uint8_t>(std::size_t{kLutSize} * kLutSize * kLutSize * 4);
};

gpu::TextureRef texture(gpu::Device &device, const char *label) {
  return device.create_texture({label, kRowWidth, kRowCount, 1, gpu::TextureFormat::Rgba16Float, 0});
}

// Colours in and well beyond 0…1, and alphas of every kind, which must come
// out bit for bit. (No NaN or infinity: the oldest targets widen those
// halves to large numbers, as their emulation defines it.)
gpu::TextureRef random_input(gpu::Device &device, std::mt19937 &rng) {
  gpu::TextureRef input = texture(device, "finish-input");
  std::uniform_real_distribution<float> value(-0.2f, 1.3f);
  std::uniform_int_distribution<int> bits(0, 0xffff);
  for (std::uint32_t y = 0; y < kRowCount; ++y) {
    HalfBits *row = input->row<HalfBits>(y);
    for (std::uint32_t x = 0; x < kRowWidth; ++x) {
      for (int ch = 0; ch < 3; ++ch) row[x * 4 + ch] = float_to_half(value(rng));
      row[x * 4 + 3] = static_cast<HalfBits>(bits(rng));
    }
  }
  HalfBits *first = input->row<HalfBits>(0);
  first[1] = float_to_half(40000.0f);
  first[6] = float_to_half(-40000.0f);
  return input;
}

Tables random_tables(std::mt19937 &rng) {
  Tables tables;
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::uint8_t &b : tables.curve) b = static_cast<std::uint8_t>(byte(rng));
  for (std::uint8_t &b : tables.lut) b = static_cast<std::uint8_t>(byte(rng));
  return tables;
}

FinishSetup heals_curve_and_lut() {
  FinishSetup s;
  s.width = kRowWidth;
  s.height = kRowCount;
  // A hard-edged spot and a feathered one, the second reaching the row ends.
  s.spots[0] = {10.5f, 3.5f, 30.5f, 3.5f, 3, 3, true, 0, 6};
  s.spots[1] = {41.0f, 3.0f, 20.0f, 2.0f, 5, 2, false, 0, 6};
  s.spot_count = 2;
  s.curve = true;
  s.lut = true;
  s.lut_size = kLutSize;
  s.lut_amount = 0.8f;
  return s;
}

// The kernel is compiled for every SIMD target Highway builds (down to its
// scalar emulation) and picks one at run time; all must agree within a
// unit in the last place of the half-float output.
TEST(FinishSimdTargets, AllCompiledTargetsAgreeWithHealsCurveAndLut) {
  std::mt19937 rng(5);
  gpu::Device device;
  const gpu::TextureRef input = random_input(device, rng);
  const Tables tables = random_tables(rng);
  // Without the curve, the values far outside 0…1 reach the LUT's cell
  // search themselves.
  FinishSetup lut_alone = heals_curve_and_lut();
  lut_alone.spot_count = 0;
  lut_alone.curve = false;
  for (const FinishSetup &setup : {heals_curve_and_lut(), lut_alone}) {
    const auto targets = hwy::SupportedAndGeneratedTargets();
    ASSERT_FALSE(targets.empty());
    std::vector<gpu::TextureRef> outputs;
    for (const std::int64_t target : targets) {
      hwy::SetSupportedTargetsForTest(target);
      outputs.push_back(texture(device, "finish-output"));
      finish_rows(setup, *input, tables.curve.data(), tables.lut.data(), *outputs.back(), 0, kRowCount);
    }
    hwy::SetSupportedTargetsForTest(0);

    for (std::size_t t = 0; t < outputs.size(); ++t) {
      for (std::uint32_t y = 0; y < kRowCount; ++y) {
        const HalfBits *in = input->row<HalfBits>(y);
        const HalfBits *first = outputs[0]->row<HalfBits>(y);
        const HalfBits *out = outputs[t]->row<HalfBits>(y);
        for (std::uint32_t x = 0; x < kRowWidth; ++x) {
          ASSERT_EQ(out[x * 4 + 3], in[x * 4 + 3]) << hwy::TargetName(targets[t]) << " alpha at " << x << "," << y;
          for (int ch = 0; ch < 3; ++ch) {
            ASSERT_NEAR(half_to_float(out[x * 4 + ch]), half_to_float(first[x * 4 + ch]), 1e-3f)
                << hwy::TargetName(targets[t]) << " vs " << hwy::TargetName(targets[0]) << " at " << x << "," << y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vornel::finish
