#pragma once

// The 24-megapixel photos the call benchmarks open, made once per process in
// a temporary folder, and the C interface's answers as the application takes
// them.

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "core/export_encode.h"
#include "support/synthetic_dng.h"
#include "vornel_ffi.h"

namespace vornel::bench {

inline constexpr std::uint32_t kWidth = 6000;
inline constexpr std::uint32_t kHeight = 4000;
inline constexpr double kMegapixels = kWidth * kHeight / 1e6;

inline std::filesystem::path bench_dir() {
  auto dir = std::filesystem::temp_directory_path() / ("vornel-bench-calls-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// A photo-like 24 MP JPEG: smooth gradients with some texture.
inline const std::string &jpeg_path() {
  static const std::string path = [] {
    RgbF32Image image = RgbF32Image::blank(kWidth, kHeight);
    for (std::uint32_t y = 0; y < kHeight; ++y)
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        float *p = image.row(y) + 3 * x;
        const float texture = static_cast<float>(((x * 2654435761u) ^ (y * 40503u)) >> 28) / 64.0f;
        p[0] = static_cast<float>(x) / kWidth * 0.8f + texture;
        p[1] = static_cast<float>(y) / kHeight * 0.7f + texture;
        p[2] = 0.3f + texture;
      }
    auto bytes = encode_with_options(image, {color::ColorProfile::srgb(), ExportFormat::jpeg(92)});
    if (!bytes) throw std::runtime_error("fixture JPEG failed");
    const auto file = bench_dir() / "photo.jpg";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    return file.string();
  }();
  return path;
}

// A 24 MP synthetic DNG with ramps and fine detail.
inline const std::string &dng_path() {
  static const std::string path = [] {
    test::SyntheticDngOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.scene = [](std::uint32_t x, std::uint32_t y) {
      auto detail = static_cast<std::uint16_t>(((x / 3) ^ (y / 5)) & 0xff);
      return std::array<std::uint16_t, 3>{static_cast<std::uint16_t>(x * 2 + detail),
                                          static_cast<std::uint16_t>(y * 3 + detail),
                                          static_cast<std::uint16_t>((x + y) + detail)};
    };
    const auto file = bench_dir() / "photo.dng";
    test::write_file(file.string(), test::make_synthetic_dng(options).bytes);
    return file.string();
  }();
  return path;
}

// The answer's text; a refusal stops the benchmark.
inline std::string call(char *answer) {
  std::string text = answer ? answer : "";
  vornel_free_string(answer);
  if (text.rfind("{\"ok\":", 0) != 0) throw std::runtime_error(text);
  return text;
}

inline const char *kRecipe = R"("recipe":{"exposure":0.3,"contrast":0.2,"saturation":0.1,"temperature":0.1})";

}  // namespace vornel::bench
