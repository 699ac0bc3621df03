// One 2560 × 1600 canvas frame: lent to the engine's side through the
// canvas surface (acquire, fill, present) and painted by the canvas's paint
// code into a target of the same size.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstring>

#include "develop/canvas_surface.h"
#include "develop/views/canvas_painting.h"

namespace {

using namespace vornel;

constexpr int kWidth = 2560;
constexpr int kHeight = 1600;

void BM_CanvasFramePaint(benchmark::State &state) {
  const auto surface = std::make_shared<develop::CanvasSurface>();
  auto &lent = *static_cast<VornelSurface *>(develop::CanvasSurface::layer(surface).get());
  const VornelSurfaceConfig config{VORNEL_PIXEL_BGRA8_UNORM_SRGB, kWidth, kHeight, 2};
  lent.configure(lent.context, &config);
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  std::uint8_t shade = 0;
  for (auto _ : state) {
    VornelDrawable drawable{};
    if (lent.acquire(lent.context, &drawable) != VORNEL_ACQUIRE_SUCCESS) {
      state.SkipWithError("acquire failed");
      break;
    }
    drawable.pixels[0] = ++shade;  // the engine's drawing is not what is timed
    lent.present(lent.context, &drawable);
    QPainter painter(&target);
    develop::paintSurfaceFrame(painter, QRectF(0, 0, kWidth, kHeight), *surface, 1, Qt::black);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["MP/s"] = benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()),
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CanvasFramePaint)->Unit(benchmark::kMillisecond);

}  // namespace
