/*
 * Opens a HEIF file at its primary image and decodes a handle into RGBA rows, answering nothing as
 * soon as a libheif step fails. The size can be checked between the two calls, before any pixels
 * are decoded.
 */
#include "files/heif_decoding.h"

#include "files/regular_file.h"

namespace vornel::bridge::Heif {

namespace {

using DecodingOptions =
    std::unique_ptr<heif_decoding_options, Releaser<heif_decoding_options, heif_decoding_options_free>>;

}  // namespace

std::optional<PrimaryImage> openPrimary(const QString &path) {
  QFile file;
  if (!openRegularFile(file, path)) return std::nullopt;
  Context context(heif_context_alloc());
  // libheif gets the path openedFilePath derives from the open file, not `path`, and `file` stays
  // open until the function returns.
  if (!context ||
      heif_context_read_from_file(context.get(), openedFilePath(file).c_str(), nullptr).code != heif_error_Ok)
    return std::nullopt;
  heif_image_handle *handle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &handle).code != heif_error_Ok) return std::nullopt;
  return PrimaryImage{std::move(context), Handle(handle)};
}

std::optional<Rgba8Plane> decodeRgba8(const heif_image_handle *handle) {
  const int width = heif_image_handle_get_width(handle);
  const int height = heif_image_handle_get_height(handle);
  // The plane is read as one byte a channel, whatever the file's depth.
  const DecodingOptions options(heif_decoding_options_alloc());
  if (!options) return std::nullopt;
  options->convert_hdr_to_8bit = 1;
  heif_image *raw = nullptr;
  if (heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get()).code !=
      heif_error_Ok)
    return std::nullopt;
  // Owned from here on, so the early returns below free the image.
  Rgba8Plane plane{Image(raw)};
  if (heif_image_get_width(raw, heif_channel_interleaved) != width ||
      heif_image_get_height(raw, heif_channel_interleaved) != height)
    return std::nullopt;
  plane.rows = heif_image_get_plane_readonly(raw, heif_channel_interleaved, &plane.stride);
  // Readers take width × 4 bytes from each row, so at width 100 a stride under 400 is refused.
  if (plane.rows == nullptr || plane.stride < qint64{width} * 4) return std::nullopt;
  plane.width = width;
  plane.height = height;
  return plane;
}

}  // namespace vornel::bridge::Heif
