#pragma once

// One debounced measurement: a request waits a short pause, and scheduling
// another replaces it, so a burst of edits costs one measurement after it
// ends. A request already asking the engine is not stopped, but its answer
// is applied only while its token is still the slot's latest.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace vornel::session {

class MeasurementSlot {
 public:
  static constexpr std::chrono::milliseconds delay{280};

  explicit MeasurementSlot(QObject *owner);

  // Calls `ask` with the new token once the pause has passed, unless the slot
  // was scheduled again meanwhile.
  void schedule(std::function<void(quint64 token)> ask);
  bool isCurrent(quint64 token) const { return token == token_; }
  bool isWaiting() const { return timer_.isActive(); }

 private:
  QTimer timer_;
  quint64 token_ = 0;
  std::function<void(quint64)> ask_;
};

}  // namespace vornel::session
