#pragma once

#include "library/store/cull_writer.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace vornel::library {

// The ratings and flags still on their way to the photos' files when the
// user quits, followed until their writes end: how many are left, which
// files refused theirs, and the words of the window that shows it. Quitting
// waits for them rather than leave the window frozen without a word.
class MarksAtQuit : public QObject {
  Q_OBJECT

 public:
  explicit MarksAtQuit(CullWriter &writer, QObject *parent = nullptr);

  // The photos whose marks were on their way when quitting began or had been
  // refused before, and those still waiting.
  qsizetype photos() const { return photos_; }
  // Of them, those whose marks quitting waits for.
  qsizetype waitedFor() const { return photos_ - refusedBefore_.size(); }
  qsizetype left() const { return writer_.unwritten().size(); }
  // Every write has ended.
  bool done() const { return left() == 0; }
  // Every write has ended and every file took its marks: nothing to say.
  bool allSaved() const { return done() && failed_.isEmpty(); }

  // While writing, "Saving ratings and flags to 12 photos…"; once done, what
  // the files refused.
  QString message() const;
  QString informativeText() const;

  // For quitting now: the marks no write has begun for are dropped and the
  // write under way is given up, its file left as it was; quitting then
  // waits for no write.
  void quitNow();

 signals:
  // A write ended.
  void changed();

 private:
  CullWriter &writer_;
  qsizetype photos_ = 0;
  // By photo id; a later write the file took clears it.
  QHash<QString, FailedMark> failed_;
  // Refused before quitting began, and not marked again since: told then,
  // and counted among the photos left unsaved now.
  QHash<QString, FailedMark> refusedBefore_;
};

}  // namespace vornel::library
