#pragma once

#include "files/mark_write.h"
#include "photos/cull_change.h"
#include "photos/library_photo.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vornel::library {

// A mark a photo's file could not take, and why.
struct FailedMark {
  LibraryPhoto photo;
  bridge::MarkWriteFailure failure;
};

// One write per core: each write holds its photo's old and new bytes in
// memory.
int markWritesPerMachine();

// How many marks are written at once, and how long a write may go on before
// it counts as stalled (a folder that stopped answering) and gives its place
// to the next folder's; the writer lengthens that bound past the writes that
// outlasted it and came back.
struct CullWriteLimits {
  int writesAtOnce = markWritesPerMachine();
  std::chrono::milliseconds stalledAfter{5000};
};

// Writes ratings and flags into the photos' XMP, one lane per folder: each
// lane writes its marks one at a time, in the order they were set, each a
// change (a rating, a flag) made to what the file holds, so the newest
// rating and the newest flag are the ones left in the file. A file with
// names in two folders (hard links) gets marks from two lanes: they take
// turns at it, and a rating or flag that finds a later one of the file
// written is left out of its write, the later write carrying it; a mark
// left with nothing to write is answered as that write went. Where the file
// system may number a file's names apart (FUSE), its names' identities do
// not show them one file: there a rating or flag of a file with other names
// waits for every one given before it that may be of that file, and is
// written whole, nothing left out for another name's. The lanes
// share a few places (`CullWriteLimits::writesAtOnce`), so that marks of any
// number of folders at once hold only that many photos in memory; a write
// that outlasts `stalledAfter` gives its place up, so that a folder whose
// writes never return (a hung network folder) holds up only its own photos,
// however many such folders there are. Workers are threads of their own that
// end once no lane waits. A mark still waiting in its lane takes in a newer
// one for the same photo: a burst of key presses costs one write per photo,
// not one per press. Results come back on the GUI thread, photo by photo
// and, for the marks given together, as one batch, once every lane has
// written its part. Destruction waits for the lanes, unless the writes were
// abandoned.
class CullWriter : public QObject {
  Q_OBJECT

 public:
  // Called on a worker thread.
  using Write = std::function<bridge::MarkWrite(const CullChange &, const LibraryPhoto &)>;

  struct Mark {
    CullChange change;
    LibraryPhoto photo;
  };
  // By default the XMP writer's.
  explicit CullWriter(Write write = {}, CullWriteLimits limits = {}, QObject *parent = nullptr);
  ~CullWriter() override;

  // The marks of one key press or command, one batch.
  void enqueue(const QList<Mark> &marks);
  // Blocks until every queued write is done (and, once abandoned, the ones
  // left running); for shutdown and tests.
  void waitForDone();
  // The photos whose newest mark is queued or being written.
  QSet<QString> unwritten() const;
  // The photos whose newest mark their files refused, by id: their marks
  // are not saved, whatever was told of them then.
  const QHash<QString, FailedMark> &refused() const { return refused_; }
  // For quitting now: drops the marks no write has begun for in any lane
  // (their batches are settled without them), and gives up the writes under
  // way, which are answered at once as abandoned (their files keep what they
  // had). Nothing the workers do afterwards reaches this writer, and its
  // destruction waits for nothing: it has the program end without waiting
  // for its writes (bridge::quitWithoutWaitingForWrites), which gives every
  // file replacement up once the program's own last writes as it quits
  // (edits, presets, settings) are done, so that the writes left running put
  // nothing in place.
  void abandon();

 signals:
  // `newest`: no mark for the photo was asked for after this one, so what
  // the file holds now is what the photo has. A mark whose rating and flag
  // later ones given through another name of its file wrote over is told as
  // their writes went: stored when what the user gave last is in the file,
  // else why not.
  void written(const LibraryPhoto &photo, const bridge::MarkWrite &outcome, bool newest);
  // Once a batch's last write is done (marks a newer one took in before
  // they were written are not waited for): the marks that could not be
  // stored, and how many of its marks were written.
  void batchWritten(const QList<FailedMark> &failed, int writes);

 private:
  // A mark waiting in its lane, with the ticket of the mark that gave its
  // rating and of the one that gave its flag: marks that took in later ones
  // keep each change's place among the marks of the file's other names.
  struct Pending {
    CullChange change;
    LibraryPhoto photo;
    quint64 ticket = 0;
    quint64 ratingTicket = 0;
    quint64 flagTicket = 0;
    quint64 batch = 0;

    // This mark with a later one for the same photo taken in.
    Pending then(const Pending &later) const;
  };
  struct Batch {
    qsizetype waiting = 0;
    int writes = 0;
    QList<FailedMark> failed;
  };

  struct Lane;
  struct Lanes;
  // On the GUI thread, what the worker answered for `pending`.
  void answer(const Pending &pending, const bridge::MarkWrite &outcome);
  // One mark of the batch is done: written with this outcome, or replaced.
  void settle(quint64 batch, const LibraryPhoto &photo, const std::optional<bridge::MarkWrite> &outcome);

  // What the workers share, and keep after an abandoned writer went.
  std::shared_ptr<Lanes> lanes_;
  bool abandoned_ = false;                // GUI thread
  quint64 lastTicket_ = 0;                // GUI thread
  QHash<QString, quint64> newestTicket_;  // GUI thread: by photo id
  QHash<QString, FailedMark> refused_;    // GUI thread
  quint64 lastBatch_ = 0;                 // GUI thread
  QHash<quint64, Batch> batches_;         // GUI thread
};

}  // namespace vornel::library
