/*
 * Keeps the marks map current from two sides: states set directly, and states read from files on
 * pool threads. A load's result passes through merge and a reload's through its own callback, and
 * both check first whether the result is still wanted. loadGeneration voids superseded loads,
 * while keptByLoad and rereads protect states set while a read runs.
 */
#include "library/cull_store.h"

#include "library/cull_state_reading.h"
#include "library/unreadable_marks.h"
#include "kit/fan_out_pool.h"
#include "kit/file_reading_pool.h"
#include "kit/future_result.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

namespace vornel::library {

using kit::onResult;

CullStore::CullStore(Reader reader, QObject *parent)
    : QObject(parent),
      reader_(reader ? std::move(reader) : Reader([](const LibraryPhoto &photo) { return readMarks(photo); })) {}

void CullStore::setStates(const QHash<QString, PhotoCullState> &states) {
  if (states == states_) return;
  states_ = states;
  emit statesChanged();
}

void CullStore::set(const PhotoCullState &state, const QString &id) { setEach({{id, state}}); }

void CullStore::setEach(const QHash<QString, PhotoCullState> &states) {
  for (auto it = states.cbegin(); it != states.cend(); ++it) {
    if (it->isEmpty())
      states_.remove(it.key());
    else
      states_.insert(it.key(), *it);
    // Cleared ids are recorded too, so merge drops what the file read found instead of bringing
    // the old mark back.
    keptByLoad.insert(it.key());
    // With the entry gone, rereads.value gives 0, which matches no reread because numbering starts
    // at 1.
    rereads.remove(it.key());
  }
  emit statesChanged();
}

void CullStore::load(const QList<LibraryPhoto> &photos, const QSet<QString> &unwritten) {
  const quint64 generation = ++loadGeneration;
  // A write that ends while the reads run may land before or after its
  // file is read: the photo keeps its state for the whole load.
  keptByLoad = unwritten;
  // The generation has already advanced, so a load still running cannot refill the maps cleared
  // here.
  if (photos.isEmpty()) {
    unreadable_.clear();
    setStates({});
    return;
  }
  auto reading = QtConcurrent::run(kit::fileReadingPool(), [read = reader_, photos] {
    const QList<MarksRead> reads = QtConcurrent::blockingMapped<QList<MarksRead>>(kit::fanOutPool(), photos, read);
    Read byId;
    // blockingMapped keeps the input order, so reads[i] belongs to photos[i]. A photo read without
    // marks enters neither map.
    for (qsizetype i = 0; i < photos.size(); ++i) {
      if (!reads[i].marks)
        byId.unreadable.insert(photos[i].id, unreadableMarksText(reads[i].cutShort));
      else if (!reads[i].marks->isEmpty())
        byId.states.insert(photos[i].id, *reads[i].marks);
    }
    return byId;
  });
  onResult(this, std::move(reading), [this, generation](Read read) { merge(generation, std::move(read)); });
}

void CullStore::reload(const LibraryPhoto &photo, const QSet<QString> &unwritten) {
  // The state on show is newer than the file until its write ends; the
  // writer's outcome tells then what the file holds.
  if (unwritten.contains(photo.id)) return;
  // A second reload overwrites the entry: of rereads 4 and 5, only 5 is applied, whichever ends
  // first.
  const quint64 reread = ++lastReread;
  rereads.insert(photo.id, reread);
  onResult(this, QtConcurrent::run(kit::fileReadingPool(), [read = reader_, photo] { return read(photo); }),
           [this, id = photo.id, reread](const MarksRead &stored) {
             // Past this check, unreadable_ changes before set signals, so listeners see both maps
             // updated. set also adds the id to keptByLoad, so a load still running keeps this
             // result.
             if (rereads.value(id) != reread) return;
             if (stored.marks)
               unreadable_.remove(id);
             else
               unreadable_.insert(id, unreadableMarksText(stored.cutShort));
             set(stored.marks.value_or(PhotoCullState()), id);
           });
}

void CullStore::merge(quint64 generation, Read read) {
  if (generation != loadGeneration) return;
  // Absence is carried over as well: a rating cleared during the load stays cleared although its
  // file still gave 3 stars.
  for (const QString &id : std::as_const(keptByLoad)) {
    if (const auto found = states_.constFind(id); found != states_.cend())
      read.states.insert(id, *found);
    else
      read.states.remove(id);
    if (const auto unread = unreadable_.constFind(id); unread != unreadable_.cend())
      read.unreadable.insert(id, *unread);
    else
      read.unreadable.remove(id);
  }
  states_ = std::move(read.states);
  unreadable_ = std::move(read.unreadable);
  emit statesChanged();
}

}  // namespace vornel::library
