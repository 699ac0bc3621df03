/*
 * Opens photos and turns engine answers into images, previews and thumbnails. open picks the road
 * by file extension: HEIF is decoded on the worker and passed on as pixels, RAW goes to the
 * decoder lane, the rest to the worker. The render calls queue on the worker and give the
 * request's revision to their result. The lambdas capture the Core and copies of what they need,
 * never the object, since they may outlive it.
 */
#include "bridge/engine_answer.h"
#include "files/full_image_decoder.h"
#include "bridge/shared_engine.h"
#include "photos/library_formats.h"

#include <QFileInfo>

namespace vornel::bridge {

namespace {

// HEIC and HEIF are decoded here and handed to the engine as pixels.
bool isHeifPath(const QString &path) {
  // Only the last suffix counts, in either case: "a.b.HEIC" gives "heic". The file's content is
  // not looked at.
  const QString extension = QFileInfo(path).suffix().toLower();
  return extension == QLatin1String("heic") || extension == QLatin1String("heif");
}

// A pixel buffer the engine handed out, released exactly once whichever way
// the answer turns out.
class EngineBytes {
 public:
  explicit EngineBytes(const EngineCalls &calls) : calls_(calls) {}
  ~EngineBytes() {
    // Null means the engine handed nothing out, as when the call failed before it set the pointer.
    if (data != nullptr) calls_.free_bytes(data, length);
  }
  // A copy would free the same buffer a second time.
  EngineBytes(const EngineBytes &) = delete;
  EngineBytes &operator=(const EngineBytes &) = delete;

  // Both are filled in by the engine through their addresses, and free_bytes needs the two
  // together.
  std::uint8_t *data = nullptr;
  std::size_t length = 0;

