#include "library/photos_put_right.h"

#include "files/file_identity.h"
#include "photos/library_formats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vornel::library {

namespace {

// The RAW photo beside the sidecar at `sidecar` that pairs with it, as its
// folder's listing pairs them.
std::optional<LibraryPhoto> photoOfSidecar(const QString &sidecar, const bridge::FileIdentity &file) {
  const QString ext = QFileInfo(sidecar).suffix().toLower();
  if (ext != QLatin1String("xmp") && ext != QLatin1String("acr")) return std::nullopt;
  for (const LibraryPhoto::Descriptor &descriptor :
       LibraryPhoto::descriptors(QUrl::fromLocalFile(QFileInfo(sidecar).path())))
    if (descriptor.sidecar && bridge::fileIdentity(descriptor.sidecar->toLocalFile()) == file)
      return LibraryPhoto::load(descriptor);
  return std::nullopt;
}

// What stat finds at `path`, links followed; nothing where it finds nothing.
std::optional<struct stat> statusAt(const QString &path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
  return status;
}

// Whether the file with `status` may be the file `put` is under another of
// its names: a file system that numbers each name of a file apart (FUSE
// ones) shows them as other files, but on one device, with other names, and
// of one size. A file that is only alike is read anew for nothing, which
// costs little beside showing a torn picture under one of the names.
bool mayBeTheSameFile(const struct stat &status, const struct stat &put) {
  return status.st_dev == put.st_dev && status.st_nlink > 1 && put.st_nlink > 1 && status.st_size == put.st_size;
}

}  // namespace

QList<PhotoPutRight> photosPutRight(const QString &reported, const QList<LibraryPhoto> &listed,
                                    const QSet<QString> &otherNames) {
  const bridge::FileIdentity file = bridge::fileIdentity(reported);
  const std::optional<struct stat> put = statusAt(reported);
  const auto isTheFile = [&file, &put](const QString &path) {
    // One look at each name: its identity is made from what stat found.
    const std::optional<struct stat> status = statusAt(path);
    if ((status ? bridge::fileIdentity(path, *status) : bridge::fileIdentity(path)) == file) return true;
    return status && put && mayBeTheSameFile(*status, *put);
  };
  QList<PhotoPutRight> found;
  QSet<QString> seen;
  for (const LibraryPhoto &photo : listed) {
    if (isTheFile(photo.id))
      found.append({photo, false});
    else if (photo.pairedSidecarURL && isTheFile(photo.pairedSidecarURL->toLocalFile()))
      found.append({photo, true});
    else
      continue;
    seen.insert(photo.id);
  }
  // The name reported is one of them, whether or not the library knows it.
  QSet<QString> names = otherNames;
  if (const QString path = QDir::cleanPath(reported); LibraryFormats::isSupported(QFileInfo(path).suffix()))
    names.insert(path);
  for (const QString &path : std::as_const(names))
    if (!seen.contains(path) && isTheFile(path)) found.append({LibraryPhoto::ofFile(path), false});
  if (found.isEmpty())
    if (std::optional<LibraryPhoto> photo = photoOfSidecar(reported, file)) found.append({std::move(*photo), true});
  return found;
}

}  // namespace vornel::library
