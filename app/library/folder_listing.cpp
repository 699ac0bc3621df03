#include "library/folder_listing.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace vornel::library {

namespace {

// UTF-16 code units ordered as the code points they encode: surrogates (which
// encode code points above U+FFFF) move above the rest of the BMP.
char16_t codePointRank(char16_t unit) {
  if (unit >= 0xD800 && unit < 0xE000) return unit + 0x2000;
  if (unit >= 0xE000) return unit - 0x800;
  return unit;
}

bool codePointLess(const QString &a, const QString &b) {
  return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](QChar x, QChar y) {
    return codePointRank(x.unicode()) < codePointRank(y.unicode());
  });
}

qsizetype lastDot(const QString &fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? dot : -1;
}

unsigned char direntType(mode_t mode) {
  if (S_ISREG(mode)) return DT_REG;
  if (S_ISDIR(mode)) return DT_DIR;
  if (S_ISLNK(mode)) return DT_LNK;
  return DT_FIFO;  // stands for every special file
}

ListedEntry::Kind kindOf(const QByteArray &folder, const dirent &entry) {
  unsigned char type = entry.d_type;
  struct stat info {};
  const auto path = [&] { return folder + '/' + entry.d_name; };
  // Some file systems leave the type out of the listing.
  if (type == DT_UNKNOWN && ::lstat(path().constData(), &info) == 0) type = direntType(info.st_mode);
  if (type == DT_LNK && ::stat(path().constData(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return ListedEntry::Kind::linkToDirectory;
    if (!S_ISREG(info.st_mode)) return ListedEntry::Kind::special;
  }
  if (type == DT_DIR) return ListedEntry::Kind::directory;
  if (type == DT_REG || type == DT_LNK || type == DT_UNKNOWN) return ListedEntry::Kind::file;
  return ListedEntry::Kind::special;
}

}  // namespace

QList<ListedEntry> listFolder(const QString &path) {
  QList<ListedEntry> entries;
  const QByteArray encodedPath = QFile::encodeName(path);
  DIR *dir = ::opendir(encodedPath.constData());
  if (!dir) return entries;
  while (const dirent *entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    entries.append({QFile::decodeName(entry->d_name), kindOf(encodedPath, *entry)});
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const ListedEntry &a, const ListedEntry &b) { return codePointLess(a.name, b.name); });
  return entries;
}

QString pairingKey(const QString &fileName) {
  const qsizetype dot = lastDot(fileName);
  return (dot < 0 ? fileName : fileName.left(dot)).toLower();
}

QString lowerExtension(const QString &fileName) {
  const qsizetype dot = lastDot(fileName);
  return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

QString standardPath(const QString &path) {
  // Scans standardise every photo's path; asking for the working folder is
  // a system call, and the paths are absolute already.
  return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

}  // namespace vornel::library
