#include "export/export_metadata.h"

#include "files/exiv2_setup.h"
#include "files/file_contents.h"
#include "files/regular_file.h"
#include "export/export_log.h"
#include "export/file_range_copy.h"
#include "export/image_density.h"
#include "export/jpeg_scan.h"
#include "export/tiff_head.h"

#include <QFile>
#include <QSize>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace vornel::exporting::ExportMetadata {

namespace {

// Why a rewrite gave up; logged once by the public calls.
struct Failure {
  QString reason;
};

// Tags of the first directory that describe how a file lays out its pixels.
// They belong to the file that holds them and never move to another.
bool isImageStructureTag(quint16 tag) {
  static const std::set<quint16> tags{
      0x00fe, 0x00ff, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107, 0x0108, 0x0109, 0x010a, 0x0111,
      0x0115, 0x0116, 0x0117, 0x0118, 0x0119, 0x011c, 0x0122, 0x0123, 0x013d, 0x0140, 0x0142, 0x0143,
      0x0144, 0x0145, 0x014a, 0x0152, 0x0153, 0x0154, 0x0155, 0x015b, 0x0200, 0x0201, 0x0202, 0x0203,
      0x0205, 0x0206, 0x0207, 0x0208, 0x0209, 0x0211, 0x0212, 0x0213, 0x828d, 0x828e,
  };
  return tags.contains(tag);
}

// Tags of a TIFF's first directory that carry other metadata blocks, or point
// to the Exif and GPS directories: the writer makes its own.
bool isMetadataBlockTag(quint16 tag) {
  return tag == 0x02bc || tag == 0x83bb || tag == 0x8649 || tag == 0x8769 || tag == 0x8825;
}

// How the source's pixels related to colour; the exported file's profile
// says that for its own pixels.
bool isColourHintTag(const std::string &group, quint16 tag) {
  if (group == "Image") return tag == 0x012d || tag == 0x013e || tag == 0x013f || tag == 0x0214 || tag == 0x8773;
  if (group == "Photo") return tag == 0xa001 || tag == 0xa005 || tag == 0xa500;
  return false;
}

constexpr quint16 iccProfileTag = 0x8773;
// DNG's raw-processing tags start here; on a TIFF they would make it pass for
// a DNG.
constexpr quint16 firstDngTag = 0xc612;

// What the exported file itself keeps of its first directory: its layout and
// its colour profile.
bool isOwnTag(quint16 tag) { return isImageStructureTag(tag) || tag == iccProfileTag; }

bool isGpsXmpKey(const std::string &key) { return key.rfind("Xmp.exif.GPS", 0) == 0; }

bool carriesOver(const Exiv2::Exifdatum &datum, bool includeLocation) {
  const std::string group = datum.groupName();
  const quint16 tag = datum.tag();
  if (isColourHintTag(group, tag)) return false;
  if (group == "Image") return !isImageStructureTag(tag) && !isMetadataBlockTag(tag) && tag < firstDngTag;
  if (group == "Photo") return tag != 0x9102;  // compressed bits per pixel: the source's coding
  if (group == "GPSInfo") return includeLocation;
  // Maker notes stay; the thumbnail, sub-images and interoperability
  // directory do not.
  return Exiv2::ExifTags::isMakerGroup(group);
}

Exiv2::ExifData ownTags(const Exiv2::ExifData &exported) {
  Exiv2::ExifData kept;
  for (const auto &datum : exported)
    if (datum.groupName() == "Image" && isOwnTag(datum.tag())) kept.add(datum);
  return kept;
}

void setResolution(Exiv2::ExifData &exif, qint64 dpi) {
  const auto value = static_cast<std::uint32_t>(std::clamp<qint64>(dpi, 1, 0x7fffffff));
  exif["Exif.Image.XResolution"] = Exiv2::URational(value, 1);
  exif["Exif.Image.YResolution"] = Exiv2::URational(value, 1);
  exif["Exif.Image.ResolutionUnit"] = static_cast<std::uint16_t>(2);
}

struct Metadata {
  Exiv2::ExifData exif;
  Exiv2::IptcData iptc;
  Exiv2::XmpData xmp;
};

// The new metadata, from the exported file's own Exif tags and pixel size.
using Compose = std::function<Metadata(const Exiv2::ExifData &own, QSize size)>;

using ImagePtr = std::unique_ptr<Exiv2::Image>;

ImagePtr openImage(const QString &path, const char *role) {
  QFile file;
  QString failure;
  if (!bridge::openRegularFile(file, path, &failure))
    throw Failure{QStringLiteral("%1 unreadable (%2)").arg(QLatin1StringView(role), failure)};
  try {
    ImagePtr image(Exiv2::ImageFactory::open(bridge::openedFilePath(file)).release());
    image->readMetadata();
    return image;
  } catch (const std::exception &error) {
    throw Failure{QStringLiteral("%1 unreadable (%2)").arg(QLatin1StringView(role), QString::fromUtf8(error.what()))};
  }
}

// Metadata read from bytes in memory, which must outlive the image.
ImagePtr openBytes(QByteArrayView bytes) {
  try {
    ImagePtr image(
        Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.data()), static_cast<long>(bytes.size()))
            .release());
    image->readMetadata();
    return image;
  } catch (const std::exception &error) {
    throw Failure{QStringLiteral("export unreadable (%1)").arg(QString::fromUtf8(error.what()))};
  }
}

