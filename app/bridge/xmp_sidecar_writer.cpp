#include "bridge/xmp_sidecar_writer.h"

#include "bridge/file_contents.h"
#include "bridge/photo_file_replacement.h"
#include "bridge/serialized_file_writes.h"
#include "bridge/xmp_metadata.h"
#include "bridge/xmp_packet.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

namespace vornel::bridge {

using library::LibraryPhoto;
using library::PhotoCullState;

namespace {

std::optional<QString> readUtf8File(const QString &path) {
  const auto bytes = readWholeFile(path);
  if (!bytes) return std::nullopt;
  // A byte-order mark stays in the text so that an edited file keeps it.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(*bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// The existing sidecar's text with the marks set. Attributes in the double-
// quoted form are edited in place so that every other byte stays; any other
// form (property elements, a description without them) goes through the XMP
// toolkit, which writes them as attributes. Either way the result must read
// back as the marks asked for, or nothing is stored.
std::optional<QString> sidecarTextWithMarks(QString text, const PhotoCullState &cull) {
  const auto label = xmp::labelToStore(cull.flag, xmp::firstAttributeValue(text, xmp::labelAttribute));
  const bool labelInPlace = !label || xmp::firstAttributeValue(text, xmp::labelAttribute);
  std::optional<QString> updated;
  if (labelInPlace && xmp::replaceAttributeValues(text, xmp::ratingAttribute, QString::number(cull.rating))) {
    if (label) xmp::replaceAttributeValues(text, xmp::labelAttribute, *label);
    updated = std::move(text);
  } else {
    updated = xmp::rewritePacketWithMarks(text, cull);
  }
  if (!updated) return std::nullopt;
  const PhotoCullState stored = xmp::cullStateFromAttributes(*updated);
  if (stored != cull) return std::nullopt;
  return updated;
}

}  // namespace

QString XmpSidecarWriter::sidecarPath(const QString &photoPath) {
  const QFileInfo photo(photoPath);
  const QString name = photo.fileName();
  const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
  const QString baseName = lastDot > 0 ? name.left(lastDot) : name;
  return photo.dir().filePath(baseName + QLatin1String(".xmp"));
}

PhotoCullState XmpSidecarWriter::readCullState(const LibraryPhoto &photo) {
  return tryReadCullState(photo).value_or(PhotoCullState());
}

std::optional<PhotoCullState> XmpSidecarWriter::tryReadCullState(const LibraryPhoto &photo) {
  if (!photo.isRaw) return xmp::tryReadEmbedded(photo.url.toLocalFile());
  if (!photo.pairedSidecarURL) {
    if (!QFileInfo(photo.url.toLocalFile()).isReadable()) return std::nullopt;
    return PhotoCullState();
  }
  const auto text = readUtf8File(photo.pairedSidecarURL->toLocalFile());
  if (!text) return std::nullopt;
  return xmp::cullStateFromAttributes(*text);
}

bool XmpSidecarWriter::write(const PhotoCullState &cull, const LibraryPhoto &photo) {
  return photo.isRaw ? writeSidecar(cull, photo) : writeEmbedded(cull, photo);
}

bool XmpSidecarWriter::writeSidecar(const PhotoCullState &cull, const LibraryPhoto &photo) {
  // The paired sidecar is the one every reader uses; writing beside it under
  // another name would store marks nobody reads.
  const QString target =
      photo.pairedSidecarURL ? photo.pairedSidecarURL->toLocalFile() : sidecarPath(photo.url.toLocalFile());
  return runSerializedWrite(target, [&] {
    std::optional<QString> text;
    if (QFileInfo::exists(target)) {
      // A file we cannot read as text may hold anything: leave it alone.
      const auto existing = readUtf8File(target);
      if (!existing) return false;
      text = sidecarTextWithMarks(*existing, cull);
    } else {
      text = xmp::createXmpContent(cull, QDateTime::currentDateTime());
    }
    return text && saveFileAtomically(target, text->toUtf8());
  });
}

bool XmpSidecarWriter::writeEmbedded(const PhotoCullState &cull, const LibraryPhoto &photo) {
  const QString photoPath = photo.url.toLocalFile();
  return runSerializedWrite(photoPath, [&] {
    const auto original = readWholeFile(photoPath);
    if (!original) return false;
    const auto rewritten = xmp::withEmbeddedMarks(*original, cull);
    return rewritten && replacePhotoFile(photoPath, *rewritten);
  });
}

}  // namespace vornel::bridge
