#pragma once

#include <QFile>
#include <QString>

#include <string>

namespace vornel::bridge {

// Opens `file` for reading on the regular file at `path`, as every reader of
// photos and their sidecars must: anything else a path can name (a pipe, a
// socket, a device, a folder) is refused without waiting on it, whatever
// its name. False when refused, `failure` then saying why in words ("not a
// regular file", or the system's description).
bool openRegularFile(QFile &file, const QString &path, QString *failure = nullptr);

// A path that names exactly the file `file` has open, for libraries that
// open files by path themselves: they reach the file checked by
// openRegularFile, never whatever the original path names by then.
std::string openedFilePath(const QFile &file);

}  // namespace vornel::bridge
