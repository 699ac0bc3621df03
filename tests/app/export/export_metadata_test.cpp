/*
 * Checks how source metadata is carried into exported files without touching the picture. The real
 * engine exports one sideways photo in three formats, once for the suite, and tests rewrite fresh
 * copies of those bytes. Results are read back twice: through Exiv2 for the tags and through the
 * image readers for size, samples and profile. Refused rewrites must leave the file's bytes alone
 * and log one warning. The last tests feed the JPEG scan finder and the density writers from
 * memory.
 */
#include "export/export_metadata.h"
#include "export/image_density.h"
#include "export/jpeg_scan.h"

#include "files/exiv2_setup.h"
#include "bridge/shared_engine.h"
#include "support/fifo_watch.h"
#include "support/image_fixtures.h"
#include "support/image_readback.h"
#include "support/synthetic_dng.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <exiv2/exiv2.hpp>

#include <memory>
#include <optional>

namespace vornel::exporting {
namespace {

using bridge::ExportReq;
using bridge::SharedEngine;
using test::Bytes;

// A file that can't be opened reads as empty, so comparisons with known content fail rather than
// crash.
QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT returns from this helper but not from its caller, which carries on with the
// failure recorded. The file is closed on return, so it can be read straight afterwards.
void writeAll(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

Bytes bytesOf(const QByteArray &data) { return Bytes(data.begin(), data.end()); }

std::unique_ptr<Exiv2::Image> openImage(const QString &path) {
  bridge::ensureExiv2();
  // Releasing into a unique_ptr works whichever smart pointer type Exiv2 returns. Exiv2 throws
  // when it can't open the file, which fails the test.
  std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
  // Opening alone leaves the metadata containers empty; they are filled here.
  image->readMetadata();
  return image;
}

// Looks the key up with findKey because operator[] would add a missing one. A tag that is absent
// gives nullopt, which differs from a tag with empty text. Rationals come out as written, such as
// "300/1".
std::optional<std::string> exifText(const Exiv2::ExifData &exif, const char *key) {
  const auto found = exif.findKey(Exiv2::ExifKey(key));
  if (found == exif.end()) return std::nullopt;
  return found->toString();
}

bool hasExifGroup(const Exiv2::ExifData &exif, const std::string &group) {
  for (const auto &datum : exif)
    if (datum.groupName() == group) return true;
  return false;
}

bool hasGpsXmp(const Exiv2::XmpData &xmp) {
  for (const auto &datum : xmp)
    if (datum.key().rfind("Xmp.exif.GPS", 0) == 0) return true;
  return false;
}

// A photo as a camera leaves it: sideways, with maker and model, location in
// Exif and XMP, a caption in IPTC and a thumbnail.
QString writeSourcePhoto(const QString &path) {
  test::JpegFixture jpeg{.width = 48, .height = 32};
  for (std::uint32_t y = 0; y < 32; ++y)
    for (std::uint32_t x = 0; x < 48; ++x)
      jpeg.samples.insert(jpeg.samples.end(), {std::uint8_t(x * 5), std::uint8_t(y * 7), 90});
  jpeg.exif = test::exif_with_orientation(6);
  const Bytes bytes = test::make_jpeg(jpeg);
  writeAll(path, QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));

  auto image = openImage(path);
  Exiv2::ExifData &exif = image->exifData();
  exif["Exif.Image.Make"] = "Vornel";
  exif["Exif.Image.Model"] = "Field One";
  exif["Exif.Photo.ColorSpace"] = std::uint16_t(1);
  exif["Exif.Photo.PixelXDimension"] = std::uint32_t(48);
  exif["Exif.Photo.PixelYDimension"] = std::uint32_t(32);
  exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
  exif["Exif.GPSInfo.GPSLatitude"] = "52/1 30/1 0/1";
  test::JpegFixture thumbnail{.width = 8, .height = 8};
  thumbnail.samples.assign(8 * 8 * 3, 200);
  const Bytes thumbBytes = test::make_jpeg(thumbnail);
  // Kept in the Exif block's own thumbnail directory, which Exiv2 lists under the group
  // "Thumbnail" that the tests search for.
  Exiv2::ExifThumb(exif).setJpegThumbnail(thumbBytes.data(), long(thumbBytes.size()));
  image->iptcData()["Iptc.Application2.Caption"] = "Harbour at dawn";
  image->xmpData()["Xmp.tiff.Orientation"] = "6";
  image->xmpData()["Xmp.exif.GPSLatitude"] = "52,30.0N";
  // The changes above live in memory until this call writes them to the file.
  image->writeMetadata();
  return path;
}

// Files written by the real engine from the sideways photo, once for all
// tests: a Display P3 JPEG, a 16-bit TIFF and a PNG.
class ExportMetadataTest : public ::testing::Test {
 protected:
  // Runs once before the first test, since opening and exporting through the engine is the slow
  // part. The engine ends with this function; what the tests need stays behind as the source file
  // and the bytes in engineFiles_.
  static void SetUpTestSuite() {
    dir_ = new QTemporaryDir;
    source_ = writeSourcePhoto(dir_->filePath("source.jpg"));
    SharedEngine engine;
    ASSERT_TRUE(engine.isReady());
    auto opened = engine.open(source_);
    opened.waitForFinished();
    ASSERT_TRUE(opened.result()) << opened.result().error().description().toStdString();
    const QString id = opened.result()->id;
    // The type of the first pair is spelled out so that the bare braces after it can be deduced as
    // the same type.
    for (const auto &[format, space] : {std::pair{"jpeg", "displayP3"}, {"tiff", "srgb"}, {"png", "srgb"}}) {
      const QString path = dir_->filePath(QStringLiteral("engine.") + format);
      auto exported = engine.exportPhoto(ExportReq{.photoId = id,
                                                   .path = path,
                                                   .format = QString::fromLatin1(format),
                                                   .jpegQuality = 90,
                                                   .colorSpace = QString::fromLatin1(space)});
      exported.waitForFinished();
      ASSERT_TRUE(exported.result()) << exported.result().error().description().toStdString();
      engineFiles_.insert(QString::fromLatin1(format), readAll(path));
    }
  }

