/*
 * Names, reads, writes and sets aside sidecar files, and keeps an index from photo content to
 * sidecar file. A write creates the folder, takes the photo's fingerprint, encodes the document,
 * checks what is already stored under the target name, saves, and then updates the index. The
 * index is read, changed and written back without a lock, so writes to one folder must come one at
 * a time. Otherwise the functions share nothing but the files themselves.
 */
#include "document/recipe_sidecar_io.h"

#include "document/json_support.h"
#include "files/file_contents.h"
#include "files/regular_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace vornel::bridge {

namespace {

const QString fingerprintIndexName = QStringLiteral("fingerprints.json");
constexpr qint64 fingerprintPrefixBytes = 65536;

// Versions 1 to 4 are accepted at present; 0 and negative numbers are not versions at all.
bool isSupportedSchemaVersion(qint64 schemaVersion) {
  return schemaVersion >= 1 && schemaVersion <= RecipeSidecar::currentSchemaVersion;
}

// A sidecar that cannot be read may still hold edits someone can rescue, so
// it is kept under a new name rather than replaced.
std::optional<QString> moveAside(const QString &path) {
  const QFileInfo file(path);
  const QString keptName = file.fileName() + QLatin1String(".unreadable-") +
                           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
  // QFile::rename does not replace an existing file, so a copy set aside earlier cannot be lost to
  // a name clash; the move then fails instead.
  if (!QFile::rename(path, file.dir().filePath(keptName))) return std::nullopt;
  logRecipeSidecarProblem(QStringLiteral("could not read %1; moved it aside as %2").arg(file.fileName(), keptName));
  return keptName;
}

// Nothing when the target may be written, else why not.
std::optional<QString> makeWayForWrite(const QString &target) {
  switch (inspectRecipeSidecarFile(target)) {
    case StoredSidecar::none:
    case StoredSidecar::readable: return std::nullopt;
    case StoredSidecar::newerSchema:
      logRecipeSidecarProblem(QStringLiteral("save skipped — %1 was written by a newer version of Vornel")
                                  .arg(QFileInfo(target).fileName()));
      return QStringLiteral("its saved edits come from a newer version of Vornel");
    case StoredSidecar::unreadable:
      if (moveAside(target)) return std::nullopt;
      logRecipeSidecarProblem(QStringLiteral("save failed — %1 cannot be read and could not be moved aside")
                                  .arg(QFileInfo(target).fileName()));
      return QStringLiteral("its saved edits cannot be read and could not be kept aside");
  }
  // The switch handles every enumerator, so this is reached only with a value outside the enum. An
  // empty reason is still a reason, so the write would be stopped.
  return QString();
}

void updateFingerprintIndex(const QString &fingerprint, const QString &fileName, const QString &directory) {
  // A missing or unreadable index counts as empty and is replaced by one that grows again with
  // each save.
  QMap<QString, QString> index = readFingerprintIndex(directory).value_or(QMap<QString, QString>{});
  // Saves of the same photo mostly change only its edits, so the index is usually right already
  // and needs no write.
  if (index.value(fingerprint) == fileName) return;
  // Photos with equal content share one entry, and the one written last holds it.
  index.insert(fingerprint, fileName);
  const Json document = index;
  // A failed index write leaves the old index; recovery is best effort.
  saveFileAtomically(QDir(directory).filePath(fingerprintIndexName), QByteArray::fromStdString(document.dump()));
}

}  // namespace

QString recipeSidecarFileName(const QString &photoPath) {
  // This works on the text of the path and does not follow symbolic links, so a link and its
  // target get different sidecars.
  const QString standardized = QDir::cleanPath(QFileInfo(photoPath).absoluteFilePath());
  return QString::fromLatin1(QCryptographicHash::hash(standardized.toUtf8(), QCryptographicHash::Sha256).toHex()) +
         QLatin1String(".json");
}

std::optional<QString> contentFingerprint(const QString &filePath) {
  QFile file;
  if (!openRegularFile(file, filePath)) return std::nullopt;
  const qint64 size = file.size();
  const QByteArray prefix = file.read(fingerprintPrefixBytes);
  // Without this, all empty files would share one fingerprint and could be taken for each other.
  if (prefix.isEmpty()) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(prefix);
  // The size separates files that begin alike: two files of 70000 and 80000 bytes with the same
  // first 65536 differ here. A change beyond those bytes that keeps the size goes unnoticed.
  hash.addData(QByteArray::number(size));
  return QString::fromLatin1(hash.result().toHex());
}

