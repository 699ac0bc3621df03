#pragma once

#include "files/mark_write.h"
#include "photos/library_photo.h"
#include "photos/photo_cull_state.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QThreadPool>

#include <functional>

namespace vornel::library {

// Writes ratings and flags into the photos' XMP on one worker thread, in the
// order they were set, so the newest mark is the one left in the file. A mark
// still waiting for the worker is replaced by a newer one for the same photo:
// a burst of key presses costs one write per photo, not one per press.
// Results come back on the GUI thread. Destruction waits for the queue.
class CullWriter : public QObject {
  Q_OBJECT

 public:
  // Called on the worker thread.
  using Write = std::function<bridge::MarkWrite(const PhotoCullState &, const LibraryPhoto &)>;

  // By default the XMP writer's.
  explicit CullWriter(Write write = {}, QObject *parent = nullptr);
  ~CullWriter() override;

  void enqueue(const PhotoCullState &state, const LibraryPhoto &photo);
  // Blocks until every queued write is done; for shutdown and tests.
  void waitForDone();

 signals:
  // `newest`: no mark for the photo was asked for after this one, so what
  // the file holds now is what the photo has.
  void written(const LibraryPhoto &photo, const bridge::MarkWrite &outcome, bool newest);

 private:
  struct Pending {
    PhotoCullState state;
    LibraryPhoto photo;
    quint64 ticket = 0;
  };

  void drain();

  Write write_;
  QMutex mutex_;
  QList<Pending> queue_;
  bool draining_ = false;
  quint64 lastTicket_ = 0;                // GUI thread
  QHash<QString, quint64> newestTicket_;  // GUI thread: by photo id
  QThreadPool worker_;
};

}  // namespace vornel::library
