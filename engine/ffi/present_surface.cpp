/*
 * Lets the engine draw through a surface the application supplies as a table of callbacks. open()
 * checks the table and picks a pixel format, configure() sets the size, and acquire() borrows a
 * drawable for one frame. That drawable travels as a LentDrawable, which ends in one of two
 * callbacks: present when the frame is shown, discard when it is dropped instead. The surface
 * keeps its last size, so an acquire that finds it outdated or lost can configure it again.
 */
#include "ffi/present_surface.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vornel::ffi {
namespace {

constexpr std::array<VornelPixelFormat, 4> kPreferredFormats = {
    VORNEL_PIXEL_BGRA8_UNORM_SRGB, VORNEL_PIXEL_RGBA8_UNORM_SRGB, VORNEL_PIXEL_BGRA8_UNORM, VORNEL_PIXEL_RGBA8_UNORM};

constexpr std::uint32_t kMaxFrameLatency = 2;

std::string format_name(std::uint32_t format) {
  switch (format) {
    case VORNEL_PIXEL_BGRA8_UNORM_SRGB: return "Bgra8UnormSrgb";
    case VORNEL_PIXEL_RGBA8_UNORM_SRGB: return "Rgba8UnormSrgb";
    case VORNEL_PIXEL_BGRA8_UNORM: return "Bgra8Unorm";
    case VORNEL_PIXEL_RGBA8_UNORM: return "Rgba8Unorm";
    case VORNEL_PIXEL_RGBA16_FLOAT: return "Rgba16Float";
    case VORNEL_PIXEL_RGB10A2_UNORM: return "Rgb10a2Unorm";
    default: return "Unknown(" + std::to_string(format) + ")";
  }
}

// What a successful acquire must hand over for the engine to write into it.
bool is_drawable(const VornelDrawable &drawable) {
  // Stride is in bytes, with four per pixel. Dividing it, rather than multiplying the width,
  // cannot overflow: width 100 passes with stride 400 and fails with 396, as 396 / 4 is 99.
  return drawable.pixels != nullptr && drawable.width > 0 && drawable.height > 0 &&
         drawable.stride / 4 >= drawable.width;
}

constexpr const char *kAcquireValidation = "surface validation error on drawable acquire";
constexpr const char *kInvalidDrawable = "surface lent an invalid drawable (no pixels, zero size or short rows)";
constexpr const char *kStillUnusable = "surface still unusable after reconfigure — drawable unavailable";

}  // namespace

Expected<VornelPixelFormat, std::string> choose_surface_format(std::span<const std::uint32_t> offered) {
  if (offered.empty()) return std::string("surface returned no supported formats");
  // The outer loop runs over the preferences, so the surface's own order does not matter: if it
  // offers plain RGBA8 and then sRGB BGRA8, the sRGB one wins.
  for (VornelPixelFormat preferred : kPreferredFormats) {
    if (std::find(offered.begin(), offered.end(), std::uint32_t{preferred}) != offered.end()) return preferred;
  }
  std::string names;
  for (std::uint32_t format : offered) {
    if (!names.empty()) names += ", ";
    names += format_name(format);
  }
  return "surface offers no 8-bit RGBA/BGRA format — present pipeline mismatch (formats: [" + names + "])";
}

// The source gives up its surface pointer, so only the new object discards the drawable.
LentDrawable::LentDrawable(LentDrawable &&other) noexcept
    : surface_(std::exchange(other.surface_, nullptr)), drawable_(other.drawable_) {}

LentDrawable::~LentDrawable() {
  if (surface_ != nullptr) surface_->discard(surface_->context, &drawable_);
}

void LentDrawable::present() && {
  // Cleared before the callback so that the destructor does not also discard. The object must
  // still hold its drawable: after a move or an earlier present the pointer is null.
  const VornelSurface *surface = std::exchange(surface_, nullptr);
  surface->present(surface->context, &drawable_);
}

Expected<PresentSurface, std::string> PresentSurface::open(const VornelSurface &surface) {
  // The version comes first because the meaning of the remaining fields depends on it.
  if (surface.version != VORNEL_SURFACE_VERSION) {
    return "create_surface: unsupported surface version " + std::to_string(surface.version) + " (engine speaks " +
           std::to_string(VORNEL_SURFACE_VERSION) + ")";
  }
  if (surface.configure == nullptr || surface.acquire == nullptr || surface.present == nullptr ||
      surface.discard == nullptr) {
    return std::string("create_surface: the surface lacks a callback");
  }
  if (surface.format_count > 0 && surface.formats == nullptr) {
    return std::string("create_surface: the surface counts formats but lists none");
  }
  auto format = choose_surface_format({surface.formats, surface.format_count});
  if (!format) return format.error();
  return PresentSurface(surface, *format);
}

renderer::SurfaceFormat PresentSurface::renderer_format() const {
  switch (format_) {
    case VORNEL_PIXEL_RGBA8_UNORM_SRGB: return renderer::SurfaceFormat::Rgba8UnormSrgb;
    case VORNEL_PIXEL_BGRA8_UNORM: return renderer::SurfaceFormat::Bgra8Unorm;
    case VORNEL_PIXEL_RGBA8_UNORM: return renderer::SurfaceFormat::Rgba8Unorm;
    default: return renderer::SurfaceFormat::Bgra8UnormSrgb;  // only the four drawable formats are chosen
  }
}

const char *PresentSurface::configure_raw(std::uint32_t width, std::uint32_t height) {
  // Zero is raised to 1, and the size is kept for acquire() to configure again with.
  width_ = std::max<std::uint32_t>(width, 1);
  height_ = std::max<std::uint32_t>(height, 1);
  const VornelSurfaceConfig config{static_cast<std::uint32_t>(format_), width_, height_, kMaxFrameLatency};
  return surface_->configure(surface_->context, &config);
}

std::string PresentSurface::configure(std::uint32_t width, std::uint32_t height) {
  const char *refusal = configure_raw(width, height);
  if (refusal == nullptr) return {};
  return std::string("surface not presentable on this device — falling back to read-back (") + refusal + ")";
}

void PresentSurface::reconfigure(std::uint32_t width, std::uint32_t height) { configure_raw(width, height); }

Acquired PresentSurface::acquire() {
  VornelDrawable drawable{};
  auto status = surface_->acquire(surface_->context, &drawable);
  const bool retried = status == VORNEL_ACQUIRE_OUTDATED || status == VORNEL_ACQUIRE_LOST;
  if (retried) {
    // One retry only: the surface is configured at its last size and asked again with a blank
    // drawable. A second outdated or lost status falls to the default case below as an error.
    reconfigure(width_, height_);
    drawable = {};
    status = surface_->acquire(surface_->context, &drawable);
  }
  switch (status) {
    case VORNEL_ACQUIRE_SUCCESS:
    case VORNEL_ACQUIRE_SUBOPTIMAL: {
      // Wrapped before it is checked, so the destructor discards an invalid drawable when the
      // error returns.
      LentDrawable lent(*surface_, drawable);
      if (!is_drawable(drawable)) return std::string(kInvalidDrawable);
      return lent;
    }
    case VORNEL_ACQUIRE_TIMEOUT:
    case VORNEL_ACQUIRE_OCCLUDED: return NoDrawable{};
    default: return std::string(retried ? kStillUnusable : kAcquireValidation);
  }
}

}  // namespace vornel::ffi
