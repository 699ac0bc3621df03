#include "library/photos_put_right.h"

#include "files/file_identity.h"
#include "photos/library_formats.h"

#include <QDir>
#include <QFileInfo>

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

}  // namespace

QList<PhotoPutRight> photosPutRight(const QString &reported, const QList<LibraryPhoto> &listed,
                                    const QSet<QString> &otherNames) {
  const bridge::FileIdentity file = bridge::fileIdentity(reported);
  const auto isTheFile = [&file](const QString &path) { return bridge::fileIdentity(path) == file; };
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