  // Deleting the folder object also removes the source photo from disk, so source_ is usable only
  // while the suite runs.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    work_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(work_->isValid());
  }

  // A fresh copy of the engine's file of that format, as if just exported.
  QString exported(const QString &format) {
    // Writing truncates, so a second call for the same format in one test puts the engine's bytes
    // back over an earlier rewrite.
    const QString path = work_->filePath(QStringLiteral("photo_graded.") + (format == "jpeg" ? "jpg" : format));
    writeAll(path, engineFiles_.value(format));
    return path;
  }

  // Lists hidden files in the work folder, where a temporary file with a leading dot would show up
  // if a rewrite left it behind.
  QStringList leftovers() const { return QDir(work_->path()).entryList({".*"}, QDir::Files | QDir::Hidden); }

  static std::optional<test::ReadBack> readBack(const QString &format, const QByteArray &file) {
    if (format == "jpeg") return test::read_back_jpeg(bytesOf(file));
    if (format == "png") return test::read_back_png(bytesOf(file));
    // Any name other than jpeg and png is read as TIFF.
    return test::read_back_tiff(bytesOf(file));
  }

  // The rewrite kept the picture: its size, depth, samples and profile.
  static void expectPictureKept(const std::optional<test::ReadBack> &before,
                                const std::optional<test::ReadBack> &after) {
    // Guards the dereferences below, but returns only from this helper. Callers that go on to use
    // the values must check them again.
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->width, before->width);
    EXPECT_EQ(after->height, before->height);
    EXPECT_EQ(after->bits, before->bits);
    // Equal samples also show that a JPEG was not decoded and encoded anew, as that would be
    // likely to shift them.
    EXPECT_EQ(after->samples, before->samples);
    EXPECT_EQ(after->icc, before->icc);
  }

