/*
 * Reads and writes files in one go through Qt, reporting failure by return value rather than by
 * exception.
 */
#include "bridge/file_contents.h"

#include <QFile>
#include <QSaveFile>

namespace vornel::bridge {

std::optional<QByteArray> readWholeFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  // readAll gives no failure signal of its own, so this check separates a read error from an empty
  // file, which returns empty bytes.
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

bool saveFileAtomically(const QString &path, const QByteArray &bytes, QString *failure) {
  QSaveFile file(path);
  // The order matters: commit runs only after all bytes were accepted, and without it QSaveFile
  // leaves the existing file untouched.
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
  if (failure) *failure = file.errorString();
  return false;
}

}  // namespace vornel::bridge
