// The metadata rewrite of an exported 24 MP file: a JPEG, and a 16-bit TIFF
// set against one plain copy of the same file.

#include "export/export_metadata.h"
#include "support/image_fixtures.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>

namespace {

using vornel::test::Bytes;

// 6000 x 4000 is 24 MP. Both fixtures and the MP/s counters use these two constants, so a new size
// keeps the rate right.
constexpr std::uint32_t width = 6000;
constexpr std::uint32_t height = 4000;

// The three paths point into `dir`, which deletes its folder when destroyed, so they hold only as
// long as this object lives.
struct Files {
  QTemporaryDir dir;
  QString source;
  QString jpeg;
  QString tiff;
};

void write(const QString &path, const Bytes &bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) std::abort();
  file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Made once: a camera-like source and the two exports the engine would write.
const Files &files() {
  // The static builds the fixtures on the first call. Each benchmark calls files() before its
  // timed loop, so encoding them is not measured.
  static const Files *made = [] {
    auto *f = new Files;
    vornel::test::JpegFixture source{.width = 64, .height = 48};
    source.samples.assign(64 * 48 * 3, 120);
    source.exif = vornel::test::exif_with_orientation(6);
    f->source = f->dir.filePath("source.jpg");
    write(f->source, vornel::test::make_jpeg(source));

    const Bytes profile = vornel::test::gray_gamma_profile(2.2);  // any well-formed profile
    vornel::test::JpegFixture jpeg{.width = width, .height = height, .icc = profile, .quality = 92};
    // One byte per channel gives 72,000,000 samples; the cast widens the product before it is
    // multiplied.
    jpeg.samples.resize(std::size_t(width) * height * 3);
    // The shifted term changes every 512 samples, so the rows are not one repeated pattern: sample
    // 0 is 0, sample 512 is 0 ^ 1 = 1.
    for (std::size_t i = 0; i < jpeg.samples.size(); ++i) jpeg.samples[i] = std::uint8_t((i * 7) ^ (i >> 9));
    f->jpeg = f->dir.filePath("export.jpg");
    write(f->jpeg, vornel::test::make_jpeg(jpeg));

    vornel::test::TiffFixture tiff{.width = width, .height = height, .bits = 16, .icc = profile};
    // `samples` holds bytes, so 16 bits per channel need the extra factor of 2: 144,000,000 bytes.
    tiff.samples.resize(std::size_t(width) * height * 3 * 2);
    for (std::size_t i = 0; i < tiff.samples.size(); ++i) tiff.samples[i] = std::uint8_t(i ^ (i >> 11));
    f->tiff = f->dir.filePath("export.tiff");
    write(f->tiff, vornel::test::make_tiff(tiff));
    return f;
  }();
  return *made;
}

void restore(const QString &pristine, const QString &target) {
  // From the second iteration on the target already exists, and without overwrite_existing the
  // copy would throw.
  std::filesystem::copy_file(pristine.toStdString(), target.toStdString(),
                             std::filesystem::copy_options::overwrite_existing);
}

void applyTo(benchmark::State &state, const QString &pristine) {
  const QString target = QFileInfo(pristine).dir().filePath("target." + QFileInfo(pristine).suffix());
  for (auto _ : state) {
    // apply() rewrites the target, so each iteration starts from a fresh copy, made with the clock
    // stopped.
    state.PauseTiming();
    restore(pristine, target);
    state.ResumeTiming();
    if (!vornel::exporting::ExportMetadata::apply(files().source, target, false, 300))
      state.SkipWithError("apply failed");
  }
  // The value is the work of one iteration, 24 MP; the library scales it by the iteration count,
  // so 0.1 s per iteration reads as 240.
  state.counters["MP/s"] =
      benchmark::Counter(double(width) * height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ApplyToJpeg(benchmark::State &state) { applyTo(state, files().jpeg); }
void BM_ApplyToSixteenBitTiff(benchmark::State &state) { applyTo(state, files().tiff); }

void BM_PlainCopyOfSixteenBitTiff(benchmark::State &state) {
  const QString target = QFileInfo(files().tiff).dir().filePath("copy.tiff");
  // Here the copy itself is timed, the same one applyTo() leaves out.
  for (auto _ : state) restore(files().tiff, target);
  state.counters["MP/s"] =
      benchmark::Counter(double(width) * height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_ApplyToJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyToSixteenBitTiff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyOfSixteenBitTiff)->Unit(benchmark::kMillisecond);
