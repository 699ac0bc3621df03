/*
 * Answers engine requests with made-up data, mostly through futures that are already finished when
 * they are returned. The exception is open with a delay set, which waits on a pool thread and
 * watches for cancellation. Requests for raw renders, waveforms and pixel samples are recorded
 * under one shared mutex and read back as copies, while present records into a public list without
 * a lock.
 */
#include "bridge/mock_engine.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace vornel::bridge {

namespace {

// Wraps a plain value as a successful, finished request. Failures are built separately, as in
// present.
template <class T>
EngineFuture<T> answer(T value) {
  return QtFuture::makeReadyFuture(EngineResult<T>(std::move(value)));
}

// Shared by pickWhiteBalance and samplePixel, so both report the same colour for any point.
const QList<double> &sampleColour() {
  static const QList<double> grey{0.5, 0.5, 0.5};
  return grey;
}

// The id is the same for every path, so two opened photos differ by name only.
PhotoMeta syntheticPhoto(const QString &path) {
  return {.id = QStringLiteral("mock"), .name = QFileInfo(path).fileName(), .width = 6000, .height = 4000};
}

}  // namespace

std::optional<EngineCapabilities> MockEngine::capabilities() {
  return EngineCapabilities{QStringLiteral("{\"engine\":\"mock\"}"), true, true};
}

EngineFuture<PhotoMeta> MockEngine::open(const QString &path) {
  // Read once and captured by value, so the task does not touch the engine object and a later
  // change of the delay affects just later opens.
  const quint64 delay = openDelayNanoseconds;
  if (delay == 0) return answer(syntheticPhoto(path));
  return QtConcurrent::run([path, delay](QPromise<EngineResult<PhotoMeta>> &promise) {
    // Wait in short steps so that a cancelled open ends promptly.
    const QDeadlineTimer deadline{std::chrono::nanoseconds(delay)};
    while (!deadline.hasExpired()) {
      if (promise.isCanceled()) return;
      // Sleeps for the remaining time in microseconds, held between 1 and 5000. With 12 ms left it
      // sleeps 5 ms and checks again; with 400 ns left the division gives 0, which is raised to 1.
      QThread::usleep(static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTimeNSecs() / 1000, 1, 5000)));
    }
    // Cancellation may arrive during the last sleep, after which the loop ends without testing for
    // it again.
    if (!promise.isCanceled()) promise.addResult(EngineResult<PhotoMeta>(syntheticPhoto(path)));
  });
}

EngineFuture<RenderResult> MockEngine::render(const RenderReq &request) {
  return answer(RenderResult{request.revision, request.maxEdge, request.maxEdge, std::nullopt});
}

EngineFuture<PresentResult> MockEngine::present(const PresentReq &request) {
  // Tested before the append, so a failing present leaves no trace in presentRequests.
  if (presentError) return QtFuture::makeReadyFuture(EngineResult<PresentResult>(*presentError));
  presentRequests.append(request);
  // A request without a revision is answered with revision 0.
  return answer(PresentResult{request.revision.value_or(0), true});
}

EngineFuture<GradedBuffer> MockEngine::renderRaw(const RenderReq &request) {
  {
    // The lock covers the append alone and is released before the answer is built.
    const QMutexLocker lock(&renderRawRequestLock_);
    recordedRenderRawRequests_.append(request);
  }
  // The length is explicit because the first byte is zero: without it the text would end there and
  // the array would be empty.
  return answer(GradedBuffer{request.revision, 1, 1, QByteArray("\x00\x00\x00\xff", 4)});
}

QList<RenderReq> MockEngine::renderRawRequests() const {
  const QMutexLocker lock(&renderRawRequestLock_);
  return recordedRenderRawRequests_;
}

QStringList MockEngine::waveformModes() const {
  const QMutexLocker lock(&renderRawRequestLock_);
  return recordedWaveformModes_;
}

EngineFuture<HistogramData> MockEngine::histogram(const HistogramReq &) {
  ++histogramRequestCount;
  // One list of 256 zero bins serves all three channels.
  const QList<qint64> zeros(256, 0);
  return answer(HistogramData{zeros, zeros, zeros, 0, 0, 0});
}

EngineFuture<WaveformData> MockEngine::waveform(const WaveformReq &request) {
  {
    const QMutexLocker lock(&renderRawRequestLock_);
    recordedWaveformModes_.append(request.mode);
  }
  return answer(WaveformData{.cols = request.cols, .levels = request.levels});
}

EngineFuture<WbData> MockEngine::pickWhiteBalance(const WbReq &) {
  return answer(WbData{5500, 0, QStringLiteral("custom"), 5500, sampleColour()});
}

EngineFuture<QList<double>> MockEngine::samplePixel(const WbReq &request) {
  {
    const QMutexLocker lock(&renderRawRequestLock_);
    recordedSamplePoints_.append(QPointF(request.x, request.y));
  }
  return answer(sampleColour());
}

QList<QPointF> MockEngine::samplePoints() const {
  const QMutexLocker lock(&renderRawRequestLock_);
  return recordedSamplePoints_;
}

EngineFuture<Done> MockEngine::exportPhoto(const ExportReq &) { return answer(Done{}); }

EngineFuture<Done> MockEngine::closePhoto(const QString &) { return answer(Done{}); }

EngineFuture<QList<PresetPreview>> MockEngine::renderPresets(const RenderPresetsReq &) {
  return answer(QList<PresetPreview>());
}

EngineFuture<ThumbnailResult> MockEngine::rawThumbnail(const QString &, qint64 maxEdge) {
  return answer(ThumbnailResult{maxEdge, maxEdge, QByteArray()});
}

// Nothing is drawn, so the layer is not kept: this reference to it is dropped on return.
EngineFuture<Done> MockEngine::attachSurface(std::shared_ptr<void>, quint32, quint32) { return answer(Done{}); }

QFuture<void> MockEngine::detachSurface() { return QtFuture::makeReadyFuture(); }

EngineFuture<Done> MockEngine::resizeSurface(quint32, quint32) { return answer(Done{}); }

EngineFuture<Done> MockEngine::setDisplayProfile(const std::optional<QByteArray> &, std::optional<DisplayProofSpace>) {
  return answer(Done{});
}

}  // namespace vornel::bridge
