#pragma once

#include "library/cull_state_reading.h"
#include "photos/library_photo.h"
#include "photos/photo_cull_state.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vornel::library {

// Every library photo's rating and flag, by photo id, in memory; the lasting
// truth is the photos' XMP, which the library store writes when the user
// rates or flags. Lives on the GUI thread.
class CullStore : public QObject {
  Q_OBJECT
 public:
  using Reader = std::function<MarksRead(const LibraryPhoto &)>;

  // Reads each photo's XMP through `reader` (by default readMarks), off the
  // GUI thread.
  explicit CullStore(Reader reader = {}, QObject *parent = nullptr);

  // How it reads a photo's marks.
  const Reader &reader() const { return reader_; }

  // Only non-empty states are stored.
  const QHash<QString, PhotoCullState> &states() const { return states_; }
  // Signals only when the map differs.
  void setStates(const QHash<QString, PhotoCullState> &states);

  // Rating 0 and no flag for a photo without a stored state.
  PhotoCullState state(const QString &id) const { return states_.value(id); }
  // The photos whose marks their last read could not read or would not
  // trust (a rewrite of their file cut short), with the words that say why
  // (unreadableMarksText): they show as such, not as unmarked. A mark the
  // user gives leaves them so until their files are read again.
  const QHash<QString, QString> &unreadable() const { return unreadable_; }
  // An empty state removes the entry. Always signals.
  void set(const PhotoCullState &state, const QString &id);
  // The same for many photos, with one signal: a key press on a large
  // selection redraws once.
  void setEach(const QHash<QString, PhotoCullState> &states);

  // Replaces the states by those read from the photos' XMP, in one merge when
  // the reads are done. Until then the current states stay on show; a state
  // the user set or cleared meanwhile keeps the user's value, and a newer
  // load voids this one's result. `unwritten`: photos whose states here are
  // still on their way to their files; what the reads find for them is
  // older, so they keep theirs too.
  void load(const QList<LibraryPhoto> &photos, const QSet<QString> &unwritten = {});
  // Reads one photo's marks again, by the same rule: a photo in `unwritten`
  // keeps its state and is not read, and a state set before the read ends
  // stays.
  void reload(const LibraryPhoto &photo, const QSet<QString> &unwritten);

 signals:
  void statesChanged();

 private:
  struct Read {
    QHash<QString, PhotoCullState> states;
    QHash<QString, QString> unreadable;
  };
  void merge(quint64 generation, Read read);

  Reader reader_;
  QHash<QString, PhotoCullState> states_;
  QHash<QString, QString> unreadable_;
  quint64 loadGeneration = 0;
  // Ids whose states the current load's reads must not replace: those set
  // since it began, and those whose writes had not ended when it began.
  QSet<QString> keptByLoad;
  // The newest reread of each photo being read again; a state set meanwhile
  // drops its entry, and with it the reread's result.
  QHash<QString, quint64> rereads;
  quint64 lastReread = 0;
};

}  // namespace vornel::library
