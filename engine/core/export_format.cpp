/*
 * Maps a word, either requested or taken from the output path's extension, to an export format.
 * export_format_for_request handles png16 itself, leaves other words to the case-insensitive
 * from_extension, and settles the JPEG quality last.
 */
#include "core/export_format.h"

#include "core/path_text.h"

#include <string>

namespace vornel {
namespace {

std::string ascii_lower(std::string_view word) {
  std::string lowered(word);
  for (char &c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

}  // namespace

std::optional<ExportFormat> ExportFormat::from_extension(std::string_view word) {
  const std::string lowered = ascii_lower(word);
  if (lowered == "tif" || lowered == "tiff") return tiff();
  if (lowered == "png") return png();
  if (lowered == "jpg" || lowered == "jpeg") return jpeg(kDefaultJpegQuality);
  return std::nullopt;
}

Expected<ExportFormat, std::string> export_format_for_request(std::optional<std::string_view> format_word,
                                                              std::string_view output_path,
                                                              std::optional<std::uint8_t> jpeg_quality) {
  const std::string_view word = format_word ? *format_word : path_extension(output_path).value_or("jpg");
  // The match is exact: a format word of "PNG16" goes on to the lookup, matches nothing there and
  // is refused.
  if (word == "png16") return ExportFormat::png16();
  const std::optional<ExportFormat> chosen = format_for_extension(word);
  if (!chosen && format_word)
    return "unknown export format '" + std::string(word) + "' (expected jpg, jpeg, png, png16, tif or tiff)";
  if (chosen && chosen->kind != ExportFormat::Kind::Jpeg) return *chosen;
  // from_extension's JPEG carries the default quality, so the format is built anew here to honour
  // the requested one.
  return ExportFormat::jpeg(jpeg_quality.value_or(ExportFormat::kDefaultJpegQuality));
}

}  // namespace vornel
