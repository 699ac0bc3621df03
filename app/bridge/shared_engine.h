#pragma once

// The real engine: the one engine session of the application behind the
// library's C interface. Session work runs one item at a time on a serial
// worker ("vornel-engine") in submission order. What needs the RAW decoder
// and no session state first (a RAW file's open, which the engine decodes
// before it takes its session lock, and the RAW thumbnail call) runs one at
// a time on a lane of its own ("vornel-engine-rawd"), since the engine
// talks to one decoder at a time anyway: a decoder that hangs holds up RAW
// files until the engine gives it up, never the photo on screen or the
// opening of any other file. Answers are copied and released on the thread
// that asked, and every failure becomes an EngineError. The session and
// its lanes outlive the object when work on them is stuck at its end.

#include "bridge/engine_calls.h"
#include "bridge/engine_lut_cache.h"
#include "bridge/ffi_call.h"
#include "bridge/grading_engine.h"
#include "bridge/json_codec.h"

#include <QPromise>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vornel::bridge {

class SharedEngine final : public GradingEngine {
 public:
  // Creates the session; a failed creation is final (isReady stays false).
  explicit SharedEngine(const EngineCalls &calls = linkedEngineCalls());
  // Waits for every export queued, as long as it takes: an export writes a
  // file. Waits for the rest of the queued requests while the lanes move on,
  // then frees the session. A lane whose request has not ended for
  // `stuckAfter` is stuck in a read (a file on a mount that never answers):
  // the session and its lanes are left behind with what still runs on them,
  // what waits behind it is dropped, and workLeftBehindEndsWithin waits for
  // them within the bound of a program that quits.
  ~SharedEngine() override;

  static constexpr std::chrono::milliseconds stuckAfter{1000};

  // Whether the work that engines left behind at their end has ended within
  // `bound`; the sessions it ended on are freed then.
  static bool workLeftBehindEndsWithin(std::chrono::milliseconds bound);

  SharedEngine(const SharedEngine &) = delete;
  SharedEngine &operator=(const SharedEngine &) = delete;

  bool isReady() const override { return core_->session != nullptr; }
  std::optional<EngineCapabilities> capabilities() override;
  std::optional<EngineParamSpecs> paramSpecs() override;
  QList<PresetInfo> presetList() override;
  std::optional<CreativeLutM> parseCubeLut(const QByteArray &utf8Text) override;

  EngineFuture<PhotoMeta> open(const QString &path) override;
  EngineFuture<RenderResult> render(const RenderReq &request) override;
  EngineFuture<PresentResult> present(const PresentReq &request) override;
  EngineFuture<GradedBuffer> renderRaw(const RenderReq &request) override;
  EngineFuture<HistogramData> histogram(const HistogramReq &request) override;
  EngineFuture<WaveformData> waveform(const WaveformReq &request) override;
  EngineFuture<WbData> pickWhiteBalance(const WbReq &request) override;
  EngineFuture<QList<double>> samplePixel(const WbReq &request) override;
  EngineFuture<Done> exportPhoto(const ExportReq &request) override;
  EngineFuture<Done> closePhoto(const QString &photoId) override;
  EngineFuture<QList<PresetPreview>> renderPresets(const RenderPresetsReq &request) override;
  EngineFuture<ThumbnailResult> rawThumbnail(const QString &path, qint64 maxEdge) override;

  EngineFuture<Done> attachSurface(std::shared_ptr<void> layer, quint32 width, quint32 height) override;
  QFuture<void> detachSurface() override;
  EngineFuture<Done> resizeSurface(quint32 width, quint32 height) override;
  EngineFuture<Done> setDisplayProfile(const std::optional<QByteArray> &iccData,
                                       std::optional<DisplayProofSpace> space) override;

 private:
  using SessionCall = char *(*)(VornelSession *, const char *);

  template <class T>
  static EngineFuture<T> failed(EngineError error) {
    return QtFuture::makeReadyFuture(EngineResult<T>(std::move(error)));
  }

  // The session and everything the lanes' work touches, apart from the
  // object, so that it can be left behind alive for work that is stuck.
  struct Core {
    explicit Core(const EngineCalls &calls) : calls(calls) {}
    ~Core();
    Core(const Core &) = delete;
    Core &operator=(const Core &) = delete;

    // Whether both lanes are idle within `msecs`.
    bool lanesEndWithin(int msecs);

    // The request's JSON with its LUT named by the engine's id once the
    // engine holds the table.
    template <class Request>
    EncodedJson encodedNow(Request request);
    // The same, on the worker itself: a table seen for the first time goes
    // into the engine's cache before the request is written.
    template <class Request>
    EncodedJson encodedOnWorker(const Request &request);
    // Hands the table to the engine's cache; on the worker.
    void registerLut(const CreativeLutM &lut);

    const EngineCalls &calls;
    VornelSession *session = nullptr;
    // Touched only on the worker, so surface changes are ordered with every
    // presentation request.
    std::shared_ptr<void> attachedLayer;
    EngineLutCache lutCache;
    // Requests ended on either lane, which tells a lane that moves on from
    // one that is stuck.
    std::atomic<quint64> ended{0};
    // Declared last: destroyed first, once drained.
    QThreadPool decoderLane;
    QThreadPool worker;
  };

