/*
 * Runs the engine's session from creation to release and sends the short requests through it. A
 * request is encoded, queued on a lane of core_ and answered through a future; a new LUT is queued
 * ahead of the request that needs it. Queued work holds a plain pointer to the Core, so the
 * destructor either sees both lanes idle or moves the Core, at the same address, to a list that
 * outlives the object.
 */
#include "bridge/shared_engine.h"

#include "bridge/cube_request.h"
#include "bridge/engine_answer.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace vornel::bridge {

SharedEngine::SharedEngine(const EngineCalls &calls) : calls_(calls), core_(std::make_unique<Core>(calls)) {
  // One thread that never expires: the engine sees one call at a time, in
  // the order the requests were queued.
  core_->worker.setObjectName(QStringLiteral("vornel-engine"));
  core_->worker.setMaxThreadCount(1);
  core_->worker.setExpiryTimeout(-1);
  core_->decoderLane.setObjectName(QStringLiteral("vornel-engine-rawd"));
  core_->decoderLane.setMaxThreadCount(1);
  // May yield null; isReady then stays false and session requests fail without being queued.
  core_->session = calls_.session_create();
}

SharedEngine::~SharedEngine() {
  QFuture<void> lastExport;
  {
    const std::lock_guard lock(exportsMutex_);
    // Copied under the lock and waited for outside it. Without an export the future is a default
    // one, which counts as finished.
    lastExport = lastExport_;
  }
  lastExport.waitForFinished();
  // No queued request may reach a freed session: one still running keeps
  // the session alive with it.
  if (lanesEndWhileMoving()) return;
  // Dropping a queued task destroys its promise, which cancels the future, so nobody waits on it
  // forever.
  core_->decoderLane.clear();
  core_->worker.clear();
  LeftBehind &left = leftBehind();
  const std::lock_guard lock(left.mutex);
  left.cores.push_back(std::move(core_));
}

// Three queued requests of 600 ms pass: the first wait of 1000 ms sees one end, the second sees
// the lanes go idle. A single request of 2500 ms fails after the first wait. Both lanes share the
// count, so a stuck lane shows only once the other has ended nothing for a whole wait.
bool SharedEngine::lanesEndWhileMoving() {
  for (;;) {
    const quint64 ended = core_->ended;
    if (core_->lanesEndWithin(int(stuckAfter.count()))) return true;
    if (core_->ended == ended) return false;
  }
}

bool SharedEngine::workLeftBehindEndsWithin(std::chrono::milliseconds bound) {
  const QDeadlineTimer deadline(bound);
  LeftBehind &left = leftBehind();
  const std::lock_guard lock(left.mutex);
  std::erase_if(left.cores, [&](const std::unique_ptr<Core> &core) {
    // All cores share one deadline; once it has passed, the rest are only checked, with a wait of
    // 0. Erasing a core frees its session.
    return core->lanesEndWithin(int(std::max<qint64>(0, deadline.remainingTime())));
  });
  return left.cores.empty();
}

SharedEngine::LeftBehind &SharedEngine::leftBehind() {
  static auto *const left = new LeftBehind;
  return *left;
}

// This body runs before the pools' own destructors could wait for their tasks, so both lanes must
// already be idle here.
SharedEngine::Core::~Core() {
  if (session != nullptr) calls.session_free(session);
  attachedLayer.reset();
}

bool SharedEngine::Core::lanesEndWithin(int msecs) {
  const QDeadlineTimer deadline(msecs);
  // One bound covers both lanes: if the decoder lane takes 300 of 1000 ms, the worker gets the
  // other 700.
  return decoderLane.waitForDone(int(deadline.remainingTime())) && worker.waitForDone(int(deadline.remainingTime()));
}

void SharedEngine::cacheLut(const CreativeLutM &lut) {
  if (!isReady()) return;
  onWorker([core = core_.get(), lut] { core->registerLut(lut); });
}

void SharedEngine::Core::registerLut(const CreativeLutM &lut) {
  std::optional<QString> id;
  if (const std::optional<std::string> text = cubeText(lut)) {
    const auto answer =
        ffiCall(calls, cubeRequest(*text), [&](const char *input) { return calls.session_cache_lut(session, input); });
    if (answer) {
      if (const EngineResult<Json> payload = objectFromAnswer(QStringLiteral("cacheLut"), *answer)) {
        const auto member = payload->find("lutId");
        if (member != payload->end() && member->is_string()) id = QString::fromStdString(member->get<std::string>());
      }
    }
  }
  // Reached on every path, without an id when the text, the call or the answer failed. encodedNow
  // writes out the whole table when the cache has no id for it.
  lutCache.settle(lut, std::move(id));
}

EngineFuture<Done> SharedEngine::runVoid(const QString &op, RequestJson request, SessionCall function) {
  return runSession<Done>(op, std::move(request), function,
                          [op](const std::string &answer) { return doneFromAnswer(op, answer); });
}

// Defined in this source file because its callers are here; a use from another one would not link.
template <class T>
EngineFuture<T> SharedEngine::runDecode(const QString &op, RequestJson request, SessionCall function) {
  return runSession<T>(op, std::move(request), function,
                       [op](const std::string &answer) { return decodedFromAnswer<T>(op, answer); });
}

EngineFuture<HistogramData> SharedEngine::histogram(const HistogramReq &request) {
  return runDecode<HistogramData>(QStringLiteral("histogram"), encoded(request), calls_.session_histogram);
}

EngineFuture<WaveformData> SharedEngine::waveform(const WaveformReq &request) {
  return runDecode<WaveformData>(QStringLiteral("waveform"), encoded(request), calls_.session_waveform);
}

EngineFuture<WbData> SharedEngine::pickWhiteBalance(const WbReq &request) {
  return runDecode<WbData>(QStringLiteral("pickWhiteBalance"), encoded(request), calls_.session_pick_white_balance);
}

EngineFuture<QList<double>> SharedEngine::samplePixel(const WbReq &request) {
  const QString op = QStringLiteral("samplePixel");
  return runSession<QList<double>>(op, encoded(request), calls_.session_sample_pixel,
                                   [op](const std::string &answer) -> EngineResult<QList<double>> {
                                     auto sample = decodedFromAnswer<SampleData>(op, answer);
                                     if (!sample) return sample.error();
                                     return sample->rgb;
                                   });
}

EngineFuture<Done> SharedEngine::exportPhoto(const ExportReq &request) {
  // Held across queueing and recording. Otherwise two threads could queue A then B but record B
  // then A, and the destructor would wait for A alone.
  const std::lock_guard lock(exportsMutex_);
  EngineFuture<Done> written = runVoid(QStringLiteral("export"), encoded(request), calls_.session_export);
  lastExport_ = QFuture<void>(written);
  return written;
}

EngineFuture<Done> SharedEngine::closePhoto(const QString &photoId) {
  // An id of p1 gives {"photoId":"p1"}. The call queues behind earlier work on the worker, so
  // renders asked for before it run first.
  return runVoid(QStringLiteral("closePhoto"), EncodedJson{"{\"photoId\":" + jsonStringLiteral(photoId) + "}", {}},
                 calls_.session_close_photo);
}

}  // namespace vornel::bridge
