/*
 * Turns most engine calls into held entries: the request is copied into the list for its kind, and
 * the caller gets a future that stays pending until the test calls answer or fail on that entry.
 * The remaining calls return a ready future, some after recording their arguments. The two answer
 * functions at the end build successful replies whose revision comes from the held request, so a
 * reply can be matched to what it answers.
 */
#include "scripted_engine.h"

#include <QSize>

namespace vornel::session::test {

using namespace bridge;

namespace {

// A failure that is ready at once, so the caller gets an error instead of waiting on a call that
// has no held entry to answer.
template <class T>
EngineFuture<T> unsupported(const QString &message = QStringLiteral("not scripted")) {
  return QtFuture::makeReadyFuture(EngineResult<T>(EngineError::engine(message)));
}

// Copies of a HeldCall share one promise, so answering a copy taken from the list completes the
// same future that is returned here.
template <class Request, class Reply>
EngineFuture<Reply> hold(QList<HeldCall<Request, Reply>> &calls, Request request) {
  calls.append(HeldCall<Request, Reply>(std::move(request)));
  return calls.last().future();
}

}  // namespace

EngineFuture<PhotoMeta> ScriptedEngine::open(const QString &path) { return hold(opens, path); }
EngineFuture<RenderResult> ScriptedEngine::render(const RenderReq &request) { return hold(renders, request); }
EngineFuture<PresentResult> ScriptedEngine::present(const PresentReq &request) { return hold(presents, request); }
EngineFuture<GradedBuffer> ScriptedEngine::renderRaw(const RenderReq &request) { return hold(readbacks, request); }
EngineFuture<HistogramData> ScriptedEngine::histogram(const HistogramReq &request) { return hold(histograms, request); }
EngineFuture<WaveformData> ScriptedEngine::waveform(const WaveformReq &request) { return hold(waveforms, request); }
EngineFuture<WbData> ScriptedEngine::pickWhiteBalance(const WbReq &request) { return hold(wbPicks, request); }
EngineFuture<QList<double>> ScriptedEngine::samplePixel(const WbReq &request) { return hold(pixelSamples, request); }
EngineFuture<Done> ScriptedEngine::exportPhoto(const ExportReq &request) { return hold(exports, request); }

EngineFuture<Done> ScriptedEngine::closePhoto(const QString &photoId) {
  closed.append(photoId);
  return QtFuture::makeReadyFuture(EngineResult<Done>(Done{}));
}

EngineFuture<QList<PresetPreview>> ScriptedEngine::renderPresets(const RenderPresetsReq &request) {
  return hold(presetRenders, request);
}
EngineFuture<ThumbnailResult> ScriptedEngine::rawThumbnail(const QString &, qint64) {
  return unsupported<ThumbnailResult>();
}

// The held request keeps a share of the layer, so the layer lives at least as long as its entry in
// attaches.
EngineFuture<Done> ScriptedEngine::attachSurface(std::shared_ptr<void> layer, quint32 width, quint32 height) {
  return hold(attaches, AttachRequest{std::move(layer), width, height});
}

QFuture<void> ScriptedEngine::detachSurface() {
  ++detaches;
  return QtFuture::makeReadyFuture();
}

EngineFuture<Done> ScriptedEngine::resizeSurface(quint32 width, quint32 height) {
  return hold(resizes, QSize(int(width), int(height)));
}

EngineFuture<Done> ScriptedEngine::setDisplayProfile(const std::optional<QByteArray> &iccData,
                                                     std::optional<DisplayProofSpace> space) {
  // Recorded before the failure check, so a refused profile is listed too. The failure stays in
  // force for later calls until the test clears it.
  displayProfiles.append(DisplayProfileRequest{iccData, space});
  if (displayProfileFailure) return unsupported<Done>(*displayProfileFailure);
  return QtFuture::makeReadyFuture(EngineResult<Done>(Done{}));
}

void answerPresent(const HeldCall<PresentReq, PresentResult> &call, bool presented) {
  // A request without a revision is answered as if it carried 0.
  call.answer(PresentResult{.revision = wrappedRevision(call.request.revision.value_or(0)), .presented = presented});
}

void answerReadback(const HeldCall<RenderReq, GradedBuffer> &call, qint64 width, qint64 height) {
  // Four bytes per pixel, alpha included: a 4 × 3 frame holds 48 bytes, each 0x80.
  call.answer(GradedBuffer{.revision = wrappedRevision(call.request.revision),
                           .width = width,
                           .height = height,
                           .rgbaData = QByteArray(4 * width * height, char(0x80))});
}

}  // namespace vornel::session::test