// What exiv2 wrote after the metadata was set.
QByteArray written(Exiv2::Image &image, const Metadata &metadata) {
  try {
    // One by one: clearing or setting metadata as a whole would also replace
    // the exported file's colour profile.
    image.setExifData(metadata.exif);
    image.setIptcData(metadata.iptc);
    image.setXmpData(metadata.xmp);
    image.writeMetadata();
  } catch (const std::exception &error) {
    throw Failure{QStringLiteral("metadata not written (%1)").arg(QString::fromUtf8(error.what()))};
  }
  Exiv2::BasicIo &io = image.io();
  return QByteArray(reinterpret_cast<const char *>(io.mmap()), static_cast<qsizetype>(io.size()));
}

// The exported file, mapped: only its metadata is read, and its pixels go to
// the new file inside the kernel.
struct Exported {
  QFile file;
  QByteArrayView bytes;

  explicit Exported(const QString &path) : file(path) {
    if (!file.open(QIODevice::ReadOnly))
      throw Failure{QStringLiteral("export unreadable (%1)").arg(file.errorString())};
    const uchar *mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr;
    if (mapped == nullptr) throw Failure{QStringLiteral("export unreadable (%1)").arg(file.errorString())};
    bytes = QByteArrayView(mapped, file.size());
  }
};

// A new file: `front`, then `tailLength` bytes of the exported file from
// `tailFrom`.
struct Replacement {
  QByteArray front;
  qint64 tailFrom = 0;
  qint64 tailLength = 0;
};

// Replaces the target whole (saveFileAtomically's way), so it is either
// untouched or whole and a kill leaves nothing beside it.
void replaceFile(Exported &exported, const Replacement &replacement) {
  const int source = exported.file.handle();
  const auto write = [&](int file) {
    return bridge::writeAllBytes(file, replacement.front) &&
           (replacement.tailLength == 0 ||
            copyFileRange(source, replacement.tailFrom, file, replacement.front.size(), replacement.tailLength));
  };
  QString failure;
  if (!bridge::replaceFileWith(exported.file.fileName(), write, &failure))
    throw Failure{QStringLiteral("not replaced (%1)").arg(failure)};
}

// A JPEG's header segments go through exiv2 as a file of their own; the
// compressed image after them is copied as it is.
Replacement rewriteJpeg(QByteArrayView jpeg, qint64 dpi, const Compose &compose) {
  static const QByteArray endOfImage = QByteArray::fromHex("FFD9");
  const auto scanStart = jpegScanStart(jpeg);
  if (!scanStart) throw Failure{QStringLiteral("export is a JPEG without an image")};
  const QByteArray headers = jpeg.first(*scanStart).toByteArray() + endOfImage;
  const ImagePtr image = openBytes(headers);
  const Metadata metadata = compose(ownTags(image->exifData()), QSize(image->pixelWidth(), image->pixelHeight()));
  QByteArray front = written(*image, metadata);
  if (!front.startsWith("\xFF\xD8") || !front.endsWith(endOfImage))
    throw Failure{QStringLiteral("metadata not written (unexpected JPEG headers)")};
  front.chop(endOfImage.size());
  const auto withDensity = withJfifDensity(front, dpi);
  if (!withDensity) throw Failure{QStringLiteral("density not written")};
  return Replacement{*withDensity, *scanStart, jpeg.size() - *scanStart};
}

Replacement rewritePng(QByteArrayView png, qint64 dpi, const Compose &compose) {
  const ImagePtr image = openBytes(png);
  const Metadata metadata = compose(ownTags(image->exifData()), QSize(image->pixelWidth(), image->pixelHeight()));
  const auto withDensity = withPngDensity(written(*image, metadata), dpi);
  if (!withDensity) throw Failure{QStringLiteral("density not written")};
  return Replacement{*withDensity};
}

