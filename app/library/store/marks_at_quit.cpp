/*
 * Follows a CullWriter's outstanding writes while the application quits, and words their state.
 * The constructor takes stock of the writer once; after that each written signal files the photo
 * under failed_ or clears it from there, then emits changed(). Both texts switch on done(), which
 * asks the writer afresh instead of keeping a count here.
 */
#include "library/store/marks_at_quit.h"

#include "library/store/marks_not_saved.h"
#include "library/store/photo_count.h"

namespace vornel::library {

MarksAtQuit::MarksAtQuit(CullWriter &writer, QObject *parent)
    : QObject(parent), writer_(writer), refusedBefore_(writer.refused()) {
  const QSet<QString> unwritten = writer.unwritten();
  // A photo refused earlier and then marked again is waiting as well, so it is taken out here to
  // count once: 5 waiting and 3 refused with 1 in both make 5 + 2 = 7.
  for (const QString &id : unwritten) refusedBefore_.remove(id);
  photos_ = unwritten.size() + refusedBefore_.size();
  connect(&writer_, &CullWriter::written, this,
          [this](const LibraryPhoto &photo, const bridge::MarkWrite &outcome, bool) {
            if (const auto &failure = outcome.failure())
              failed_.insert(photo.id, {photo, *failure});
            else
              failed_.remove(photo.id);
            emit changed();
          });
}

QString MarksAtQuit::message() const {
  if (!done()) return QStringLiteral("Saving ratings and flags to ") + photoCount(left()) + QStringLiteral("…");
  QHash<QString, FailedMark> unsaved = refusedBefore_;
  // failed_ goes in second, so a photo found in both keeps its latest refusal.
  unsaved.insert(failed_);
  return marksNotSavedMessage(unsaved.values(), photos_);
}

QString MarksAtQuit::informativeText() const {
  if (!done())
    return QStringLiteral("Vornel quits once they’re saved. If you quit now, the ratings and flags of ") +
           photoCount(left()) + QStringLiteral(" aren’t saved.");
  return failed_.size() + refusedBefore_.size() == 1
             ? QStringLiteral("Its file keeps the rating and flag it had before.")
             : QStringLiteral("Their files keep the ratings and flags they had before.");
}

void MarksAtQuit::quitNow() { writer_.abandon(); }

}  // namespace vornel::library
