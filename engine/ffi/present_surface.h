#pragma once

// The application's presentation surface as the engine keeps it between
// attach and detach: the borrowed VornelSurface, the chosen pixel format and
// the configured size. Buffers are lent by the application one present at a
// time; the engine holds none between calls.

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "base/expected.h"
#include "core/renderer_present.h"
#include "vornel_ffi.h"

namespace vornel::ffi {

// The first of the four drawable 8-bit formats, in order of preference, that
// the surface offers; otherwise the message to answer.
Expected<VornelPixelFormat, std::string> choose_surface_format(std::span<const std::uint32_t> offered);

// A buffer the surface lent for one present. It goes back exactly once:
// through present(), or through the surface's discard when dropped unshown.
class LentDrawable {
 public:
  LentDrawable(const VornelSurface &surface, VornelDrawable drawable) : surface_(&surface), drawable_(drawable) {}
  LentDrawable(LentDrawable &&other) noexcept;
  LentDrawable &operator=(LentDrawable &&) = delete;
  ~LentDrawable();

  const VornelDrawable &buffer() const { return drawable_; }
  void present() &&;

 private:
  const VornelSurface *surface_;  // null once handed back
  VornelDrawable drawable_;
};

// The surface had no buffer to lend (timed out, or the window is hidden):
// nothing is drawn and the caller may present again.
struct NoDrawable {};

using Acquired = std::variant<LentDrawable, NoDrawable, std::string>;

class PresentSurface {
 public:
  // Checks the struct the application lent and chooses the format. The
  // surface is not configured yet.
  static Expected<PresentSurface, std::string> open(const VornelSurface &surface);

  // The first configuration, whose refusal means the surface cannot be used:
  // answers the surface's message, or an empty text on success.
  std::string configure(std::uint32_t width, std::uint32_t height);
  // Later configurations (resize, recovery) go on whatever the surface says.
  void reconfigure(std::uint32_t width, std::uint32_t height);

  // The next drawable. An outdated or lost surface is configured again at
  // its size and asked once more.
  Acquired acquire();

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  VornelPixelFormat format() const { return format_; }
  // The same format as the present pipeline names it.
  renderer::SurfaceFormat renderer_format() const;

 private:
  PresentSurface(const VornelSurface &surface, VornelPixelFormat format) : surface_(&surface), format_(format) {}
  const char *configure_raw(std::uint32_t width, std::uint32_t height);

  const VornelSurface *surface_;
  VornelPixelFormat format_;
  std::uint32_t width_ = 1;
  std::uint32_t height_ = 1;
};

}  // namespace vornel::ffi