 private:
  const EngineCalls &calls_;
};

}  // namespace

EngineFuture<PhotoMeta> SharedEngine::open(const QString &path) {
  if (isHeifPath(path)) return openDecoded(path);
  const QString op = QStringLiteral("open");
  // The engine tells RAW files by their extension, as the library does.
  QThreadPool &lane = library::LibraryFormats::isRaw(QFileInfo(path).suffix()) ? core_->decoderLane : core_->worker;
  return runSessionOn<PhotoMeta>(lane, op, EncodedJson{"{\"path\":" + jsonStringLiteral(path) + "}", {}},
                                 calls_.session_open,
                                 [op](const std::string &answer) { return decodedFromAnswer<PhotoMeta>(op, answer); });
}

EngineFuture<PhotoMeta> SharedEngine::openDecoded(const QString &path) {
  // Tested here because this open does not pass through runSession, which makes the test for the
  // others.
  if (!isReady()) return failed<PhotoMeta>(EngineError::noSession());
  // Decoding runs on the worker too: it is as much part of the open as the
  // engine call, and later requests must wait for it.
  return onWorker([core = core_.get(), path]() -> EngineResult<PhotoMeta> {
    const QString op = QStringLiteral("openDecoded");
    const auto image = FullImageDecoder::decodeSRGBA8(path);
    if (!image) return EngineError::engine(QStringLiteral("Could not decode image: ") + path);
    const std::string request = "{\"path\":" + jsonStringLiteral(path) + ",\"width\":" + std::to_string(image->width) +
                                ",\"height\":" + std::to_string(image->height) + "}";
    // The engine gets a pointer into image, which therefore has to live until the call returns.
    const auto answer = ffiCall(core->calls, request, [&](const char *input) {
      return core->calls.session_open_decoded(core->session, input,
                                              reinterpret_cast<const std::uint8_t *>(image->rgba.constData()),
                                              static_cast<std::size_t>(image->rgba.size()));
    });
    if (!answer) return EngineError::ffiNull(op);
    return decodedFromAnswer<PhotoMeta>(op, *answer);
  });
}

EngineFuture<RenderResult> SharedEngine::render(const RenderReq &request) {
  const QString op = QStringLiteral("render");
  return runSession<RenderResult>(
      op, encoded(request), calls_.session_render,
      [op, revision = request.revision](const std::string &answer) -> EngineResult<RenderResult> {
        const auto payload = objectFromAnswer(op, answer);
        if (!payload) return payload.error();
        return renderResultFromPayload(*payload, revision);
      });
}

EngineFuture<PresentResult> SharedEngine::present(const PresentReq &request) {
  const QString op = QStringLiteral("present");
  // Runs on the worker, where attachedLayer is also changed, so a frame keeps its place among
  // surface changes.
  return runSession<PresentResult>(
      op, encoded(request), calls_.session_present,
      [op, revision = request.revision](const std::string &answer) -> EngineResult<PresentResult> {
        const auto payload = objectFromAnswer(op, answer);
        if (!payload) return payload.error();
        return presentResultFromPayload(*payload, revision);
      });
}

EngineFuture<GradedBuffer> SharedEngine::renderRaw(const RenderReq &request) {
  if (!isReady()) return failed<GradedBuffer>(EngineError::noSession());
  return onWorker([core = core_.get(), request]() -> EngineResult<GradedBuffer> {
    const QString op = QStringLiteral("renderRaw");
    // This job already occupies the worker, so a new LUT is registered directly; queued, it would
    // run only after the render that needs it.
    const EncodedJson text = core->encodedOnWorker(request);
    if (!text.ok()) return EngineError::engine(text.error);
    // Declared before the call so that each return below releases the buffer.
    EngineBytes pixels(core->calls);
    const auto answer = ffiCall(core->calls, text.text, [&](const char *input) {
      return core->calls.session_render_rgba(core->session, input, &pixels.data, &pixels.length);
    });
    if (!answer) return EngineError::ffiNull(op);
    const auto payload = objectFromAnswer(op, *answer);
    if (!payload) return payload.error();
    // The engine's pixels are freed when this job returns, so the buffer must hold its own copy.
    // No buffer means the payload could not be used, which counts as a bad response.
    auto buffer = gradedBufferFromPayload(*payload, pixels.data, pixels.length, request.revision);
    if (!buffer) return EngineError::badResponse(op);
    return std::move(*buffer);
  });
}

EngineFuture<QList<PresetPreview>> SharedEngine::renderPresets(const RenderPresetsReq &request) {
  const QString op = QStringLiteral("renderPresets");
  return runSession<QList<PresetPreview>>(op, encoded(request), calls_.session_render_presets,
                                          [op](const std::string &answer) -> EngineResult<QList<PresetPreview>> {
                                            // Takes the payload in whatever JSON form it has,
                                            // where render insists on an object, because the
                                            // result here is a list.
                                            const auto payload = payloadFromAnswer(op, answer);
                                            if (!payload) return payload.error();
                                            auto previews = presetPreviewsFromPayload(*payload);
                                            // The previews succeed or fail as one: if the list
                                            // cannot be read, the caller gets an error and no
                                            // partial list.
                                            if (!previews) return EngineError::badResponse(op);
                                            return std::move(*previews);
                                          });
}

EngineFuture<ThumbnailResult> SharedEngine::rawThumbnail(const QString &path, qint64 maxEdge) {
  // The thumbnail needs no session but may need the RAW decoder.
  const std::string request = "{\"path\":" + jsonStringLiteral(path) + ",\"maxEdge\":" + std::to_string(maxEdge) + "}";
  // Goes to the lane without an isReady test, so thumbnails still work when the session could not
  // be created. They take turns with RAW opens, and a slow one delays those but not the worker.
  return onLane(core_->decoderLane, [core = core_.get(), request]() -> EngineResult<ThumbnailResult> {
    const QString op = QStringLiteral("rawThumbnail");
    const auto answer = ffiCall(core->calls, request, core->calls.thumbnail);
    if (!answer) return EngineError::ffiNull(op);
    const auto payload = objectFromAnswer(op, *answer);
    if (!payload) return payload.error();
    auto thumbnail = thumbnailFromPayload(*payload);
    if (!thumbnail) return EngineError::badResponse(op);
    return std::move(*thumbnail);
  });
}

}  // namespace vornel::bridge
