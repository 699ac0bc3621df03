/*
 * Keeps, in their given order, the URLs that are local and have a non-empty path.
 */
#include "shell/models/openable_urls.h"

namespace vornel::shell {

QList<QUrl> openableFileURLs(const QList<QUrl> &urls) {
  QList<QUrl> files;
  for (const QUrl &url : urls) {
    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files.append(url);
  }
  return files;
}

}  // namespace vornel::shell
