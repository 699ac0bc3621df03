#include "files/xmp_sidecar_writer.h"
#include "library/capture_date.h"
#include "library/cull_state_reading.h"
#include "library/folder_item.h"
#include "library/sharpness_scorer.h"
#include "library/thumbnail_decoder.h"
#include "photos/library_photo.h"

#include "library_fixtures.h"
#include "support/fifo_watch.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace vornel::library {
namespace {

using test::FifoWatch;

// A pipe named like a photo sits among photos: another user can put one in
// a shared folder. Opening it for reading would wait for a writer for ever.
class SpecialFilesTest : public ::testing::Test {
 protected:
  QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }

  FifoWatch &pipe(const QString &name) {
    return *pipes.emplace_back(std::make_unique<FifoWatch>(path(name).toStdString()));
  }

  void expectNoReaderWaited() const {
    for (const auto &watch : pipes) EXPECT_FALSE(watch->readerWaited()) << watch->path();
  }

  QTemporaryDir folder;
  std::vector<std::unique_ptr<FifoWatch>> pipes;
};

TEST_F(SpecialFilesTest, TheScanSkipsAPipeNamedLikeAPhotoAndKeepsThePhotosBesideIt) {
  ASSERT_TRUE(test::writeFiles(folder.path(), {QStringLiteral("a.jpg")},
                               test::makeExifJpeg(QStringLiteral("2021:06:05 14:03:09"))));
  QImage png(8, 8, QImage::Format_RGB32);
  png.fill(Qt::gray);
  ASSERT_TRUE(png.save(path(QStringLiteral("b.png"))));
  pipe(QStringLiteral("fifo.jpg"));
  pipe(QStringLiteral("fifo.cr3"));
  // A link to a pipe is judged by what it names, not by its own name.
  ASSERT_TRUE(QFile::link(path(QStringLiteral("fifo.jpg")), path(QStringLiteral("link.jpg"))));

  QStringList ids;
  for (const LibraryPhoto &photo : LibraryPhoto::photos(QUrl::fromLocalFile(folder.path()))) ids << photo.filename;
  EXPECT_EQ(ids.join(u' ').toStdString(), "a.jpg b.png");
  const std::optional<FolderItem> tree = FolderItem::build(QUrl::fromLocalFile(folder.path()));
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->photoCount, 2);
  expectNoReaderWaited();
}

// A file can become a pipe after the scan listed it: every read of a photo
// refuses it at once rather than waiting on it.
TEST_F(SpecialFilesTest, EveryReadOfAPhotoRefusesAPipeWithoutWaitingOnIt) {
  for (const char *name : {"p.jpg", "p.png", "p.webp", "p.heic", "p.dng", "r.xmp"}) pipe(QString::fromLatin1(name));
  LibraryPhoto jpeg;
  jpeg.url = QUrl::fromLocalFile(path(QStringLiteral("p.jpg")));
  jpeg.id = jpeg.url.toLocalFile();
  LibraryPhoto raw;
  raw.url = QUrl::fromLocalFile(path(QStringLiteral("r.dng")));
  raw.id = raw.url.toLocalFile();
  raw.isRaw = true;
  raw.pairedSidecarURL = QUrl::fromLocalFile(path(QStringLiteral("r.xmp")));

  for (const char *name : {"p.jpg", "p.png", "p.webp", "p.heic", "p.dng"}) {
    SCOPED_TRACE(name);
    const QString file = path(QString::fromLatin1(name));
    EXPECT_FALSE(exifCaptureDate(file));
    for (const auto source : {ThumbnailDecoder::Source::coveringRequest, ThumbnailDecoder::Source::embeddedFirst})
      EXPECT_TRUE(ThumbnailDecoder::decode(file, 64, source).isNull());
    EXPECT_FALSE(SharpnessScorer::focusScore(file));
  }
  EXPECT_FALSE(bridge::XmpSidecarWriter::tryReadCullState(jpeg));
  EXPECT_FALSE(bridge::XmpSidecarWriter::tryReadCullState(raw));
  EXPECT_EQ(readMarks(jpeg).marks, std::nullopt);
  expectNoReaderWaited();
}

}  // namespace
}  // namespace vornel::library