void logRecipeSidecarProblem(const QString &message) {
  // The line is put together first and written in one call, which helps keep messages from
  // different threads apart.
  const QByteArray line = "[vornel] recipe-sidecar: " + message.toUtf8() + '\n';
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

StoredSidecar inspectRecipeSidecarFile(const QString &path) {
  if (!QFileInfo::exists(path)) return StoredSidecar::none;
  const auto bytes = readWholeFile(path);
  if (!bytes) return StoredSidecar::unreadable;
  // A newer version may have changed anything but the version number, so
  // that is judged before the rest of the document.
  const Json document = Json::parse(bytes->toStdString(), nullptr, false);
  // Text that is not JSON parses to a discarded value, which is no object, and so falls through to
  // the full decoding and ends as unreadable. A schemaVersion of 5 is newer whatever else the
  // document holds; 4 has to decode, and 0 is unreadable even if it does.
  if (document.is_object()) {
    const auto version = document.find("schemaVersion");
    if (version != document.end() && version->is_number() &&
        version->get<double>() > static_cast<double>(RecipeSidecar::currentSchemaVersion))
      return StoredSidecar::newerSchema;
  }
  const auto sidecar = decodeRecipeSidecar(*bytes);
  return sidecar && isSupportedSchemaVersion(sidecar->schemaVersion) ? StoredSidecar::readable
                                                                     : StoredSidecar::unreadable;
}

std::optional<QString> keepUnreadableSidecarAside(const QString &path) {
  if (inspectRecipeSidecarFile(path) != StoredSidecar::unreadable) return std::nullopt;
  auto keptName = moveAside(path);
  // moveAside logs only its success, so the failure is reported here.
  if (!keptName) logRecipeSidecarProblem(QStringLiteral("could not move %1 aside").arg(QFileInfo(path).fileName()));
  return keptName;
}

std::optional<RecipeSidecar> readRecipeSidecarFile(const QString &directory, const QString &fileName) {
  const auto bytes = readWholeFile(QDir(directory).filePath(fileName));
  if (!bytes) return std::nullopt;
  auto sidecar = decodeRecipeSidecar(*bytes);
  if (!sidecar) {
    logRecipeSidecarProblem(QStringLiteral("could not decode ") + fileName);
    return std::nullopt;
  }
  // Not logged: callers that need the reason ask inspectRecipeSidecarFile.
  if (!isSupportedSchemaVersion(sidecar->schemaVersion)) return std::nullopt;
  return sidecar;
}

bool writeRecipeSidecar(RecipeSidecar sidecar, const QString &directory, QString *failure) {
  const auto fail = [failure](const QString &reason) {
    if (failure) *failure = reason;
    return false;
  };
  if (!QDir().mkpath(directory)) {
    logRecipeSidecarProblem(QStringLiteral("save failed — could not create the folder ") + directory);
    return fail(QStringLiteral("could not create the folder ") + directory);
  }
  // When the photo cannot be read, for example because its drive is gone, a fingerprint already in
  // the document is kept.
  if (auto fingerprint = contentFingerprint(sidecar.photoPath)) sidecar.contentFingerprint = std::move(fingerprint);
  const QString fileName = recipeSidecarFileName(sidecar.photoPath);
  const QString target = QDir(directory).filePath(fileName);

  QString reason;
  // Encoding comes before makeWayForWrite, so a document that cannot be written does not cause the
  // existing file to be moved.
  const auto bytes = encodeRecipeSidecar(sidecar, &reason);
  if (!bytes) {
    logRecipeSidecarProblem(QStringLiteral("save failed — ") + reason);
    return fail(reason);
  }
  if (const auto blocked = makeWayForWrite(target)) return fail(*blocked);
  if (!saveFileAtomically(target, *bytes, &reason)) {
    logRecipeSidecarProblem(QStringLiteral("save failed — ") + reason);
    return fail(reason);
  }
  // The index follows only after a successful save, so that it is not pointed at a document that
  // was never written.
  if (sidecar.contentFingerprint) updateFingerprintIndex(*sidecar.contentFingerprint, fileName, directory);
  return true;
}

std::optional<QMap<QString, QString>> readFingerprintIndex(const QString &directory) {
  const auto bytes = readWholeFile(QDir(directory).filePath(fingerprintIndexName));
  if (!bytes) return std::nullopt;
  return decodeJsonText<QMap<QString, QString>>(std::string_view(bytes->constData(), bytes->size()));
}

void removeRecipeSidecarFile(const QString &filePath) {
  QFile file(filePath);
  if (!file.exists() || file.remove()) return;
  logRecipeSidecarProblem(QStringLiteral("delete failed — ") + file.errorString());
}

}  // namespace vornel::bridge
