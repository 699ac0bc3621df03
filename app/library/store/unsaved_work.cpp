/*
 * Words the question asked before quitting from the fields of UnsavedWork. message gives the
 * title, naming a lone photo or counting several; informativeText adds the names, the reason and
 * the consequence, one to a line.
 */
#include "library/store/unsaved_work.h"

#include <QFileInfo>

#include <algorithm>

namespace vornel::library {

namespace {

// More names than this make a wall of text; the rest are counted.
constexpr qsizetype listedPhotoNames = 8;

QStringList sortedFileNames(const QStringList &paths) {
  QStringList names;
  for (const QString &path : paths) names.append(QFileInfo(path).fileName());
  // Orders the names as the user's language does, so the ones that are cut off are the last in
  // that order.
  std::sort(names.begin(), names.end(),
            [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
  return names;
}

// "A", "A and B", "A, B and C", "A, B and 3 more".
QString joinedNames(QStringList names) {
  // Ten names become the first 8 and "2 more", which then takes the last place: "A, B, … H and 2
  // more".
  if (names.size() > listedPhotoNames) {
    const qsizetype more = names.size() - listedPhotoNames;
    names.resize(listedPhotoNames);
    names.append(QStringLiteral("%1 more").arg(more));
  }
  if (names.size() == 1) return names.first();
  // takeLast needs a list that isn't empty; the caller passes two names or more.
  const QString last = names.takeLast();
  return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

QString UnsavedWork::message() const {
  QString subject;
  if (photoPaths.size() == 1)
    subject = QStringLiteral("Edits to ") + QFileInfo(photoPaths.first()).fileName();
  else if (!photoPaths.isEmpty())
    subject = QStringLiteral("Edits to %1 photos").arg(photoPaths.size());
  // The subject is still empty when no photo is affected, so the presets then open the sentence.
  // With neither, nothing would stand before the verb, so isEmpty() has to be ruled out first.
  if (presets)
    subject = subject.isEmpty() ? QStringLiteral("Your presets") : subject + QStringLiteral(" and your presets");
  return subject + QStringLiteral(" couldn’t be saved");
}

QString UnsavedWork::informativeText() const {
  QStringList lines;
  // A single photo is already named in the title.
  if (photoPaths.size() > 1) lines.append(joinedNames(sortedFileNames(photoPaths)) + QLatin1Char('.'));
  if (reason) lines.append(QStringLiteral("Writing them failed: ") + *reason + QLatin1Char('.'));
  lines.append(
      QStringLiteral("If you quit now, these changes are lost. To keep them, don’t quit: once Vornel’s "
                     "data folder can be written again, quitting saves them."));
  return lines.join(QLatin1Char('\n'));
}

}  // namespace vornel::library
