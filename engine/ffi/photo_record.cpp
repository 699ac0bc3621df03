/*
 * Makes the reduced copy of a large ordinary image and reads a source's size whichever kind it
 * holds. preview_of lets only a LoadedImage through to reduced_image; a RAW gets no copy.
 */
#include "ffi/photo_record.h"

#include <algorithm>

#include "core/triangle_resize.h"

namespace vornel::ffi {

namespace {

std::optional<LoadedImage> reduced_image(const LoadedImage &image) {
  // A longer side of exactly 1600 is still small enough: 1600x1200 gets no copy, 1601x1200 does.
  if (std::max(image.width, image.height) <= kPreviewLongEdge) return std::nullopt;
  const ReducedSize size = reduced_size(image.width, image.height, kPreviewLongEdge);
  LoadedImage preview;
  // Widened to size_t before multiplying, so the sample count is not computed in 32 bits.
  preview.rgba.resize(std::size_t{size.width} * size.height * 4);
  triangle_resize_into(image.rgba, 4, image.width, image.height, size.width, size.height, preview.rgba);
  preview.profile = image.profile;
  preview.width = size.width;
  preview.height = size.height;
  return preview;
}

}  // namespace

std::optional<PhotoSource> preview_of(const PhotoSource &source) {
  if (const auto *image = std::get_if<LoadedImage>(&source)) {
    if (auto preview = reduced_image(*image)) return PhotoSource(std::move(*preview));
  }
  return std::nullopt;
}

std::uint32_t source_width(const PhotoSource &source) {
  return std::visit([](const auto &s) { return s.width; }, source);
}

std::uint32_t source_height(const PhotoSource &source) {
  return std::visit([](const auto &s) { return s.height; }, source);
}

}  // namespace vornel::ffi
