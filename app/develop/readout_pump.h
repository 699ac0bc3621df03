#pragma once

// Keeps at most one sample request of a canvas readout in flight and always
// samples the newest pointer position next: pointer motion during a request
// collapses to its last point instead of queueing work. An answer comes back
// on the GUI thread; a missing answer leaves the shown readout as it was.

#include "kit/future_result.h"

#include <QFuture>
#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>
#include <utility>

namespace vornel::develop {

template <typename T>
class ReadoutPump {
 public:
  // Image-normalised point → the sample, none when there is nothing to show.
  using Request = std::function<QFuture<std::optional<T>>(QPointF)>;

  // `context` owns the requests' watchers; `changed` runs when the shown
  // readout changes.
  ReadoutPump(QObject *context, std::function<void()> changed) : context_(context), changed_(std::move(changed)) {}

  // Without a request, points are taken and nothing is sampled.
  void setRequest(Request request) { request_ = std::move(request); }

  const std::optional<T> &readout() const { return readout_; }
  const std::optional<QPointF> &pending() const { return pending_; }
  bool isSampling() const { return sampling_; }

  // The newest point to sample, replacing any that still waits.
  void sample(QPointF normalizedPoint) {
    pending_ = normalizedPoint;
    pump();
  }

  // Drops the readout and the waiting point. An answer already on its way
  // belongs to what was cleared and is not shown.
  void clear() {
    pending_.reset();
    ++generation_;
    if (!readout_) return;
    readout_.reset();
    changed_();
  }

  void pump() {
    if (sampling_ || !pending_ || !request_) return;
    sampling_ = true;
    const QPointF point = *pending_;
    pending_.reset();
    const quint64 generation = generation_;
    kit::onResult(context_, request_(point), [this, generation](std::optional<T> answer) {
      sampling_ = false;
      if (answer && generation == generation_) {
        readout_ = std::move(answer);
        changed_();
      }
      pump();
    });
  }

 private:
  QObject *context_;
  std::function<void()> changed_;
  Request request_{};
  std::optional<T> readout_{};
  std::optional<QPointF> pending_{};
  bool sampling_ = false;
  quint64 generation_ = 0;
};

}  // namespace vornel::develop
