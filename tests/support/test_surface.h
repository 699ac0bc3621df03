#pragma once

// A double-buffered presentation surface as an application would lend it:
// two pixel buffers, the one on screen and the one lent to the engine, with
// scripted acquire outcomes and a record of every callback.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "vornel_ffi.h"

namespace vornel::test {

class TestSurface {
 public:
  explicit TestSurface(std::vector<std::uint32_t> formats = {VORNEL_PIXEL_BGRA8_UNORM_SRGB});
  TestSurface(const TestSurface &) = delete;
  TestSurface &operator=(const TestSurface &) = delete;

  // What the application passes as attach's layer_ptr.
  void *layer() { return &surface_; }
  VornelSurface &raw() { return surface_; }

  // acquire answers these first, in order, then success.
  std::deque<int> script;
  // What configure answers: nothing (success) or this refusal.
  std::optional<std::string> refusal;
  // Lend buffers of this size instead of the configured one.
  std::optional<std::array<std::uint32_t, 2>> drawable_size;

  std::vector<VornelSurfaceConfig> configs;  // every configure, in order
  int acquires = 0;
  int presents = 0;
  int discards = 0;

  // The frame on screen (the last presented buffer), 4 bytes per pixel in
  // the configured format; empty before the first present.
  std::uint32_t shown_width() const { return shown_width_; }
  std::uint32_t shown_height() const { return shown_height_; }
  // The shown frame's pixels, rows packed without the stride's padding.
  std::vector<std::uint8_t> shown_frame() const;
  // The pixel's bytes in memory order (B, G, R, A for the BGRA formats).
  std::array<std::uint8_t, 4> shown_pixel(std::uint32_t x, std::uint32_t y) const;

 private:
  static const char *configure(void *context, const VornelSurfaceConfig *config);
  static int acquire(void *context, VornelDrawable *drawable);
  static void present(void *context, const VornelDrawable *drawable);
  static void discard(void *context, const VornelDrawable *drawable);

  // Rows carry padding so that a writer ignoring the stride is caught.
  static constexpr std::size_t kRowPadding = 12;

  std::vector<std::uint32_t> formats_;
  VornelSurface surface_{};
  std::array<std::vector<std::uint8_t>, 2> buffers_;
  int front_ = 0;  // the buffer on screen
  bool lent_ = false;
  std::size_t stride_ = 0;  // of the lent buffer
  std::size_t shown_stride_ = 0;
  std::uint32_t shown_width_ = 0;
  std::uint32_t shown_height_ = 0;
};

}  // namespace vornel::test
