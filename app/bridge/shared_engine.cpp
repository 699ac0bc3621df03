#include "bridge/shared_engine.h"

#include "bridge/cube_request.h"
#include "bridge/engine_answer.h"

namespace vornel::bridge {

SharedEngine::SharedEngine(const EngineCalls &calls) : calls_(calls) {
  // One thread that never expires: the engine sees one call at a time, in
  // the order the requests were queued.
  worker_.setObjectName(QStringLiteral("vornel-engine"));
  worker_.setMaxThreadCount(1);
  worker_.setExpiryTimeout(-1);
  decoderLane_.setObjectName(QStringLiteral("vornel-engine-rawd"));
  decoderLane_.setMaxThreadCount(1);
  session_ = calls_.session_create();
}

SharedEngine::~SharedEngine() {
  // No queued request may reach a freed session.
  decoderLane_.waitForDone();
  worker_.waitForDone();
  if (session_ != nullptr) calls_.session_free(session_);
  attachedLayer_.reset();
}

void SharedEngine::cacheLut(const CreativeLutM &lut) {
  if (!isReady()) return;
  onWorker([this, lut] { registerLut(lut); });
}

void SharedEngine::registerLut(const CreativeLutM &lut) {
  std::optional<QString> id;
  if (const std::optional<std::string> text = cubeText(lut)) {
    const auto answer = ffiCall(calls_, cubeRequest(*text),
                                [&](const char *input) { return calls_.session_cache_lut(session_, input); });
    if (answer) {
      if (const EngineResult<Json> payload = objectFromAnswer(QStringLiteral("cacheLut"), *answer)) {
        const auto member = payload->find("lutId");
        if (member != payload->end() && member->is_string()) id = QString::fromStdString(member->get<std::string>());
      }
    }
  }
  lutCache_.settle(lut, std::move(id));
}

EngineFuture<Done> SharedEngine::runVoid(const QString &op, RequestJson request, SessionCall function) {
  return runSession<Done>(op, std::move(request), function,
                          [op](const std::string &answer) { return doneFromAnswer(op, answer); });
}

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
  return runVoid(QStringLiteral("export"), encoded(request), calls_.session_export);
}

EngineFuture<Done> SharedEngine::closePhoto(const QString &photoId) {
  return runVoid(QStringLiteral("closePhoto"), EncodedJson{"{\"photoId\":" + jsonStringLiteral(photoId) + "}", {}},
                 calls_.session_close_photo);
}

}  // namespace vornel::bridge
