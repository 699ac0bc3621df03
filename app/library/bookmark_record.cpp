#include "library/bookmark_record.h"

#include "library/folder_listing.h"

#include <QFileInfo>

namespace vornel::library {

namespace {

// A record is this header and the UTF-8 path. A later format gets a new
// version line; readers answer nothing for versions they do not know.
constexpr QByteArrayView header = "vornel-bookmark 1\n";

}  // namespace

QUrl BookmarkRecord::standardized(const QUrl &url) { return QUrl::fromLocalFile(standardPath(url.toLocalFile())); }

std::optional<QByteArray> BookmarkRecord::make(const QUrl &standardUrl) {
  const QString path = standardUrl.toLocalFile();
  if (path.isEmpty() || !QFileInfo::exists(path)) return std::nullopt;
  return header.toByteArray() + path.toUtf8();
}

std::optional<QUrl> BookmarkRecord::read(const QByteArray &bytes) {
  if (!bytes.startsWith(header)) return std::nullopt;
  const QString path = QString::fromUtf8(bytes.sliced(header.size()));
  if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
  return standardized(QUrl::fromLocalFile(path));
}

std::optional<QUrl> BookmarkRecord::resolve(const QByteArray &bytes) {
  std::optional<QUrl> named = read(bytes);
  if (named && !QFileInfo::exists(named->toLocalFile())) return std::nullopt;
  return named;
}

}  // namespace vornel::library
