/*
 * Plays the application's side of the surface callbacks over two buffers. Each acquire that
 * succeeds lends the buffer that is not on screen, and it must be given back by present, which
 * swaps the two, or by discard, which does not, before the next acquire. Calls out of that order
 * throw std::logic_error, and the shown-frame readers look only at the front buffer.
 */
#include "support/test_surface.h"

#include <stdexcept>

namespace vornel::test {

TestSurface::TestSurface(std::vector<std::uint32_t> formats) : formats_(std::move(formats)) {
  surface_.version = VORNEL_SURFACE_VERSION;
  // The surface points into this object's own vector and back at the object, so it must stay in
  // place while the surface is in use.
  surface_.formats = formats_.data();
  surface_.format_count = formats_.size();
  surface_.context = this;
  surface_.configure = &TestSurface::configure;
  surface_.acquire = &TestSurface::acquire;
  surface_.present = &TestSurface::present;
  surface_.discard = &TestSurface::discard;
}

const char *TestSurface::configure(void *context, const VornelSurfaceConfig *config) {
  auto &self = *static_cast<TestSurface *>(context);
  self.configs.push_back(*config);
  // The returned text belongs to refusal and lasts only until that is changed.
  return self.refusal ? self.refusal->c_str() : nullptr;
}

int TestSurface::acquire(void *context, VornelDrawable *drawable) {
  auto &self = *static_cast<TestSurface *>(context);
  ++self.acquires;
  // The engine hands every buffer back within the call that took it.
  if (self.lent_) throw std::logic_error("acquire while a buffer is lent");
  int status = VORNEL_ACQUIRE_SUCCESS;
  if (!self.script.empty()) {
    status = self.script.front();
    self.script.pop_front();
  }
  // Other outcomes lend nothing, so neither present nor discard may follow them; a suboptimal one
  // still lends a buffer.
  if (status != VORNEL_ACQUIRE_SUCCESS && status != VORNEL_ACQUIRE_SUBOPTIMAL) return status;
  if (self.configs.empty()) throw std::logic_error("acquire before configure");
  const auto [width, height] =
      self.drawable_size.value_or(std::array<std::uint32_t, 2>{self.configs.back().width, self.configs.back().height});
  // A width of 16 gives 64 bytes of pixels and a stride of 76.
  self.stride_ = std::size_t{width} * 4 + kRowPadding;
  auto &back = self.buffers_[1 - self.front_];
  back.assign(self.stride_ * height, 0x5a);  // neither black nor any graded value
  self.lent_ = true;
  *drawable = VornelDrawable{back.data(), width, height, self.stride_, &back};
  return status;
}

void TestSurface::present(void *context, const VornelDrawable *drawable) {
  auto &self = *static_cast<TestSurface *>(context);
  if (!self.lent_ || drawable->buffer_tag != &self.buffers_[1 - self.front_]) {
    throw std::logic_error("present of a buffer that was not lent");
  }
  ++self.presents;
  self.lent_ = false;
  self.front_ = 1 - self.front_;
  // The layout is kept apart from stride_, which the next acquire may change while this frame is
  // still on screen.
  self.shown_width_ = drawable->width;
  self.shown_height_ = drawable->height;
  self.shown_stride_ = drawable->stride;
}

void TestSurface::discard(void *context, const VornelDrawable *drawable) {
  auto &self = *static_cast<TestSurface *>(context);
  if (!self.lent_ || drawable->buffer_tag != &self.buffers_[1 - self.front_]) {
    throw std::logic_error("discard of a buffer that was not lent");
  }
  ++self.discards;
  // The front index stays, so the next acquire lends this same buffer again.
  self.lent_ = false;
}

std::vector<std::uint8_t> TestSurface::shown_frame() const {
  std::vector<std::uint8_t> frame;
  frame.reserve(std::size_t{shown_width_} * shown_height_ * 4);
  for (std::uint32_t y = 0; y < shown_height_; ++y) {
    const std::uint8_t *row = buffers_[front_].data() + y * shown_stride_;
    frame.insert(frame.end(), row, row + std::size_t{shown_width_} * 4);
  }
  return frame;
}

std::array<std::uint8_t, 4> TestSurface::shown_pixel(std::uint32_t x, std::uint32_t y) const {
  // Coordinates must lie inside the shown frame. With a stride of 76, pixel (2, 1) starts at byte
  // 84.
  const std::uint8_t *pixel = buffers_[front_].data() + y * shown_stride_ + std::size_t{x} * 4;
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

}  // namespace vornel::test
