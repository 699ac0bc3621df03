#pragma once

#include <QHashFunctions>
#include <QString>

#include <sys/stat.h>

namespace vornel::bridge {

// What every name of one file has in common, so that writes of the file
// through any of them can be kept in order. A file with other hard links is
// known by its device and inode number, which it keeps: it is rewritten in
// place. Any other file is known by its path with symbolic links resolved,
// since a write may put a new file in its place, and its old inode number
// then go to another file. A name that leads to no file (a sidecar not made
// yet) stands for itself.
struct FileIdentity {
  quint64 device = 0;
  quint64 inode = 0;
  // Empty for a file with other hard links.
  QString path;

  friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

inline size_t qHash(const FileIdentity &file, size_t seed = 0) {
  return qHashMulti(seed, file.device, file.inode, file.path);
}

// Stats the file at `path`, following symbolic links.
FileIdentity fileIdentity(const QString &path);
// The same from what stat found at `path`.
FileIdentity fileIdentity(const QString &path, const struct stat &info);

// Whether the file system holding the file at `path` may show its names as
// files of their own (a user-space one): there the identities of two names
// may differ though they are of one file (files::names_told_apart).
bool namesToldApart(const QString &path);

}  // namespace vornel::bridge
