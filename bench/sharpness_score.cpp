// Focus scores: the Laplacian variance of a 256 × 171 grey image on one
// thread, and the whole file score (embedded thumbnail or a 512-pixel
// decode, then the measure) of a 24-megapixel JPEG without an EXIF thumbnail
// and of a DNG with a 1620 × 1080 preview. MP/s counts source pixels.

#include "library/sharpness_scorer.h"
#include "support/synthetic_dng.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

namespace {

using namespace vornel::library;

// Adds a fine pattern to two gradients, so the picture has edges to score. The pattern value
// changes every 3 columns and 5 rows and stays within 0 to 31: in a 6000 × 4000 image, x = 300, y
// = 50 gives (100 ^ 10) & 31 = 14, so red is 12 + 14 = 26.
QImage texture(int width, int height, QImage::Format format) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int detail = ((x / 3) ^ (y / 5)) & 0x1f;
      // Near the right and bottom edges the sum can pass 255, and the mask wraps it: 254 + 31
      // becomes 29. Blue needs no mask, as it stays within 97 to 128.
      row[x] = qRgb((x * 255 / width + detail) & 0xff, (y * 255 / height + detail) & 0xff, 128 - detail);
    }
  }
  return image.convertToFormat(format);
}

void BM_FocusScoreGrey256(benchmark::State &state) {
  // Built before the loop, so only the score is timed.
  const QImage grey = texture(256, 171, QImage::Format_Grayscale8);
  for (auto _ : state) benchmark::DoNotOptimize(SharpnessScorer::focusScore(grey));
  state.counters["MP/s"] =
      benchmark::Counter(double(state.iterations()) * 256 * 171 / 1e6, benchmark::Counter::kIsRate);
}

void fileScore(benchmark::State &state, const QString &path, double sourceMegapixels) {
  for (auto _ : state)
    if (!SharpnessScorer::focusScore(path)) state.SkipWithError("no score");
  state.counters["MP/s"] =
      benchmark::Counter(double(state.iterations()) * sourceMegapixels, benchmark::Counter::kIsRate);
  state.counters["files/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_FileScoreJpeg24MP(benchmark::State &state) {
  static QTemporaryDir dir;
  // The benchmark library may call this function several times while it settles the iteration
  // count; the static path has the JPEG encoded once. The folder is static too, so the file
  // outlives each call.
  static const QString path = [] {
    const QString made = dir.filePath("photo.jpg");
    texture(6000, 4000, QImage::Format_RGB32).save(made, "JPEG", 90);
    return made;
  }();
  fileScore(state, path, 24);
}

void BM_FileScoreDng(benchmark::State &state) {
  static QTemporaryDir dir;
  static const QString path = [] {
    QByteArray preview;
    QBuffer buffer(&preview);
    buffer.open(QIODevice::WriteOnly);
    texture(1620, 1080, QImage::Format_RGB32).save(&buffer, "JPEG", 90);
    vornel::test::SyntheticDngOptions options;
    // These sizes must match those of the JPEG encoded above.
    options.preview_width = 1620;
    options.preview_height = 1080;
    options.preview_jpeg_bytes = std::vector<std::uint8_t>(preview.begin(), preview.end());
    const QString made = dir.filePath("photo.dng");
    vornel::test::write_file(made.toStdString(), vornel::test::make_synthetic_dng(options).bytes);
    return made;
  }();
  // Counts the preview's pixels, about 1.75 megapixels per file.
  fileScore(state, path, 1620 * 1080 / 1e6);
}

BENCHMARK(BM_FocusScoreGrey256);
BENCHMARK(BM_FileScoreJpeg24MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileScoreDng)->Unit(benchmark::kMillisecond);

}  // namespace
