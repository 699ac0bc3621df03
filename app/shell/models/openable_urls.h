#pragma once

#include <QList>
#include <QUrl>

namespace vornel::shell {

// Of the links the desktop asked us to open, the local files and folders.
// A web address is dropped: taken as a path, "https://example.com/home"
// would add the folder /home to the library.
QList<QUrl> openableFileURLs(const QList<QUrl> &urls);

}  // namespace vornel::shell
