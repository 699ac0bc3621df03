#include "library/store/cull_writer.h"

#include "files/xmp_sidecar_writer.h"

#include <QMutexLocker>

namespace vornel::library {

CullWriter::CullWriter(Write write, QObject *parent)
    : QObject(parent), write_(write ? std::move(write) : Write(&bridge::XmpSidecarWriter::write)) {
  worker_.setMaxThreadCount(1);
  worker_.setObjectName(QStringLiteral("vornel-culls"));
  // Idle between bursts of culling, the thread is not worth keeping.
  worker_.setExpiryTimeout(2000);
}

CullWriter::~CullWriter() { waitForDone(); }

void CullWriter::enqueue(const PhotoCullState &state, const LibraryPhoto &photo) {
  const quint64 ticket = ++lastTicket_;
  newestTicket_.insert(photo.id, ticket);
  {
    const QMutexLocker lock(&mutex_);
    bool replaced = false;
    for (Pending &pending : queue_) {
      if (pending.photo.id == photo.id) {
        pending = {state, photo, ticket};
        replaced = true;
        break;
      }
    }
    if (!replaced) queue_.append({state, photo, ticket});
    // One drain at a time empties the queue; a key press on a large
    // selection starts it once.
    if (draining_) return;
    draining_ = true;
  }
  worker_.start([this] { drain(); });
}

void CullWriter::waitForDone() { worker_.waitForDone(); }

void CullWriter::drain() {
  for (;;) {
    Pending next;
    {
      const QMutexLocker lock(&mutex_);
      if (queue_.isEmpty()) {
        draining_ = false;
        return;
      }
      next = queue_.takeFirst();
    }
    const bridge::MarkWrite outcome = write_(next.state, next.photo);
    QMetaObject::invokeMethod(
        this,
        [this, photo = std::move(next.photo), ticket = next.ticket, outcome] {
          const bool newest = newestTicket_.value(photo.id) == ticket;
          if (newest) newestTicket_.remove(photo.id);
          emit written(photo, outcome, newest);
        },
        Qt::QueuedConnection);
  }
}

}  // namespace vornel::library
