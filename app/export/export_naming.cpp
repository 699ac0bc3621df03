#include "export/export_naming.h"

#include <QDir>

namespace vornel::exporting::ExportNaming {

QString filename(const QString &stem, const QString &suffix, const QString &ext) {
  QString name = stem + suffix + QLatin1Char('.') + ext;
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  name.replace(QChar(u'\0'), QLatin1Char('_'));
  return name;
}

QString stem(const QString &path) {
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.left(dot) : name;
}

std::optional<QString> resolve(const QString &directory, const QString &stem, const QString &suffix, const QString &ext,
                               ExportCollision collision, QSet<QString> &taken, const ExistsTest &exists,
                               const ExistsTest &isProtected) {
  const QDir folder(directory);
  const auto isProtectedPath = [&](const QString &path) { return isProtected && isProtected(path); };
  const auto clashes = [&](const QString &name, const QString &path) { return taken.contains(name) || exists(path); };
  const auto handOut = [&](const QString &name, const QString &path) {
    taken.insert(name);
    return path;
  };

  const QString plainName = filename(stem, suffix, ext);
  const QString plainPath = folder.filePath(plainName);
  const bool plainProtected = isProtectedPath(plainPath);
  switch (collision) {
    case ExportCollision::Overwrite:
      // Overwriting replaces what was there before the batch, never a file
      // the batch wrote itself.
      if (!plainProtected && !taken.contains(plainName)) return handOut(plainName, plainPath);
      break;
    case ExportCollision::Skip:
      if (plainProtected || clashes(plainName, plainPath)) return std::nullopt;
      return handOut(plainName, plainPath);
    case ExportCollision::Rename:
      if (!plainProtected && !clashes(plainName, plainPath)) return handOut(plainName, plainPath);
      break;
  }
  // Overwrite numbers only the batch's own clashes, never past what is on
  // disk: the same batch run again into the same folder lands on the names
  // of the first run, and replaces each of its files.
  const bool pastTheDisk = collision == ExportCollision::Rename;
  for (qint64 n = 2;; ++n) {
    const QString name = filename(stem, suffix + QLatin1Char(' ') + QString::number(n), ext);
    const QString path = folder.filePath(name);
    if (taken.contains(name) || isProtectedPath(path) || (pastTheDisk && exists(path))) continue;
    return handOut(name, path);
  }
}

}  // namespace vornel::exporting::ExportNaming
