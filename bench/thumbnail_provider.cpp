// File thumbnails as the library grid and Develop ask for them: cold decodes
// of textured 24-megapixel JPEGs (with an EXIF thumbnail and an orientation)
// and of DNGs with large embedded previews, at 320 and 1600 pixels, on one
// thread, on the whole pool as this machine sizes it (threads 0) and on a pool
// of 8 threads. Counters: MP/s of source pixels and files/s; the CPU column
// is the whole process's, pool threads included, so CPU time ÷ files is the
// work of one file whatever else the machine runs.
// The peers take the same files, one process per file.

#include "library/thumbnail_provider.h"
#include "support/synthetic_dng.h"

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

namespace {

using vornel::library::ThumbnailProvider;

// Enough files that a pool of 8 threads has work for every thread.
constexpr int kFiles = 16;

QImage texture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int detail = ((x / 3) ^ (y / 5)) & 0x1f;
      row[x] = qRgb((x * 255 / width + detail) & 0xff, (y * 255 / height + detail) & 0xff, 128 - detail);
    }
  }
  return image;
}

QByteArray jpegBytes(const QImage &image, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", quality);
  return bytes;
}

struct Fixtures {
  QTemporaryDir dir;
  QStringList jpegs;
  QStringList smallPreviewDngs;
  QStringList largePreviewDngs;

  Fixtures() {
    const QImage photo = texture(6000, 4000);
    const QByteArray thumbnail = jpegBytes(photo.scaled(160, 107), 80);
    const QByteArray jpeg = jpegBytes(photo, 90);
    for (int i = 0; i < kFiles; ++i) {
      const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
      QFile file(path);
      file.open(QIODevice::WriteOnly);
      file.write(jpeg);
      file.close();
      auto image = Exiv2::ImageFactory::open(path.toStdString());
      image->readMetadata();
      Exiv2::ExifData exif = image->exifData();
      exif["Exif.Image.Orientation"] = static_cast<uint16_t>(6);
      Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(thumbnail.constData()),
                                              static_cast<long>(thumbnail.size()));
      image->setExifData(exif);
      image->writeMetadata();
      jpegs.append(path);
    }
    makeDngs(1620, 1080, "small", smallPreviewDngs);
    makeDngs(6000, 4000, "large", largePreviewDngs);
  }

  void makeDngs(int width, int height, const char *name, QStringList &paths) {
    const QByteArray preview = jpegBytes(texture(width, height), 90);
    vornel::test::SyntheticDngOptions options;
    options.orientation = 6;
    options.preview_width = width;
    options.preview_height = height;
    options.preview_jpeg_bytes = std::vector<std::uint8_t>(preview.begin(), preview.end());
    const auto dng = vornel::test::make_synthetic_dng(options);
    for (int i = 0; i < kFiles; ++i) {
      const QString path = dir.filePath(QStringLiteral("%1%2.dng").arg(name).arg(i));
      vornel::test::write_file(path.toStdString(), dng.bytes);
      paths.append(path);
    }
  }
};

Fixtures &fixtures() {
  static Fixtures made;
  return made;
}

void thumbnails(benchmark::State &state, const QStringList &files, double sourceMegapixels) {
  const int maxPixel = static_cast<int>(state.range(0));
  ThumbnailProvider::Limits limits = ThumbnailProvider::defaultLimits();
  if (state.range(1) > 0) limits.threads = static_cast<int>(state.range(1));
  for (auto _ : state) {
    // A new provider each round: every request is a cold decode.
    ThumbnailProvider provider(limits);
    QList<QFuture<QImage>> futures;
    for (const QString &file : files) futures.append(provider.thumbnail(QUrl::fromLocalFile(file), maxPixel));
    for (auto &future : futures) {
      future.waitForFinished();
      if (future.result().isNull()) state.SkipWithError("no thumbnail");
    }
  }
  const double count = double(state.iterations()) * files.size();
  state.counters["MP/s"] = benchmark::Counter(count * sourceMegapixels, benchmark::Counter::kIsRate);
  state.counters["files/s"] = benchmark::Counter(count, benchmark::Counter::kIsRate);
  state.counters["threads"] = limits.threads;
}

