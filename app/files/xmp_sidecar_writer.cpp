#include "files/xmp_sidecar_writer.h"

#include "files/file_contents.h"
#include "files/photo_file_replacement.h"
#include "files/serialized_file_writes.h"
#include "files/xmp_metadata.h"
#include "files/xmp_packet.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <functional>
#include <optional>

namespace vornel::bridge {

using library::LibraryPhoto;
using library::PhotoCullState;

namespace {

std::optional<QString> utf8Text(const QByteArray &bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// The existing sidecar with the marks set and every other byte as it was,
// reading back as the marks asked for. A file that is not UTF-8 text or not
// XMP the toolkit can read may hold anything: it is left alone.
std::optional<QByteArray> sidecarWithMarks(const QByteArray &existing, const PhotoCullState &cull) {
  if (!utf8Text(existing)) return std::nullopt;
  return xmp::packetWithMarks(existing, cull);
}

// What a sidecar holds, judged as the writer judges it.
std::optional<PhotoCullState> sidecarMarks(const QByteArray &existing) {
  if (!utf8Text(existing)) return std::nullopt;
  return xmp::packetMarks(existing);
}

// One write to the file at a time; a write superseded before it ran counts
// as stored.
MarkWrite serializedMarkWrite(const QString &filePath, const std::function<MarkWrite()> &write) {
  MarkWrite outcome;
  runSerializedWrite(filePath, [&] {
    // The new bytes are made from the file's own.
    settleBeforeRewrite(filePath);
    outcome = write();
    return outcome.stored();
  });
  return outcome;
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
  const auto bytes = readWholeFile(photo.pairedSidecarURL->toLocalFile());
  if (!bytes) return std::nullopt;
  return sidecarMarks(*bytes);
}

MarkWrite XmpSidecarWriter::write(const PhotoCullState &cull, const LibraryPhoto &photo) {
  return photo.isRaw ? writeSidecar(cull, photo) : writeEmbedded(cull, photo);
}

MarkWrite XmpSidecarWriter::writeSidecar(const PhotoCullState &cull, const LibraryPhoto &photo) {
  // The paired sidecar is the one every reader uses; writing beside it under
  // another name would store marks nobody reads.
  const QString target =
      photo.pairedSidecarURL ? photo.pairedSidecarURL->toLocalFile() : sidecarPath(photo.url.toLocalFile());
  return serializedMarkWrite(target, [&]() -> MarkWrite {
    QByteArray bytes;
    if (QFileInfo::exists(target)) {
      const auto existing = readWholeFile(target);
      if (!existing) return MarkWriteFailure::other;
      const auto marked = sidecarWithMarks(*existing, cull);
      if (!marked) return MarkWriteFailure::unreadableMetadata;
      bytes = *marked;
    } else {
      bytes = xmp::createXmpContent(cull, QDateTime::currentDateTime()).toUtf8();
    }
    if (!saveFileAtomically(target, bytes)) return markWriteFailureFromErrno(errno);
    return {};
  });
}

MarkWrite XmpSidecarWriter::writeEmbedded(const PhotoCullState &cull, const LibraryPhoto &photo) {
  const QString photoPath = photo.url.toLocalFile();
  return serializedMarkWrite(photoPath, [&]() -> MarkWrite {
    const auto original = readWholeFile(photoPath);
    if (!original) return MarkWriteFailure::other;
    const auto rewritten = xmp::withEmbeddedMarks(*original, cull);
    if (const auto *failure = std::get_if<MarkWriteFailure>(&rewritten)) return *failure;
    if (!replacePhotoFile(photoPath, std::get<QByteArray>(rewritten))) return markWriteFailureFromErrno(errno);
    return {};
  });
}

}  // namespace vornel::bridge