  // Runs `work` on the worker; its result is the request's.
  template <class Work>
  auto onWorker(Work work) {
    return onLane(core_->worker, std::move(work));
  }
  // Runs `work` on `lane`. The future is not tied to the queued task:
  // waiting on it never runs the task on the waiting thread, out of turn.
  // What the work holds is released before the caller hears the answer.
  template <class Work>
  auto onLane(QThreadPool &lane, Work work) {
    using Result = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    lane.start([promise, work = std::optional<Work>(std::move(work)), core = core_.get()]() mutable {
      if constexpr (std::is_void_v<Result>) {
        (*work)();
        work.reset();
      } else {
        Result result = (*work)();
        work.reset();
        promise->addResult(std::move(result));
      }
      promise->finish();
      ++core->ended;
    });
    return future;
  }

  // A request's JSON: encoded at once, or encoded on the worker when it must
  // wait for what the worker does first (a LUT on its way into the engine's
  // cache).
  struct RequestJson {
    RequestJson(EncodedJson json) : now(std::move(json)) {}
    explicit RequestJson(std::function<EncodedJson()> later) : onWorker(std::move(later)) {}
    EncodedJson now;
    std::function<EncodedJson()> onWorker;
  };

  // The common road of a session request: session test and encoding before
  // anything is queued, the call on the worker, then `interpret` turns the
  // answer text into the result.
  template <class T, class Interpret>
  EngineFuture<T> runSession(const QString &op, RequestJson request, SessionCall function, Interpret interpret) {
    return runSessionOn<T>(core_->worker, op, std::move(request), function, interpret);
  }
  template <class T, class Interpret>
  EngineFuture<T> runSessionOn(QThreadPool &lane, const QString &op, RequestJson request, SessionCall function,
                               Interpret interpret) {
    if (!isReady()) return failed<T>(EngineError::noSession());
    if (!request.now.ok()) return failed<T>(EngineError::engine(request.now.error));
    return onLane(
        lane, [core = core_.get(), op, request = std::move(request), function, interpret]() -> EngineResult<T> {
          const EncodedJson json = request.onWorker ? request.onWorker() : request.now;
          if (!json.ok()) return EngineError::engine(json.error);
          const auto answer =
              ffiCall(core->calls, json.text, [&](const char *input) { return function(core->session, input); });
          if (!answer) return EngineError::ffiNull(op);
          return interpret(*answer);
        });
  }

  // The request's JSON, its creative LUT named by the engine's id once the
  // engine holds the table. A table seen for the first time is handed to the
  // engine's cache, and requests made before the engine answered are encoded
  // on the worker behind it, so the GUI thread never writes out a table.
  template <class Request>
  RequestJson encoded(const Request &request) {
    if constexpr (requires { request.editState; }) {
      if (request.editState && request.editState->lut) {
        const EngineLutCache::Lookup found = core_->lutCache.lookup(*request.editState->lut);
        if (found.registerNow) cacheLut(*request.editState->lut);
        if (found.registerNow || found.pending)
          return RequestJson(
              std::function<EncodedJson()>([core = core_.get(), request] { return core->encodedNow(request); }));
      }
    }
    return core_->encodedNow(request);
  }
  // Hands the table to the engine's cache, queued on the worker.
  void cacheLut(const CreativeLutM &lut);

  EngineFuture<Done> runVoid(const QString &op, RequestJson request, SessionCall function);
  template <class T>
  EngineFuture<T> runDecode(const QString &op, RequestJson request, SessionCall function);
  EngineFuture<PhotoMeta> openDecoded(const QString &path);

  // Whether the lanes end while they move on; false once one is stuck.
  bool lanesEndWhileMoving();

  // The cores of engines that ended while work on them was stuck, kept until
  // that work ends. Never destroyed: a program that quits with a read still
  // stuck must not wait for it on its way out.
  struct LeftBehind {
    std::mutex mutex;
    std::vector<std::unique_ptr<Core>> cores;
  };
  static LeftBehind &leftBehind();

  const EngineCalls &calls_;
  std::unique_ptr<Core> core_;
  // The last export queued: the worker runs in order, so once it has ended
  // every export before it has too.
  std::mutex exportsMutex_;
  QFuture<void> lastExport_;
};

template <class Request>
EncodedJson SharedEngine::Core::encodedNow(Request request) {
  if constexpr (requires { request.editState; }) {
    if (request.editState && request.editState->lut) {
      const CreativeLutM lut = *std::exchange(request.editState->lut, std::nullopt);
      if (const std::optional<QString> id = lutCache.idFor(lut)) {
        try {
          Json json(request);
          json["editState"]["lut"] = Json{{"lutId", *id}, {"amount", lut.amount}};
          return JsonCodec::encode(json);
        } catch (const std::exception &error) {
          return {{}, QStringLiteral("cannot encode the request: ") + QString::fromUtf8(error.what())};
        }
      }
      request.editState->lut = lut;
    }
  }
  return JsonCodec::string(request);
}

template <class Request>
EncodedJson SharedEngine::Core::encodedOnWorker(const Request &request) {
  if (request.editState && request.editState->lut && lutCache.lookup(*request.editState->lut).registerNow)
    registerLut(*request.editState->lut);
  return encodedNow(request);
}

}  // namespace vornel::bridge
