#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"

namespace vornel {

// The file an export writes. Png is 8-bit RGB, Png16 and Tiff 16-bit RGB.
struct ExportFormat {
  enum class Kind { Tiff, Png, Png16, Jpeg };

  Kind kind = Kind::Jpeg;
  std::uint8_t jpeg_quality = kDefaultJpegQuality;  // meaningful for Jpeg only

  static constexpr std::uint8_t kDefaultJpegQuality = 92;

  static ExportFormat tiff() { return {Kind::Tiff, kDefaultJpegQuality}; }
  static ExportFormat png() { return {Kind::Png, kDefaultJpegQuality}; }
  static ExportFormat png16() { return {Kind::Png16, kDefaultJpegQuality}; }
  static ExportFormat jpeg(std::uint8_t quality) { return {Kind::Jpeg, quality}; }

  // "tif"/"tiff", "png", "jpg"/"jpeg" in any ASCII case; never Png16.
  static std::optional<ExportFormat> from_extension(std::string_view word);

  bool operator==(const ExportFormat &) const = default;
};

inline std::optional<ExportFormat> format_for_extension(std::string_view word) {
  return ExportFormat::from_extension(word);
}

// How an export request picks its format: the request's format word, else the
// output path's extension, else "jpg". "png16" (exactly) is the 16-bit PNG.
// A format word nobody knows is refused ("unknown export format 'tiff16'"):
// exporting it as a JPEG would write JPEG bytes under whatever name was
// asked for. A path's unknown extension still exports a JPEG at the
// request's quality (92 by default).
Expected<ExportFormat, std::string> export_format_for_request(std::optional<std::string_view> format_word,
                                                              std::string_view output_path,
                                                              std::optional<std::uint8_t> jpeg_quality);

}  // namespace vornel