  static inline QTemporaryDir *dir_ = nullptr;
  static inline QString source_;
  // Keyed by the format names given to the engine. An unknown name would yield an empty array, and
  // exported() would then write an empty file.
  static inline QMap<QString, QByteArray> engineFiles_;
  std::unique_ptr<QTemporaryDir> work_;
};

// Expects a JFIF segment right after the start marker: 2 bytes of start, 2 of marker, 2 of length,
// 5 for "JFIF" with its zero, 2 of version and 1 of unit put the horizontal density at 14. The
// length of the data is not checked.
quint16 jfifDensity(const QByteArray &jpeg) { return qFromBigEndian<quint16>(jpeg.constData() + 14); }

std::optional<quint32> pngPixelsPerMetre(const QByteArray &png) {
  const qsizetype at = png.indexOf("pHYs");
  if (at < 0) return std::nullopt;
  // The data follows the four letters of the chunk name and begins with the horizontal value. PNG
  // counts per metre, so 300 dpi is 300 / 0.0254 = 11811.
  return qFromBigEndian<quint32>(png.constData() + at + 4);
}

TEST_F(ExportMetadataTest, SourceMetadataIsMadeFitForTheExportedPixels) {
  for (const QString format : {"jpeg", "tiff", "png"}) {
    SCOPED_TRACE(format.toStdString());
    const QString target = exported(format);
    const auto before = readBack(format, readAll(target));
    ASSERT_TRUE(before);
    // The stored photo is 48 wide; 32 here proves that the rotation is already in the pixels, so
    // keeping orientation 6 would turn the picture a second time.
    EXPECT_EQ(before->width, 32u) << "the engine turns the photo upright";

    ASSERT_TRUE(ExportMetadata::apply(source_, target, false, 300));

    const QByteArray rewritten = readAll(target);
    const auto after = readBack(format, rewritten);
    expectPictureKept(before, after);
    // Two missing profiles would compare equal in the helper, so the profile's presence is checked
    // on its own.
    ASSERT_TRUE(after && after->icc);

    auto image = openImage(target);
    const Exiv2::ExifData &exif = image->exifData();
    EXPECT_EQ(exifText(exif, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(exifText(exif, "Exif.Image.XResolution"), "300/1");
    EXPECT_EQ(exifText(exif, "Exif.Image.YResolution"), "300/1");
    EXPECT_EQ(exifText(exif, "Exif.Image.ResolutionUnit"), "2");
    EXPECT_EQ(exifText(exif, "Exif.Image.Make"), "Vornel");
    EXPECT_EQ(exifText(exif, "Exif.Image.Model"), "Field One");
    // Taken from the exported pixels: the source says 48 × 32, the upright export is 32 × 48.
    EXPECT_EQ(exifText(exif, "Exif.Photo.PixelXDimension"), "32");
    EXPECT_EQ(exifText(exif, "Exif.Photo.PixelYDimension"), "48");
    // The source's colour space tag must go, as the export may be in another space; the embedded
    // profile describes it instead.
    EXPECT_EQ(exifText(exif, "Exif.Photo.ColorSpace"), std::nullopt);
    EXPECT_FALSE(hasExifGroup(exif, "GPSInfo"));
    EXPECT_FALSE(hasExifGroup(exif, "Thumbnail"));
    EXPECT_FALSE(hasGpsXmp(image->xmpData()));
    EXPECT_EQ(image->xmpData()["Xmp.tiff.Orientation"].toString(), "1");
    EXPECT_EQ(image->iptcData()["Iptc.Application2.Caption"].toString(), "Harbour at dawn");
    // JPEG and PNG also hold a density outside Exif, which has to agree with the tags. In a TIFF
    // the resolution tags checked above are the file's own.
    if (format == "jpeg") {
      EXPECT_EQ(jfifDensity(rewritten), 300);
    }
    if (format == "png") {
      EXPECT_EQ(pngPixelsPerMetre(rewritten), 11811u);
    }
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
  }
}

// Both the Exif and the XMP location follow the flag. A dpi of 0 or -5 is raised to 1, which in a
// PNG is 1 / 0.0254 = 39.4, stored as 39 pixels per metre.
TEST_F(ExportMetadataTest, LocationStaysWhenAllowedAndResolutionIsAtLeastOne) {
  struct Case {
    bool includeLocation;
    qint64 dpi;
    const char *resolution;
  };
  for (const Case c : {Case{true, 300, "300/1"}, Case{false, 0, "1/1"}, Case{true, -5, "1/1"}}) {
    SCOPED_TRACE(c.dpi);
    const QString target = exported("png");
    ASSERT_TRUE(ExportMetadata::apply(source_, target, c.includeLocation, c.dpi));
    auto image = openImage(target);
    EXPECT_EQ(exifText(image->exifData(), "Exif.Image.XResolution"), c.resolution);
    EXPECT_EQ(hasExifGroup(image->exifData(), "GPSInfo"), c.includeLocation);
    EXPECT_EQ(hasGpsXmp(image->xmpData()), c.includeLocation);
    EXPECT_EQ(pngPixelsPerMetre(readAll(target)), c.dpi > 0 ? 11811u : 39u);
  }
}

// Source metadata is applied first so that there is something to remove. Stamping 72 must then
// replace the 300 and drop the camera, IPTC and XMP entries, while the profile and samples stay
// equal to those read just before.
TEST_F(ExportMetadataTest, StampingLeavesOnlyTheResolution) {
  const QString target = exported("jpeg");
  ASSERT_TRUE(ExportMetadata::apply(source_, target, true, 300));
  const auto before = test::read_back_jpeg(bytesOf(readAll(target)));
  ASSERT_TRUE(ExportMetadata::stampResolution(target, 72));
  const QByteArray stamped = readAll(target);
  auto image = openImage(target);
  EXPECT_EQ(exifText(image->exifData(), "Exif.Image.XResolution"), "72/1");
  EXPECT_EQ(exifText(image->exifData(), "Exif.Image.ResolutionUnit"), "2");
  EXPECT_EQ(exifText(image->exifData(), "Exif.Image.Make"), std::nullopt);
  EXPECT_TRUE(image->iptcData().empty());
  EXPECT_TRUE(image->xmpData().empty());
  EXPECT_EQ(jfifDensity(stamped), 72);
  const auto after = test::read_back_jpeg(bytesOf(stamped));
  ASSERT_TRUE(before && after);
  EXPECT_EQ(after->icc, before->icc);
  EXPECT_EQ(after->samples, before->samples);
}

// Log lines of the "export" category, collected while an instance lives.
class ExportLogCapture {
 public:
  // Qt takes a plain function pointer as its handler, so the lambda can't capture this and
  // collects into a static list instead. Because that list is shared and cleared here, two
  // instances must not overlap. Messages that don't match are dropped, not passed on.
  ExportLogCapture() {
    lines_().clear();
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
      if (context.category && QByteArray(context.category) == "export" && type == QtWarningMsg) lines_().append(text);
    });
  }
  // Puts back the handler found at construction, so captures have to end in the reverse order of
  // their start.
  ~ExportLogCapture() { qInstallMessageHandler(previous_); }
  QStringList lines() const { return lines_(); }

 private:
  static QStringList &lines_() {
    static QStringList lines;
    return lines;
  }
  QtMessageHandler previous_;
};

