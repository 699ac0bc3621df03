#pragma once

// The pixel buffers the Develop canvas lends the engine: two BGRA8 buffers,
// the one on screen and the one the engine draws into. The engine's
// callbacks run on its worker thread; present swaps the buffers under the
// lock that painting holds, so the engine never writes the frame shown, and
// announces the new frame to the GUI thread. The callbacks never call the
// session.

#include "vornel_ffi.h"

#include <QObject>
#include <QSize>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vornel::develop {

class CanvasSurface : public QObject {
  Q_OBJECT

 public:
  // The frame on screen, valid while the lock handed with it is held.
  struct Frame {
    const std::uint8_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    qsizetype stride = 0;
  };

  CanvasSurface();

  // What the session attaches: owns the surface, points at the structure
  // the engine reads.
  static std::shared_ptr<void> layer(const std::shared_ptr<CanvasSurface> &surface);

  // The size of the last configure; empty before the first.
  QSize configuredSize() const;
  // Runs `paint` with the frame on screen (no pixels before the first
  // present) while the engine cannot swap it.
  template <class Paint>
  void withFrame(Paint paint) const {
    std::lock_guard lock(mutex_);
    paint(frame_);
  }

 signals:
  // Emitted on the engine's thread; receivers on the GUI thread get it queued.
  void frameReady();

 private:
  static const char *configure(void *context, const VornelSurfaceConfig *config);
  static int acquire(void *context, VornelDrawable *drawable);
  static void present(void *context, const VornelDrawable *drawable);
  static void discard(void *context, const VornelDrawable *drawable);

  struct Buffer {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
  };

  static constexpr std::uint32_t format_ = VORNEL_PIXEL_BGRA8_UNORM_SRGB;
  VornelSurface surface_{};
  mutable std::mutex mutex_;
  std::array<Buffer, 2> buffers_;
  int front_ = -1;  // no frame yet
  QSize configured_;
  Frame frame_;
};

}  // namespace vornel::develop