void BM_Jpeg24MP(benchmark::State &state) { thumbnails(state, fixtures().jpegs, 24); }
void BM_DngPreview1620(benchmark::State &state) { thumbnails(state, fixtures().smallPreviewDngs, 1620 * 1080 / 1e6); }
void BM_DngPreview6000(benchmark::State &state) { thumbnails(state, fixtures().largePreviewDngs, 24); }

// A hit answers from the cache without entering the pool.
void BM_CacheHit(benchmark::State &state) {
  ThumbnailProvider provider(ThumbnailProvider::Limits{.threads = 1});
  const QUrl file = QUrl::fromLocalFile(fixtures().smallPreviewDngs.front());
  provider.thumbnail(file, 320).waitForFinished();
  for (auto _ : state) benchmark::DoNotOptimize(provider.thumbnail(file, 320).result());
}

// The engine's thumbnail call for a RAW file without a preview is measured
// by the engine's own benchmarks (engine_calls); here the fallback's cost is
// the provider's hand-over alone.
void BM_EngineFallbackHandOver(benchmark::State &state) {
  QTemporaryDir dir;
  const QString bare = dir.filePath("bare.nef");
  QFile file(bare);
  file.open(QIODevice::WriteOnly);
  file.write(QByteArray(4096, 'x'));
  file.close();
  const QByteArray jpeg = jpegBytes(texture(640, 427), 90);
  for (auto _ : state) {
    ThumbnailProvider provider(ThumbnailProvider::Limits{.threads = 1});
    provider.setRawThumbnailCall([&](const QString &, qint64) {
      return QtFuture::makeReadyFuture(vornel::bridge::EngineResult<vornel::bridge::ThumbnailResult>(
          vornel::bridge::ThumbnailResult{640, 427, jpeg}));
    });
    benchmark::DoNotOptimize(provider.thumbnail(QUrl::fromLocalFile(bare), 320).result());
  }
  state.counters["files/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Jpeg24MP)
    ->ArgsProduct({{320, 1600}, {1, 0, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_DngPreview1620)
    ->ArgsProduct({{320, 1600}, {1, 0, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_DngPreview6000)
    ->ArgsProduct({{320, 1600}, {1, 0, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK(BM_CacheHit);
BENCHMARK(BM_EngineFallbackHandOver)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peers, one process per file as a desktop thumbnailer runs them,
// reported beside ours; skipped when the program is not installed.
void peer(benchmark::State &state, const QString &program, const QStringList &files,
          const std::function<QStringList(const QString &file, const QString &out)> &arguments) {
  const QString found = QStandardPaths::findExecutable(program);
  if (found.isEmpty()) {
    state.SkipWithError(qPrintable(program + " is not installed"));
    return;
  }
  QTemporaryDir out;
  for (auto _ : state)
    for (const QString &file : files) {
      QProcess process;
      process.setWorkingDirectory(out.path());
      process.start(found, arguments(file, out.filePath(QFileInfo(file).completeBaseName() + ".png")));
      process.waitForFinished(120000);
    }
  state.counters["files/s"] =
      benchmark::Counter(double(state.iterations()) * files.size(), benchmark::Counter::kIsRate);
}

void BM_PeerGdkPixbufJpeg320(benchmark::State &state) {
  peer(state, "gdk-pixbuf-thumbnailer", fixtures().jpegs, [](const QString &file, const QString &output) {
    return QStringList{"-s", "320", file, output};
  });
}
void BM_PeerSimpleDcrawDng1620(benchmark::State &state) {
  peer(state, "simple_dcraw", fixtures().smallPreviewDngs, [](const QString &file, const QString &) {
    return QStringList{"-e", file};
  });
}
void BM_PeerSimpleDcrawDng6000(benchmark::State &state) {
  peer(state, "simple_dcraw", fixtures().largePreviewDngs, [](const QString &file, const QString &) {
    return QStringList{"-e", file};
  });
}

BENCHMARK(BM_PeerGdkPixbufJpeg320)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerSimpleDcrawDng1620)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerSimpleDcrawDng6000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
