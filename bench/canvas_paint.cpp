// One 2560 × 1600 canvas frame: lent to the engine's side through the
// canvas surface (acquire, fill, present) and painted by the canvas's paint
// code into a target of the same size; a pan step of the engine's own
// present into that surface and its paint; the read-back picture painted at
// that size, alone and split against the before image; and the crop frame
// and a painted brush mask drawn over a frame.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>

#include "document/crop.h"
#include "develop/canvas_surface.h"
#include "develop/readback_arrangement.h"
#include "develop/views/canvas_painting.h"
#include "develop/views/crop_overlay_picture.h"
#include "develop/views/mask_overlay_view.h"
#include "session/canvas_map.h"
#include "present_stage.h"

namespace {

using namespace vornel;

constexpr int kWidth = 2560;
constexpr int kHeight = 1600;

void countMegapixels(benchmark::State &state) {
  state.counters["MP/s"] =
      benchmark::Counter(double(kWidth) * kHeight / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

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
  countMegapixels(state);
}
BENCHMARK(BM_CanvasFramePaint)->Unit(benchmark::kMillisecond);

// One step of a pan drag over the 24 MP JPEG: the engine presents the view
// moved over its last graded frame (viewport only, nothing graded) into the
// canvas surface, and the canvas paints that frame.
void BM_CanvasPanPresentAndPaint(benchmark::State &state) {
  const auto surface = std::make_shared<develop::CanvasSurface>();
  const std::shared_ptr<void> layer = develop::CanvasSurface::layer(surface);
  bench::PresentStage stage(layer.get());
  if (!stage.present(R"("recipe":{"exposure":0.3})")) return state.SkipWithError("first present failed");
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  int step = 0;
  for (auto _ : state) {
    if (!stage.present(bench::PresentStage::panMembers(step++))) return state.SkipWithError("pan present failed");
    QPainter painter(&target);
    develop::paintSurfaceFrame(painter, QRectF(0, 0, kWidth, kHeight), *surface, 1, Qt::black);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  countMegapixels(state);
}
BENCHMARK(BM_CanvasPanPresentAndPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The read-back picture as the session hands it over: a 3:2 frame read back
// at the canvas's long edge, in the session's RGBX format. Argument 1 turns
// the split on at the middle, with the before image left of it.
void BM_ReadbackArrangementPaint(benchmark::State &state) {
  const bool split = state.range(0) == 1;
  const QSizeF canvas(kWidth, kHeight);
  QImage frame(kWidth, kWidth * 2 / 3, QImage::Format_RGBX8888);
  frame.fill(QColor(180, 120, 60));
  develop::ReadbackFrames frames;
  frames.set(develop::ReadbackSource::After, frame);
  frames.set(develop::ReadbackSource::Before, frame);
  const QRectF placed = develop::readbackImageRect(frame.size(), canvas, 40, 0, {});
  QList<develop::ReadbackDraw> draws;
  if (split) {
    draws.append({develop::ReadbackSource::Before, placed, std::nullopt});
    draws.append({develop::ReadbackSource::After, placed, QRectF(kWidth / 2.0, 0, kWidth / 2.0, kHeight)});
  } else {
    draws.append({develop::ReadbackSource::After, placed, std::nullopt});
  }
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&target);
    develop::paintReadbackArrangement(painter, QRectF(QPointF(), canvas), draws, frames, QColor(14, 14, 14));
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  countMegapixels(state);
}
BENCHMARK(BM_ReadbackArrangementPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The crop frame over a presented frame: the frame blitted, then the photo
// outside the crop dimmed (even-odd), the turned frame, its thirds and its
// eight handles, as the crop editor paints them. Argument 0: a repaint under
// an unchanged crop, as when a render arrives (the overlay's picture is
// blitted); argument 1: every paint of a drag, the crop moved each time (the
// picture is drawn afresh, then blitted).
void BM_CropOverlayPaint(benchmark::State &state) {
  const bool dragging = state.range(0) == 1;
  QImage frame(kWidth, kHeight, QImage::Format_RGB32);
  frame.fill(QColor(180, 120, 60));
  const QRectF photo(40, 40, kWidth - 80, kHeight - 80);
  bridge::CropM crop{.x = 0.1, .y = 0.12, .w = 0.7, .h = 0.65, .angle = 7};
  develop::CropOverlayPicture overlay;
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  int step = 0;
  for (auto _ : state) {
    if (dragging) crop.x = 0.1 + 0.001 * (++step % 50);
    QPainter painter(&target);
    painter.drawImage(0, 0, frame);
    overlay.paint(painter, crop, photo);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  countMegapixels(state);
}
BENCHMARK(BM_CropOverlayPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A brush mask of 20 strokes of 500 points each, some erasing.
bridge::LocalMaskM paintedBrushMask() {
  bridge::LocalMaskM mask;
  mask.kind = QStringLiteral("brush");
  for (int s = 0; s < 20; ++s) {
    bridge::BrushStrokeM stroke{.size = 0.05 + 0.01 * (s % 5), .erase = s % 4 == 3};
    for (int i = 0; i < 500; ++i) {
      const double t = i / 499.0;
      stroke.pts.append(0.05 + 0.9 * t);
      stroke.pts.append(0.1 + 0.04 * s + 0.03 * std::sin(t * 12 + s));
    }
    mask.brush.strokes.append(stroke);
  }
  return mask;
}

// The masked photo on the canvas, uncropped, moved right by `pan` points.
session::CanvasMap maskedPhoto(double pan) {
  return {session::CropMapping({}, QSize(kWidth - 80, kHeight - 80)), QRectF(40 + pan, 40, kWidth - 80, kHeight - 80)};
}

// The brush mask with the cursor ring over a presented frame: what every
// move of the pointer redraws (argument 0), and every move of a painting
// drag, whose last stroke gains a point each time (argument 1). The
// finished strokes are drawn into the cache before the timing starts.
void BM_MaskOverlayPaint(benchmark::State &state) {
  const bool painting = state.range(0) == 1;
  QImage frame(kWidth, kHeight, QImage::Format_RGB32);
  frame.fill(QColor(180, 120, 60));
  const session::CanvasMap photo = maskedPhoto(0);
  bridge::LocalMaskM mask = paintedBrushMask();
  // The live stroke is painted from its middle on, as far as its end.
  const QList<double> livePoints = mask.brush.strokes.last().pts;
  const auto restartLiveStroke = [&] { mask.brush.strokes.last().pts = livePoints.first(livePoints.size() / 2); };
  if (painting) restartLiveStroke();
  develop::BrushStrokeCache strokes;
  const develop::MaskOverlayView::BrushPaint brush{.strokes = strokes,
                                                   .canvasSize = QSize(kWidth, kHeight),
                                                   .lastStrokeLive = painting,
                                                   .hover = QPointF(kWidth / 2.0, kHeight / 2.0),
                                                   .size = 0.18};
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  const auto paintOnce = [&] {
    QPainter painter(&target);
    painter.drawImage(0, 0, frame);
    develop::MaskOverlayView::paint(painter, mask, photo, brush);
  };
  paintOnce();
  for (auto _ : state) {
    if (painting) {
      QList<double> &pts = mask.brush.strokes.last().pts;
      if (pts.size() == livePoints.size()) {
        state.PauseTiming();
        restartLiveStroke();
        paintOnce();
        state.ResumeTiming();
      }
      pts.append(livePoints[pts.size()]);
      pts.append(livePoints[pts.size()]);
    }
    paintOnce();
    benchmark::DoNotOptimize(target.constBits());
  }
  countMegapixels(state);
}
BENCHMARK(BM_MaskOverlayPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same mask after each zoom or pan step: every finished stroke drawn
// into the cache afresh, once per step.
void BM_MaskOverlayStrokesRedrawn(benchmark::State &state) {
  QImage frame(kWidth, kHeight, QImage::Format_RGB32);
  frame.fill(QColor(180, 120, 60));
  const bridge::LocalMaskM mask = paintedBrushMask();
  develop::BrushStrokeCache strokes;
  const develop::MaskOverlayView::BrushPaint brush{
      .strokes = strokes, .canvasSize = QSize(kWidth, kHeight), .hover = std::nullopt};
  QImage target(kWidth, kHeight, QImage::Format_RGB32);
  int step = 0;
  for (auto _ : state) {
    const double pan = ++step % 2;
    QPainter painter(&target);
    painter.drawImage(0, 0, frame);
    develop::MaskOverlayView::paint(painter, mask, maskedPhoto(pan), brush);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  countMegapixels(state);
}
BENCHMARK(BM_MaskOverlayStrokesRedrawn)->Unit(benchmark::kMillisecond);

}  // namespace