TEST_F(ExportMetadataTest, AnUnreadableSourceLeavesTheExportAsItWasAndLogsOnce) {
  const QString text = work_->filePath("notes.txt");
  writeAll(text, "not a photo\n");
  // A pipe named like a photo is refused rather than waited on.
  const test::FifoWatch pipe(work_->filePath("fifo.jpg").toStdString());
  for (const QString &source : {text, work_->filePath("fifo.jpg")}) {
    for (const QString format : {"jpeg", "tiff"}) {
      SCOPED_TRACE(source.toStdString() + " " + format.toStdString());
      const QString target = exported(format);
      const QByteArray original = readAll(target);
      // Lives for one pass of the loop, so the count below covers a single call to apply.
      ExportLogCapture log;
      EXPECT_FALSE(ExportMetadata::apply(source, target, true, 300));
      EXPECT_EQ(readAll(target), original);
      // One warning that names the export, not a series from the separate steps of the rewrite.
      ASSERT_EQ(log.lines().size(), 1);
      EXPECT_TRUE(log.lines()[0].contains(target)) << log.lines()[0].toStdString();
      EXPECT_TRUE(leftovers().isEmpty());
    }
  }
  EXPECT_FALSE(pipe.readerWaited());
  // An export that is no image at all is left alone too.
  ExportLogCapture log;
  EXPECT_FALSE(ExportMetadata::stampResolution(text, 300));
  EXPECT_EQ(readAll(text), "not a photo\n");
  EXPECT_EQ(log.lines().size(), 1);
}

