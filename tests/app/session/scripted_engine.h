#pragma once

// An engine whose answers the test gives: every render, present, open,
// attach and resize is held until the test answers it, in any order and with
// any result. Closing and detaching answer at once and are recorded.

#include "bridge/grading_engine.h"
#include "document/revision.h"

#include <QList>
#include <QPromise>
#include <QSize>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace vornel::session::test {

template <class Request, class Reply>
class HeldCall {
 public:
  explicit HeldCall(Request request)
      : request(std::move(request)), promise_(std::make_shared<QPromise<bridge::EngineResult<Reply>>>()) {
    promise_->start();
  }

  bridge::EngineFuture<Reply> future() const { return promise_->future(); }
  void answer(bridge::EngineResult<Reply> result) const {
    promise_->addResult(std::move(result));
    promise_->finish();
  }
  void fail(const QString &message) const { answer(bridge::EngineError::engine(message)); }

  Request request;

 private:
  std::shared_ptr<QPromise<bridge::EngineResult<Reply>>> promise_;
};

struct DisplayProfileRequest {
  std::optional<QByteArray> iccData;
  std::optional<bridge::DisplayProofSpace> space;
};

struct AttachRequest {
  std::shared_ptr<void> layer;
  quint32 width = 0;
  quint32 height = 0;
};

class ScriptedEngine final : public bridge::GradingEngine {
 public:
  bool isReady() const override { return ready; }
  std::optional<bridge::EngineCapabilities> capabilities() override { return std::nullopt; }
  std::optional<bridge::EngineParamSpecs> paramSpecs() override { return std::nullopt; }
  QList<bridge::PresetInfo> presetList() override { return builtInPresets; }
  // Runs on a worker thread: it only reads cubeLut and whileParsingCube,
  // which tests set first.
  std::optional<bridge::CreativeLutM> parseCubeLut(const QByteArray &) override {
    ++cubeParses;
    if (whileParsingCube) whileParsingCube();
    return cubeLut;
  }

  bridge::EngineFuture<bridge::PhotoMeta> open(const QString &path) override;
  bridge::EngineFuture<bridge::RenderResult> render(const bridge::RenderReq &request) override;
  bridge::EngineFuture<bridge::PresentResult> present(const bridge::PresentReq &request) override;
  bridge::EngineFuture<bridge::GradedBuffer> renderRaw(const bridge::RenderReq &request) override;
  bridge::EngineFuture<bridge::HistogramData> histogram(const bridge::HistogramReq &request) override;
  bridge::EngineFuture<bridge::WaveformData> waveform(const bridge::WaveformReq &request) override;
  bridge::EngineFuture<bridge::WbData> pickWhiteBalance(const bridge::WbReq &request) override;
  bridge::EngineFuture<QList<double>> samplePixel(const bridge::WbReq &request) override;
  bridge::EngineFuture<bridge::Done> exportPhoto(const bridge::ExportReq &request) override;
  bridge::EngineFuture<bridge::Done> closePhoto(const QString &photoId) override;
  bridge::EngineFuture<QList<bridge::PresetPreview>> renderPresets(const bridge::RenderPresetsReq &request) override;
  bridge::EngineFuture<bridge::ThumbnailResult> rawThumbnail(const QString &path, qint64 maxEdge) override;
  bridge::EngineFuture<bridge::Done> attachSurface(std::shared_ptr<void> layer, quint32 width, quint32 height) override;
  QFuture<void> detachSurface() override;
  bridge::EngineFuture<bridge::Done> resizeSurface(quint32 width, quint32 height) override;
  bridge::EngineFuture<bridge::Done> setDisplayProfile(const std::optional<QByteArray> &iccData,
                                                       std::optional<bridge::DisplayProofSpace> space) override;

  QList<HeldCall<QString, bridge::PhotoMeta>> opens;
  QList<HeldCall<bridge::PresentReq, bridge::PresentResult>> presents;
  QList<HeldCall<bridge::RenderReq, bridge::GradedBuffer>> readbacks;
  // PNG renders (version thumbnails).
  QList<HeldCall<bridge::RenderReq, bridge::RenderResult>> renders;
  QList<HeldCall<bridge::HistogramReq, bridge::HistogramData>> histograms;
  QList<HeldCall<bridge::WaveformReq, bridge::WaveformData>> waveforms;
  QList<HeldCall<bridge::ExportReq, bridge::Done>> exports;
  QList<HeldCall<bridge::RenderPresetsReq, QList<bridge::PresetPreview>>> presetRenders;
  QList<HeldCall<bridge::WbReq, bridge::WbData>> wbPicks;
  QList<HeldCall<bridge::WbReq, QList<double>>> pixelSamples;
  QList<HeldCall<AttachRequest, bridge::Done>> attaches;
  QList<HeldCall<QSize, bridge::Done>> resizes;
  // What every .cube text parses to; nothing rejects it.
  std::optional<bridge::CreativeLutM> cubeLut;
  std::atomic<int> cubeParses{0};
  // Run as a .cube text is parsed, on the parsing thread.
  std::function<void()> whileParsingCube;
  QStringList closed;
  int detaches = 0;
  bool ready = true;
  // What presetList() answers.
  QList<bridge::PresetInfo> builtInPresets;
  // Display profiles are answered at once: done, or this failure.
  QList<DisplayProfileRequest> displayProfiles;
  std::optional<QString> displayProfileFailure;

  // Every render pass (present or read-back) in the order it was asked for.
  int passes() const { return int(presents.size() + readbacks.size()); }
};

// A successful present of the request's revision.
void answerPresent(const HeldCall<bridge::PresentReq, bridge::PresentResult> &call, bool presented = true);
// A read-back frame of the request's revision, `width` × `height` grey.
void answerReadback(const HeldCall<bridge::RenderReq, bridge::GradedBuffer> &call, qint64 width = 4, qint64 height = 3);

}  // namespace vornel::session::test
