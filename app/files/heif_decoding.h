#pragma once

// The libheif steps that every reader of HEIC and HEIF files takes alike:
// owning handles, opening a file at its primary image, and decoding one
// image into 8-bit interleaved RGBA.

#include <QString>

#include <libheif/heif.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace vornel::bridge::Heif {

template <class T, auto Release>
struct Releaser {
  void operator()(T *object) const { Release(object); }
};
using Context = std::unique_ptr<heif_context, Releaser<heif_context, heif_context_free>>;
using Handle = std::unique_ptr<heif_image_handle, Releaser<const heif_image_handle, heif_image_handle_release>>;
using Image = std::unique_ptr<heif_image, Releaser<const heif_image, heif_image_release>>;

// The file and its primary image; the context must outlive the handle, so
// they travel together (members are destroyed in reverse order).
struct PrimaryImage {
  Context context;
  Handle handle;
};

// Nothing when the file cannot be read as HEIF or has no primary image.
std::optional<PrimaryImage> openPrimary(const QString &path);

// A decoded image's pixels: `height` rows of `width` × 4 bytes (red, green,
// blue, alpha), each row starting `stride` bytes after the one before.
// Valid as long as `image` lives.
struct Rgba8Plane {
  Image image;
  const std::uint8_t *rows = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
};

// The handle's image, turned upright by libheif and brought down to 8 bits
// a channel; nothing when decoding fails or gives another size than the
// handle announced (a size the caller has checked before asking).
std::optional<Rgba8Plane> decodeRgba8(const heif_image_handle *handle);

}  // namespace vornel::bridge::Heif
