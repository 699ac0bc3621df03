/*
 * Counts the RAW files under a folder that the library recognises but cannot read, and words the
 * notice about them. The counts are keyed by lower-case extension, and that map is what passes
 * from the counting step to the text.
 */
#include "library/left_out_photos.h"

#include "library/folder_listing.h"
#include "photos/library_formats.h"

#include <QStringList>

namespace vornel::library {

namespace {

// Adds to the caller's map, so one map gathers the whole tree through the recursion; entries that
// are neither directories nor files are passed over.
void countIn(const QString &folder, QMap<QString, qsizetype> &counts) {
  for (const ListedEntry &entry : listFolder(folder)) {
    if (entry.kind == ListedEntry::Kind::directory) {
      countIn(folder + u'/' + entry.name, counts);
    } else if (entry.kind == ListedEntry::Kind::file) {
      const QString ext = lowerExtension(entry.name);
      if (LibraryFormats::isUnsupportedRaw(ext)) ++counts[ext];
    }
  }
}

QString files(qsizetype count) { return count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"); }

}  // namespace

QMap<QString, qsizetype> unsupportedRawFilesIn(const QString &folder) {
  QMap<QString, qsizetype> counts;
  countIn(folder, counts);
  return counts;
}

std::optional<QString> leftOutRawText(const QString &folderName, const QMap<QString, qsizetype> &counts) {
  qsizetype total = 0;
  QStringList parts;
  // The map iterates in key order, so the formats are listed by extension; one without a known
  // name shows its extension.
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    total += it.value();
    parts.append(QString::number(it.value()) + u' ' + LibraryFormats::unsupportedName(it.key()).value_or(it.key()));
  }
  if (total == 0) return std::nullopt;
  // One format names itself; several are listed after the total.
  const QString what = counts.size() == 1 ? parts.first() + files(total)
                                          : QString::number(total) + QStringLiteral(" RAW") + files(total) +
                                                QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + u')';
  const QString where = QStringLiteral(" in “") + folderName + QStringLiteral("”");
  return what + where + (total == 1 ? QStringLiteral(" was") : QStringLiteral(" were")) +
         QStringLiteral(" left out — Vornel reads DNG, Sony ARW, Canon CR3, and Nikon NEF RAW today.");
}

}  // namespace vornel::library
