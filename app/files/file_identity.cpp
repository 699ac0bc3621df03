/*
 * Turns a path into a comparable key: device and inode when the file has several hard links,
 * otherwise the resolved path with both numbers zero.
 */
#include "files/file_identity.h"

#include "base/file_system_turns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vornel::bridge {

FileIdentity fileIdentity(const QString &path) {
  struct stat info {};
  // A failed stat, as for a file not made yet, leaves only the cleaned absolute path to go by.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0)
    return {0, 0, QDir::cleanPath(QFileInfo(path).absoluteFilePath())};
  return fileIdentity(path, info);
}

FileIdentity fileIdentity(const QString &path, const struct stat &info) {
  if (info.st_nlink > 1) return {quint64(info.st_dev), quint64(info.st_ino), {}};
  const QString resolved = QFileInfo(path).canonicalFilePath();
  // Gone since it was looked at: the name stands for itself again.
  return {0, 0, resolved.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : resolved};
}

bool namesToldApart(const QString &path) { return files::names_told_apart_at(QFile::encodeName(path).toStdString()); }

}  // namespace vornel::bridge
