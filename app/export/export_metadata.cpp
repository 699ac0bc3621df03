#include "export/export_metadata.h"

#include "bridge/exiv2_setup.h"
#include "export/export_log.h"
#include "export/export_preset.h"
#include "export/image_density.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

namespace vornel::exporting::ExportMetadata {

namespace {

// Why a rewrite gave up; logged once by the public calls.
struct Failure {
  QString reason;
};

// Tags of the first directory that describe how a file lays out its pixels,
// or that carry other metadata blocks in a TIFF. They belong to the file that
// holds them and never move to another.
bool isLayoutTag(quint16 tag) {
  static const std::set<quint16> tags{
      0x00fe, 0x00ff, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107, 0x0108, 0x0109, 0x010a,
      0x0111, 0x0115, 0x0116, 0x0117, 0x0118, 0x0119, 0x011c, 0x0122, 0x0123, 0x013d, 0x0140,
      0x0142, 0x0143, 0x0144, 0x0145, 0x014a, 0x0152, 0x0153, 0x0154, 0x0155, 0x015b, 0x0200,
      0x0201, 0x0202, 0x0203, 0x0205, 0x0206, 0x0207, 0x0208, 0x0209, 0x0211, 0x0212, 0x0213,
      0x828d, 0x828e,
      0x02bc, 0x83bb, 0x8649,  // XMP, IPTC and Photoshop blocks: exiv2 writes its own
      0x8769, 0x8825,          // pointers to the Exif and GPS directories: exiv2 makes them
  };
  return tags.contains(tag);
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

bool isGpsXmpKey(const std::string &key) { return key.rfind("Xmp.exif.GPS", 0) == 0; }

bool carriesOver(const Exiv2::Exifdatum &datum, bool includeLocation) {
  const std::string group = datum.groupName();
  const quint16 tag = datum.tag();
  if (isColourHintTag(group, tag)) return false;
  if (group == "Image") return !isLayoutTag(tag) && tag < firstDngTag;
  if (group == "Photo") return tag != 0x9102;  // compressed bits per pixel: the source's coding
  if (group == "GPSInfo") return includeLocation;
  // Maker notes stay; the thumbnail, sub-images and interoperability
  // directory do not.
  return Exiv2::ExifTags::isMakerGroup(group);
}

// What the exported file itself must keep: its layout (for a TIFF) and its
// colour profile.
Exiv2::ExifData ownTags(const Exiv2::ExifData &exported) {
  Exiv2::ExifData kept;
  for (const auto &datum : exported)
    if (datum.groupName() == "Image" && (isLayoutTag(datum.tag()) || datum.tag() == iccProfileTag)) kept.add(datum);
  return kept;
}

void setResolution(Exiv2::ExifData &exif, qint64 dpi) {
  const auto value = static_cast<std::uint32_t>(std::clamp<qint64>(dpi, 1, 0x7fffffff));
  exif["Exif.Image.XResolution"] = Exiv2::URational(value, 1);
  exif["Exif.Image.YResolution"] = Exiv2::URational(value, 1);
  exif["Exif.Image.ResolutionUnit"] = static_cast<std::uint16_t>(2);
}

using ImagePtr = std::unique_ptr<Exiv2::Image>;

ImagePtr openImage(const QString &path, const char *role) {
  try {
    ImagePtr image(Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString()).release());
    image->readMetadata();
    return image;
  } catch (const std::exception &error) {
    throw Failure{QStringLiteral("%1 unreadable (%2)").arg(QLatin1StringView(role), QString::fromUtf8(error.what()))};
  }
}

// The exported file, read into memory so that exiv2 writes a copy and never
// the file itself.
struct Exported {
  QByteArray bytes;
  ImagePtr image;
};

Exported openExported(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw Failure{QStringLiteral("export unreadable (%1)").arg(file.errorString())};
  Exported exported{file.readAll(), {}};
  if (file.error() != QFileDevice::NoError) throw Failure{QStringLiteral("export unreadable (%1)").arg(file.errorString())};
  try {
    exported.image.reset(Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(exported.bytes.constData()),
                                                   static_cast<long>(exported.bytes.size()))
                             .release());
    exported.image->readMetadata();
  } catch (const std::exception &error) {
    throw Failure{QStringLiteral("export unreadable (%1)").arg(QString::fromUtf8(error.what()))};
  }
  const int type = exported.image->imageType();
  if (type != Exiv2::ImageType::jpeg && type != Exiv2::ImageType::png && type != Exiv2::ImageType::tiff)
    throw Failure{QStringLiteral("export is no JPEG, PNG or TIFF")};
  return exported;
}

// The rewritten file: exiv2's result with the density that exiv2 leaves out.
QByteArray rewrittenBytes(Exiv2::Image &image, qint64 dpi) {
  try {
    image.writeMetadata();
  } catch (const std::exception &error) {
    throw Failure{QStringLiteral("metadata not written (%1)").arg(QString::fromUtf8(error.what()))};
  }
  Exiv2::BasicIo &io = image.io();
  const QByteArray written = QByteArray::fromRawData(reinterpret_cast<const char *>(io.mmap()),
                                                     static_cast<qsizetype>(io.size()));
  const int type = image.imageType();
  const std::optional<QByteArray> withDensity = type == Exiv2::ImageType::jpeg  ? withJfifDensity(written, dpi)
                                                : type == Exiv2::ImageType::png ? withPngDensity(written, dpi)
                                                                                : withTiffResolution(written, dpi);
  if (!withDensity) throw Failure{QStringLiteral("density not written")};
  return *withDensity;
}

// Writes the new contents beside the target and renames them over it, so the
// target is either untouched or whole.
void replaceFile(const QString &target, const QByteArray &contents) {
  const QFileInfo info(target);
  const QString tempPath = info.absoluteDir().filePath(QStringLiteral(".vornel-meta-%1.%2")
                                                           .arg(uuidText(QUuid::createUuid()), info.suffix()));
  QFile temp(tempPath);
  const auto fail = [&](const QString &reason) {
    temp.close();
    QFile::remove(tempPath);
    return Failure{reason};
  };
  if (!temp.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    throw Failure{QStringLiteral("no temporary file (%1)").arg(temp.errorString())};
  if (temp.write(contents) != contents.size() || !temp.flush())
    throw fail(QStringLiteral("temporary file not written (%1)").arg(temp.errorString()));
  temp.close();
  temp.setPermissions(info.permissions());
  if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(target).constData()) != 0)
    throw fail(QStringLiteral("not replaced (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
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
    Exported exported = openExported(exportedPath);
    Exiv2::Image &image = *exported.image;

    Exiv2::ExifData exif = ownTags(image.exifData());
    for (const auto &datum : source->exifData())
      if (carriesOver(datum, includeLocation)) exif.add(datum);
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(1);
    setResolution(exif, dpi);
    for (const char *key : {"Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension"}) {
      const auto found = exif.findKey(Exiv2::ExifKey(key));
      if (found == exif.end()) continue;
      const bool across = key == std::string_view("Exif.Photo.PixelXDimension");
      found->setValue(std::to_string(across ? image.pixelWidth() : image.pixelHeight()));
    }

    Exiv2::XmpData xmp = source->xmpData();
    if (!includeLocation) {
      for (auto it = xmp.begin(); it != xmp.end();) it = isGpsXmpKey(it->key()) ? xmp.erase(it) : std::next(it);
    }
    if (xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end()) xmp["Xmp.tiff.Orientation"] = "1";

    // One by one: clearing or setting metadata as a whole would also replace
    // the exported file's colour profile.
    image.setExifData(exif);
    image.setIptcData(source->iptcData());
    image.setXmpData(xmp);
    replaceFile(exportedPath, rewrittenBytes(image, dpi));
  });
}

bool stampResolution(const QString &exportedPath, qint64 dpi) {
  return logged(exportedPath, [&] {
    Exported exported = openExported(exportedPath);
    Exiv2::Image &image = *exported.image;
    Exiv2::ExifData exif = ownTags(image.exifData());
    setResolution(exif, dpi);
    image.setExifData(exif);
    image.setIptcData({});
    image.setXmpData({});
    replaceFile(exportedPath, rewrittenBytes(image, dpi));
  });
}

}  // namespace vornel::exporting::ExportMetadata
