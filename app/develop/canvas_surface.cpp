/*
 * Serves the engine's frame callbacks from two buffers. Configure records a size, acquire lends
 * the buffer that is not on screen, and present makes it the front one and publishes a view of its
 * pixels. The mutex guards the size, the front index and that view, while the lent pixels are
 * filled without it.
 */
#include "develop/canvas_surface.h"

namespace vornel::develop {

CanvasSurface::CanvasSurface() {
  surface_.version = VORNEL_SURFACE_VERSION;
  surface_.formats = &format_;
  surface_.format_count = 1;
  surface_.context = this;
  surface_.configure = &CanvasSurface::configure;
  surface_.acquire = &CanvasSurface::acquire;
  surface_.present = &CanvasSurface::present;
  surface_.discard = &CanvasSurface::discard;
}

// The aliasing constructor shares ownership of the whole object while pointing at its member, so
// the context pointer inside stays valid as long as the result is held.
std::shared_ptr<void> CanvasSurface::layer(const std::shared_ptr<CanvasSurface> &surface) {
  return std::shared_ptr<void>(surface, &surface->surface_);
}

QSize CanvasSurface::configuredSize() const {
  std::lock_guard lock(mutex_);
  return configured_;
}

const char *CanvasSurface::configure(void *context, const VornelSurfaceConfig *config) {
  auto *self = static_cast<CanvasSurface *>(context);
  if (config->format != format_) return "the canvas shows BGRA8 frames only";
  // This bound keeps the int casts exact and the byte count, at most 32767 * 32767 * 4, below
  // 2^32.
  if (config->width > 32767 || config->height > 32767) return "the canvas cannot be that large";
  std::lock_guard lock(self->mutex_);
  self->configured_ = QSize(int(config->width), int(config->height));
  return nullptr;
}

int CanvasSurface::acquire(void *context, VornelDrawable *drawable) {
  auto *self = static_cast<CanvasSurface *>(context);
  int back = 0;
  QSize size;
  {
    std::lock_guard lock(self->mutex_);
    // With no frame yet, front_ is -1 and buffer 0 is lent first.
    back = self->front_ == 0 ? 1 : 0;
    size = self->configured_;
  }
  if (size.isEmpty()) return VORNEL_ACQUIRE_VALIDATION_ERROR;
  // The back buffer is the engine's alone until present: it is resized only
  // when the size changed, so steady frames allocate nothing.
  Buffer &buffer = self->buffers_[back];
  const std::size_t bytes = std::size_t(size.width()) * std::size_t(size.height()) * 4;
  if (buffer.pixels.size() != bytes) buffer.pixels.resize(bytes);
  buffer.width = size.width();
  buffer.height = size.height();
  drawable->pixels = buffer.pixels.data();
  drawable->width = std::uint32_t(buffer.width);
  drawable->height = std::uint32_t(buffer.height);
  drawable->stride = std::size_t(buffer.width) * 4;
  drawable->buffer_tag = &buffer;
  return VORNEL_ACQUIRE_SUCCESS;
}

void CanvasSurface::present(void *context, const VornelDrawable *drawable) {
  auto *self = static_cast<CanvasSurface *>(context);
  {
    std::lock_guard lock(self->mutex_);
    self->front_ = drawable->buffer_tag == &self->buffers_[0] ? 0 : 1;
    const Buffer &shown = self->buffers_[self->front_];
    self->frame_ = Frame{shown.pixels.data(), shown.width, shown.height, qsizetype(shown.width) * 4};
  }
  // Emitted after unlocking, because a directly connected receiver that calls withFrame would
  // otherwise deadlock on this non-recursive mutex.
  emit self->frameReady();
}

// Nothing to undo: acquire leaves front_ alone, so the next acquire picks the same buffer.
void CanvasSurface::discard(void *, const VornelDrawable *) {}

}  // namespace vornel::develop
