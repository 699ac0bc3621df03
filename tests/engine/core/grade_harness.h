/*
 * Gives the grade tests a renderer with its own device and queue, and turns float pixels into the
 * half-float bytes it takes. A test installs a source, then asks for a grade with a set of
 * parameters, which writes the uniforms and reads the result back. The source has to come first,
 * because the read-back is unwrapped without a check.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/grade_renderer.h"
#include "core/render_params.h"
#include "gpu/device.h"
#include "gpu/half.h"

namespace vornel::grade::testing {

// The record an empty recipe maps to: every control at rest.
inline RenderParams neutral_params() {
  RenderParams p;
  p.sat_mul = 1;
  p.shadow_hue = 210;
  p.mid_hue = 120;
  p.highlight_hue = 45;
  p.sharpen_radius = 1;
  p.vignette_midpoint = 0.5f;
  p.vignette_feather = 0.5f;
  p.vignette_roundness = 1;
  p.grain_size = 1;
  return p;
}

inline float srgb_encode(float linear) {
  const double c = std::max(0.0, static_cast<double>(linear));
  return static_cast<float>(c < 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055);
}

inline float srgb_decode(float encoded) {
  const double c = std::max(0.0, static_cast<double>(encoded));
  return static_cast<float>(c < 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

// Half-float RGBA bytes of float RGBA pixels.
inline std::vector<std::byte> rgba16f_bytes(const std::vector<float> &rgba) {
  std::vector<std::byte> bytes(rgba.size() * sizeof(HalfBits));
  // Written in place through a half-float view of the byte buffer, which was sized for exactly one
  // half per input float.
  auto *halves = reinterpret_cast<HalfBits *>(bytes.data());
  for (std::size_t i = 0; i < rgba.size(); ++i) halves[i] = float_to_half(rgba[i]);
  return bytes;
}

// A device, a queue and a grade, with shortcuts to install sources and read
// a grade back.
struct GradeHarness {
  gpu::Device device;
  gpu::Queue queue;
  // Built from `device`, so it must stay declared after it: members are initialised in declaration
  // order.
  GradeRenderer grade{device};

  void install_linear(std::uint32_t width, std::uint32_t height, const std::vector<float> &rgba) {
    grade.set_linear_image(device, queue, width, height, rgba16f_bytes(rgba));
  }

  // Takes three floats per pixel, without alpha, where `install_linear` takes four.
  void install_scene(std::uint32_t width, std::uint32_t height, std::vector<float> rgb) {
    grade.set_scene_image(device, queue,
                          raw::SceneImage{width, height, gpu::ImageVector<float>(rgb.begin(), rgb.end())});
  }

  std::vector<float> graded(const RenderParams &params) {
    grade.write_uniforms(queue, params);
    return grade.read_graded(device, queue).value().pixels;
  }

  // Graded RGBA straight from the target, alpha included.
  std::vector<float> graded_rgba(const RenderParams &params) {
    // Called for its effect on the target; the pixels it returns hold three channels, so alpha has
    // to be fetched from the texture itself.
    graded(params);
    const gpu::Texture &target = *grade.target();
    std::vector<float> rgba;
    for (std::uint32_t y = 0; y < target.height(); ++y) {
      const HalfBits *row = target.row<HalfBits>(y);
      for (std::size_t i = 0; i < std::size_t{target.width()} * 4; ++i) rgba.push_back(half_to_float(row[i]));
    }
    return rgba;
  }
};

}  // namespace vornel::grade::testing
