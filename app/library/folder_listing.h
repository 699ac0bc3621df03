#pragma once

#include <QList>
#include <QString>

namespace vornel::library {

// One entry of a shallow folder listing.
struct ListedEntry {
  // A link to a file, or a broken link, counts as a file and is judged by its
  // name; a link to a folder is neither a file nor a folder of the library.
  // A pipe, socket or device, or a link to one, is no photo whatever its
  // name: reading it may never end.
  enum class Kind { file, directory, linkToDirectory, special };

  QString name;
  Kind kind = Kind::file;
};

// The folder's entries, names beginning with "." left out, in code-point
// order of the names (the order readdir gives is arbitrary, and pairing and
// ties must come out the same on every run); empty when the folder cannot be
// listed.
QList<ListedEntry> listFolder(const QString &path);

// A file name split at its last dot: the pairing key is the part before it,
// lower-cased, and the extension the part after it, lower-cased.
QString pairingKey(const QString &fileName);
QString lowerExtension(const QString &fileName);

// The absolute, cleaned path of a file location; symbolic links stay.
QString standardPath(const QString &path);

}  // namespace vornel::library
