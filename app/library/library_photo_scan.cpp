/*
 * Builds photo records from folders on disk in two stages. A listing pass pairs the files of one
 * folder by name key into descriptors, which needs no file contents; load() then turns each
 * descriptor into a record with its dates. Loading runs in parallel, so pairing, sorting and
 * removal of duplicates are all finished on the descriptors first. The single-file and counting
 * functions apply related pairing rules without listing a folder.
 */
#include "photos/library_photo.h"

#include "library/capture_date.h"
#include "library/file_stamp.h"
#include "library/folder_item.h"
#include "library/folder_listing.h"
#include "photos/library_formats.h"
#include "library/name_order.h"
#include "kit/fan_out_pool.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

namespace vornel::library {

namespace {

// Puts a folder before its children, and the order decides which copy stays when trees overlap.
void collectFolders(const FolderItem &node, QList<QUrl> &folders) {
  folders.append(node.url);
  for (const FolderItem &child : node.children) collectFolders(child, folders);
}

// EXIF reads dominate a first scan; spread them over the fan-out pool. The
// mapped result keeps the order of the descriptors.
QList<LibraryPhoto> loadAll(const QList<LibraryPhoto::Descriptor> &descriptors) {
  // Blocks the caller until every photo is loaded; load() runs on several threads at once, so it
  // must not touch unguarded shared state.
  return QtConcurrent::blockingMapped<QList<LibraryPhoto>>(kit::fanOutPool(), descriptors, &LibraryPhoto::load);
}

}  // namespace

// Pairing stays within this one folder: a RAW takes the JPEG and sidecar that share its key, and
// such JPEGs get no entry of their own.
QList<LibraryPhoto::Descriptor> LibraryPhoto::descriptors(const QUrl &directory) {
  const QString folder = standardPath(directory.toLocalFile());
  QList<QString> rawNames, jpegNames, otherNames;
  QHash<QString, QString> jpegByKey, sidecarByKey;
  for (const ListedEntry &entry : listFolder(folder)) {
    // A folder, or a link to one, is never a photo, whatever its name.
    if (entry.kind != ListedEntry::Kind::file) continue;
    const QString ext = lowerExtension(entry.name);
    const QString key = pairingKey(entry.name);
    if (LibraryFormats::raw().contains(ext)) {
      rawNames.append(entry.name);
    } else if (LibraryFormats::jpeg().contains(ext)) {
      jpegNames.append(entry.name);
      // The first JPEG listed for a key becomes the recorded pair; later ones do not replace it.
      // Sidecars follow the same rule.
      if (!jpegByKey.contains(key)) jpegByKey.insert(key, entry.name);
    } else if (LibraryFormats::other().contains(ext)) {
      otherNames.append(entry.name);
    } else if (ext == QLatin1String("xmp") || ext == QLatin1String("acr")) {
      if (!sidecarByKey.contains(key)) sidecarByKey.insert(key, entry.name);
    }
  }

  const QDir dir(folder);
  const auto urlOf = [&](const QString &name) { return QUrl::fromLocalFile(dir.filePath(name)); };
  const auto pairOf = [&](const QHash<QString, QString> &byKey, const QString &key) -> std::optional<QUrl> {
    const auto found = byKey.constFind(key);
    if (found == byKey.cend()) return std::nullopt;
    return urlOf(*found);
  };

  // The RAW keys must be complete before the JPEG pass, which drops files by them.
  QSet<QString> rawKeys;
  for (const QString &name : rawNames) rawKeys.insert(pairingKey(name));

  QList<Descriptor> result;
  result.reserve(rawNames.size() + jpegNames.size() + otherNames.size());
  for (const QString &name : rawNames) {
    const QString key = pairingKey(name);
    // Two RAWs with the same key both point to the same JPEG and sidecar.
    result.append({urlOf(name), pairOf(jpegByKey, key), pairOf(sidecarByKey, key), true});
  }
  for (const QString &name : jpegNames) {
    const QString key = pairingKey(name);
    // Every JPEG of a RAW's key belongs to that RAW, also one that is not its
    // recorded pair.
    if (rawKeys.contains(key)) continue;
    result.append({urlOf(name), std::nullopt, pairOf(sidecarByKey, key), false});
  }
  // These files are never folded into a RAW, even when they share its key.
  for (const QString &name : otherNames)
    result.append({urlOf(name), std::nullopt, pairOf(sidecarByKey, pairingKey(name)), false});

  // Sorting comes after the three groups are joined, so RAWs, JPEGs and the others mix by name.
  sortByLocalizedName(result, [](const Descriptor &d) { return d.primary.fileName(); });
  return result;
}

LibraryPhoto LibraryPhoto::load(const Descriptor &descriptor) {
  LibraryPhoto photo;
  photo.url = descriptor.primary;
  photo.id = standardPath(descriptor.primary.toLocalFile());
  photo.filename = descriptor.primary.fileName();
  photo.ext = lowerExtension(photo.filename);

  const std::optional<FileStamp> stamp = fileStamp(photo.id);
  const QDateTime modified = stamp ? stamp->modified : QDateTime();
  const QDateTime born = stamp ? stamp->born : QDateTime();
  // The modification date wins, then the birth date; with neither, a fixed distant past keeps the
  // field valid for comparisons.
  photo.fileModified = modified.isValid() ? modified : born.isValid() ? born : distantPast();
  // A file that vanished since the listing has no dates to key a read on.
  if (modified.isValid() || born.isValid())
    photo.captureDate = cachedCaptureDate(photo.id, stamp->size, photo.fileModified);

  photo.isRaw = descriptor.isRaw;
  photo.pairedJpegURL = descriptor.pairedJpeg;
  photo.pairedSidecarURL = descriptor.sidecar;
  return photo;
}

// Makes the record without listing the folder, so no JPEG partner is looked up.
LibraryPhoto LibraryPhoto::ofFile(const QString &path) {
  const QFileInfo file(path);
  Descriptor descriptor;
  descriptor.primary = QUrl::fromLocalFile(path);
  descriptor.isRaw = LibraryFormats::isRaw(file.suffix());
  // Only the last suffix is replaced: "a.b.dng" looks for "a.b.xmp".
  const QString xmp = file.dir().filePath(file.completeBaseName() + QStringLiteral(".xmp"));
  if (descriptor.isRaw && QFileInfo::exists(xmp)) descriptor.sidecar = QUrl::fromLocalFile(xmp);
  return load(descriptor);
}

QList<LibraryPhoto> LibraryPhoto::photos(const QUrl &directory) { return loadAll(descriptors(directory)); }

// Each folder's photos are sorted by name among themselves, and the folders follow one another in
// tree order; the joined list is not sorted again.
QList<LibraryPhoto> LibraryPhoto::photos(const QList<FolderItem> &trees) {
  QList<QUrl> folders;
  for (const FolderItem &tree : trees) collectFolders(tree, folders);
  // A root inside another root lists its folders twice; the first stays.
  QSet<QString> seen;
  // Duplicates go before loading, so a photo reached through two roots is read once. The key is
  // the same standard path that load() stores as the id.
  QList<Descriptor> unique;
  for (const QUrl &folder : folders)
    for (Descriptor &descriptor : descriptors(folder))
      if (const QString id = standardPath(descriptor.primary.toLocalFile()); !seen.contains(id)) {
        seen.insert(id);
        unique.append(std::move(descriptor));
      }
  return loadAll(unique);
}

// Counts a RAW and its JPEGs as one: a RAW with two JPEGs of its key gives 3 - 2 = 1. The RAW keys
// are gathered first, so the order of the list does not matter.
qsizetype LibraryPhoto::displayCount(const QList<QUrl> &files) {
  QSet<QString> rawKeys;
  for (const QUrl &file : files)
    if (LibraryFormats::raw().contains(lowerExtension(file.fileName()))) rawKeys.insert(pairingKey(file.fileName()));
  qsizetype count = files.size();
  for (const QUrl &file : files)
    if (LibraryFormats::jpeg().contains(lowerExtension(file.fileName())) &&
        rawKeys.contains(pairingKey(file.fileName())))
      --count;
  return count;
}

// Gives year, month and day in local time without zero padding, such as "2024 3 7"; a file without
// a capture date gets today's.
QString LibraryPhoto::stampDateText(const QUrl &file) {
  const QDate day = exifCaptureDate(file.toLocalFile()).value_or(QDateTime::currentDateTime()).toLocalTime().date();
  return QStringLiteral("%1 %2 %3").arg(day.year()).arg(day.month()).arg(day.day());
}

}  // namespace vornel::library