// A TIFF gets a new head with the metadata and its own directory entries;
// the whole file follows it as it was.
Replacement rewriteTiff(QByteArrayView tiff, const Compose &compose) {
  const auto directory = TiffHead::firstDirectory(tiff);
  if (!directory) throw Failure{QStringLiteral("export unreadable (no TIFF directory)")};
  const auto width = TiffHead::number(*directory, 0x0100);
  const auto height = TiffHead::number(*directory, 0x0101);
  if (!width || !height) throw Failure{QStringLiteral("export unreadable (no image size)")};
  // The head keeps the file's own entries itself.
  const Metadata metadata = compose({}, QSize(int(*width), int(*height)));

  Exiv2::Blob exif;
  std::string xmp;
  Exiv2::DataBuf iptc;
  try {
    Exiv2::ExifParser::encode(exif, directory->littleEndian ? Exiv2::littleEndian : Exiv2::bigEndian, metadata.exif);
    if (!metadata.xmp.empty() && Exiv2::XmpParser::encode(xmp, metadata.xmp) != 0)
      throw Failure{QStringLiteral("metadata not written (XMP)")};
    iptc = Exiv2::IptcParser::encode(metadata.iptc);
  } catch (const std::exception &error) {
    throw Failure{QStringLiteral("metadata not written (%1)").arg(QString::fromUtf8(error.what()))};
  }
  const auto head = TiffHead::head(tiff, *directory, isOwnTag,
                                   QByteArrayView(reinterpret_cast<const char *>(exif.data()), qsizetype(exif.size())),
                                   QByteArrayView(xmp.data(), qsizetype(xmp.size())),
                                   QByteArrayView(reinterpret_cast<const char *>(iptc.pData_), qsizetype(iptc.size_)));
  if (!head) throw Failure{QStringLiteral("export has a TIFF layout that cannot take metadata")};
  return Replacement{*head, 0, tiff.size()};
}

void rewrite(const QString &exportedPath, qint64 dpi, const Compose &compose) {
  Exported exported(exportedPath);
  const QByteArrayView bytes = exported.bytes;
  static const QByteArray pngSignature = QByteArray::fromHex("89504E470D0A1A0A");
  Replacement replacement;
  if (bytes.startsWith(QByteArrayView("\xFF\xD8", 2)))
    replacement = rewriteJpeg(bytes, dpi, compose);
  else if (bytes.startsWith(pngSignature))
    replacement = rewritePng(bytes, dpi, compose);
  else if (bytes.startsWith(QByteArrayView("II*\0", 4)) || bytes.startsWith(QByteArrayView("MM\0*", 4)))
    replacement = rewriteTiff(bytes, compose);
  else
    throw Failure{QStringLiteral("export is no JPEG, PNG or TIFF")};
  replaceFile(exported, replacement);
}

template <class Rewrite>
bool logged(const QString &exportedPath, Rewrite rewrite) {
  try {
    bridge::ensureExiv2();
    rewrite();
    return true;
  } catch (const Failure &failure) {
    qCWarning(exportLog).noquote() << "Metadata of" << exportedPath << "left as exported:" << failure.reason;
  } catch (const std::exception &error) {
    qCWarning(exportLog).noquote() << "Metadata of" << exportedPath << "left as exported:" << error.what();
  }
  return false;
}

}  // namespace

bool apply(const QString &sourcePath, const QString &exportedPath, bool includeLocation, qint64 dpi) {
  return logged(exportedPath, [&] {
    const auto source = openImage(sourcePath, "source");
    rewrite(exportedPath, dpi, [&](const Exiv2::ExifData &own, QSize size) {
      Metadata metadata{own, source->iptcData(), source->xmpData()};
      for (const auto &datum : source->exifData())
        if (carriesOver(datum, includeLocation)) metadata.exif.add(datum);
      metadata.exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(1);
      setResolution(metadata.exif, dpi);
      for (const char *key : {"Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension"}) {
        const auto found = metadata.exif.findKey(Exiv2::ExifKey(key));
        if (found == metadata.exif.end()) continue;
        const bool across = key == std::string_view("Exif.Photo.PixelXDimension");
        found->setValue(std::to_string(across ? size.width() : size.height()));
      }
      Exiv2::XmpData &xmp = metadata.xmp;
      if (!includeLocation) {
        for (auto it = xmp.begin(); it != xmp.end();) it = isGpsXmpKey(it->key()) ? xmp.erase(it) : std::next(it);
      }
      if (xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end()) xmp["Xmp.tiff.Orientation"] = "1";
      return metadata;
    });
  });
}

bool stampResolution(const QString &exportedPath, qint64 dpi) {
  return logged(exportedPath, [&] {
    rewrite(exportedPath, dpi, [&](const Exiv2::ExifData &own, QSize) {
      Metadata metadata{own, {}, {}};
      setResolution(metadata.exif, dpi);
      return metadata;
    });
  });
}

}  // namespace vornel::exporting::ExportMetadata
