/*
 * Restarts a single-shot timer on each schedule, so only the last request of a burst is asked.
 */
#include "session/measurement_slot.h"

#include "kit/timing.h"

#include <utility>

namespace vornel::session {

MeasurementSlot::MeasurementSlot(QObject *owner) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, owner, [this] {
    // Emptied before the call, so the callback may schedule again.
    if (ask_) std::exchange(ask_, {})(token_);
  });
}

void MeasurementSlot::schedule(std::function<void(quint64)> ask) {
  ++token_;
  ask_ = std::move(ask);
  timer_.start(kit::timerIntervalMs(delay));
}

}  // namespace vornel::session