// The DNG lends only its metadata; the exported pixels still come from the suite's JPEG photo.
// Both sources share the Make, so it is the Model that shows where the tags came from. Orientation
// 8 has to become 1, and the DNG version tag must not reach a file that is no DNG.
TEST_F(ExportMetadataTest, ARawSourceGivesItsCameraAndKeepsTheExportWhole) {
  test::SyntheticDngOptions options;
  options.orientation = 8;
  const test::SyntheticDng dng = test::make_synthetic_dng(options);
  const QString source = work_->filePath("raw.dng");
  writeAll(source, QByteArray(reinterpret_cast<const char *>(dng.bytes.data()), qsizetype(dng.bytes.size())));

  for (const QString format : {"jpeg", "tiff"}) {
    SCOPED_TRACE(format.toStdString());
    const QString target = exported(format);
    const auto before = readBack(format, readAll(target));
    ASSERT_TRUE(ExportMetadata::apply(source, target, true, 300));
    auto image = openImage(target);
    EXPECT_EQ(exifText(image->exifData(), "Exif.Image.Make"), "Vornel");
    EXPECT_EQ(exifText(image->exifData(), "Exif.Image.Model"), "Synthetic One");
    EXPECT_EQ(exifText(image->exifData(), "Exif.Image.Orientation"), "1");
    EXPECT_EQ(exifText(image->exifData(), "Exif.Image.DNGVersion"), std::nullopt);
    expectPictureKept(before, readBack(format, readAll(target)));
  }
}

// A camera whose maker notes exiv2 knows: their values, and the exposure
// time, lie away from their directory entries, so a file that moves them
// without mending their offsets reads them wrong.
QString writeMakerNoteSource(const QString &path) {
  test::JpegFixture jpeg{.width = 16, .height = 16};
  jpeg.samples.assign(16 * 16 * 3, 128);
  const Bytes bytes = test::make_jpeg(jpeg);
  writeAll(path, QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
  auto image = openImage(path);
  Exiv2::ExifData &exif = image->exifData();
  // Exiv2 chooses how to read maker notes by the Make, so it has to fit the maker-note key set
  // below.
  exif["Exif.Image.Make"] = "Canon";
  exif["Exif.Image.Model"] = "Canon EOS Field";
  // A rational takes 8 bytes and the owner name more still, while a directory entry has room for
  // 4. Both are therefore stored elsewhere and reached through an offset.
  exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
  exif["Exif.Canon.OwnerName"] = "Harbour Master of the Eastern Docks";
  exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
  image->iptcData()["Iptc.Application2.Caption"] = "Harbour at dawn";
  image->xmpData()["Xmp.dc.creator"] = "Ana";
  image->writeMetadata();
  return path;
}

// Two TIFF directories: the second one appended, a copy of the first.
QByteArray withSecondDirectory(const QByteArray &tiff) {
  const auto first = qFromLittleEndian<quint32>(tiff.constData() + 4);
  const auto count = qFromLittleEndian<quint16>(tiff.constData() + first);
  // A directory is a 2-byte count, 12 bytes for each entry and a 4-byte offset to the next
  // directory. Starting at 8 with 10 entries, that offset lies at 8 + 2 + 120 = 130.
  const qsizetype nextField = first + 2 + 12 * count;
  QByteArray result = tiff;
  // TIFF directories begin at an even offset, so an odd file gets one byte of padding.
  if (result.size() % 2) result.append('\0');
  const auto second = quint32(result.size());
  // Four zero bytes in place of a next offset end the chain at the copy.
  result += tiff.mid(first, 2 + 12 * count) + QByteArray(4, '\0');
  qToLittleEndian(second, result.data() + nextField);
  return result;
}

TEST_F(ExportMetadataTest, MakerNotesAndOutOfLineValuesReadTheSameInEveryLayout) {
  const QString source = writeMakerNoteSource(work_->filePath("camera.jpg"));
  const auto fixtureTiff = [](bool bigEndian) {
    test::TiffFixture tiff{.width = 64, .height = 64, .bits = 16, .icc = test::gray_gamma_profile(2.2)};
    tiff.big_endian = bigEndian;
    for (std::uint32_t i = 0; i < 64 * 64 * 3; ++i) {
      // The product wraps at 32 bits and its upper half is the sample, so neighbours differ
      // widely: i = 1 gives 40503. Misplaced strips or swapped bytes would then be hard to miss.
      const auto sample = std::uint16_t(i * 2654435761u >> 16);
      tiff.samples.insert(tiff.samples.end(), {std::uint8_t(sample), std::uint8_t(sample >> 8)});
    }
    const Bytes bytes = test::make_tiff(tiff);
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
  };
  struct Case {
    const char *name;
    QString format;
    QByteArray file;
  };
  // Files from the engine and hand-built TIFFs in both byte orders go through the same checks,
  // because offsets must be written in the order and layout of the file that receives them.
  const Case cases[] = {
      {"engine JPEG", "jpeg", engineFiles_.value("jpeg")},
      {"engine TIFF", "tiff", engineFiles_.value("tiff")},
      {"TIFF in strips, little-endian", "tiff", fixtureTiff(false)},
      {"TIFF in strips, big-endian", "tiff", fixtureTiff(true)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString target = work_->filePath(QStringLiteral("photo_graded.") + (c.format == "jpeg" ? "jpg" : "tif"));
    writeAll(target, c.file);
    const auto before = readBack(c.format, c.file);
    ASSERT_TRUE(before);

    ASSERT_TRUE(ExportMetadata::apply(source, target, true, 240));

    expectPictureKept(before, readBack(c.format, readAll(target)));
    auto image = openImage(target);
    const Exiv2::ExifData &exif = image->exifData();
    EXPECT_EQ(exifText(exif, "Exif.Image.Model"), "Canon EOS Field");
    // Reads right only if the offset to the value was adjusted to its place in the new file; the
    // owner name tests the same for maker notes.
    EXPECT_EQ(exifText(exif, "Exif.Photo.ExposureTime"), "1/250");
    EXPECT_EQ(exifText(exif, "Exif.Canon.OwnerName"), "Harbour Master of the Eastern Docks");
    EXPECT_EQ(exifText(exif, "Exif.GPSInfo.GPSLatitudeRef"), "N");
    EXPECT_EQ(exifText(exif, "Exif.Image.XResolution"), "240/1");
    EXPECT_EQ(exifText(exif, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(image->iptcData()["Iptc.Application2.Caption"].toString(), "Harbour at dawn");
    EXPECT_EQ(image->xmpData()["Xmp.dc.creator"].toString(), "Ana");
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
  }
}

// The tags describe one image, so a file with a second directory is refused: apply returns false,
// the bytes stay the same and one warning is logged.
TEST_F(ExportMetadataTest, ATiffWithMoreThanOneImageIsLeftAsItWas) {
  const QString target = work_->filePath("pages.tif");
  const QByteArray pages = withSecondDirectory(engineFiles_.value("tiff"));
  writeAll(target, pages);
  ExportLogCapture log;
  EXPECT_FALSE(ExportMetadata::apply(source_, target, false, 300));
  EXPECT_EQ(readAll(target), pages);
  EXPECT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(leftovers().isEmpty());
}

TEST(JpegScanStart, FindsTheFirstScanAfterEveryHeaderSegment) {
  struct Case {
    const char *name;
    const char *hex;
    std::optional<qsizetype> start;
  };
  // A segment's length counts its own two bytes but not the marker: in the first case the segment
  // at 2 with length 4 ends at 2 + 2 + 4 = 8, where the scan marker stands. Skipping by length
  // also keeps the FFDA inside the third case's segment from being taken for the scan. A length of
  // 1 can't cover its own field, and 0x40 runs past an 8-byte file.
  const Case cases[] = {
      {"one segment", "FFD8 FFE0 0004 0000 FFDA 0002 1234 FFD9", 8},
      {"fill bytes before a marker", "FFD8 FFFFDB 0004 0000 FFDA 0002", 9},
      {"a segment holding FF bytes", "FFD8 FFE1 0006 FFDA FFD9 FFDA 0002", 10},
      {"the image ends before a scan", "FFD8 FFE0 0004 0000 FFD9", std::nullopt},
      {"a length running past the end", "FFD8 FFE0 0040 0000", std::nullopt},
      {"bytes between segments", "FFD8 FFE0 0004 0000 00 FFDA 0002", std::nullopt},
      {"a length below its own size", "FFD8 FFE0 0001 FFDA", std::nullopt},
      {"no JPEG", "8950 4E47 0D0A 1A0A", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(jpegScanStart(QByteArray::fromHex(QByteArray(c.hex).replace(' ', ""))), c.start);
  }
}

TEST(ImageDensity, HeadersAreSetOrAddedAndNothingElseChanges) {
  test::JpegFixture jpegFixture{.width = 4, .height = 4};
  jpegFixture.samples.assign(4 * 4 * 3, 10);
  jpegFixture.exif = test::exif_with_orientation(1);
  const Bytes jpegBytes = test::make_jpeg(jpegFixture);
  QByteArray jpeg(reinterpret_cast<const char *>(jpegBytes.data()), qsizetype(jpegBytes.size()));
  // Without the JFIF header the encoder wrote, as some writers leave it.
  if (jpeg.mid(6, 4) == "JFIF") jpeg.remove(2, 2 + qFromBigEndian<quint16>(jpeg.constData() + 4));
  ASSERT_NE(jpeg.mid(6, 4), "JFIF");

  const auto dense = withJfifDensity(jpeg, 240);
  ASSERT_TRUE(dense);
  EXPECT_EQ(dense->mid(6, 5), QByteArray("JFIF", 5));
  EXPECT_EQ(jfifDensity(*dense), 240);
  // Unit 1 means dots per inch; without it the 240 would not be read as a resolution.
  EXPECT_EQ((*dense)[13], 1);
  const auto decoded = test::read_back_jpeg(bytesOf(*dense));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->samples, test::read_back_jpeg(jpegBytes)->samples);
  EXPECT_EQ(withJfifDensity(*dense, 300)->size(), dense->size()) << "an existing header is set, not added";

  test::PngFixture pngFixture{.width = 2, .height = 2};
  pngFixture.samples.assign(2 * 2 * 3, 77);
  const Bytes pngBytes = test::make_png(pngFixture);
  const QByteArray png(reinterpret_cast<const char *>(pngBytes.data()), qsizetype(pngBytes.size()));
  // Stamped twice with different values: the first call adds the chunk, the second must replace
  // it, or a reader could still find the 72.
  const auto once = withPngDensity(png, 72);
  ASSERT_TRUE(once);
  const auto twice = withPngDensity(*once, 300);
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->count("pHYs"), 1);
  EXPECT_EQ(pngPixelsPerMetre(*twice), 11811u);
  const auto readBack = test::read_back_png(bytesOf(*twice));
  ASSERT_TRUE(readBack) << "chunk checksums hold";
  EXPECT_EQ(readBack->samples, test::read_back_png(pngBytes)->samples);

  // Each writer gives nullopt for the other format's data instead of inserting a header into it.
  EXPECT_EQ(withJfifDensity(png, 300), std::nullopt);
  EXPECT_EQ(withPngDensity(jpeg, 300), std::nullopt);
}

}  // namespace
}  // namespace vornel::exporting
