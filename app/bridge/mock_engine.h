#pragma once

// An engine that needs neither the engine library nor a GPU: it answers
// every request at once with fixed synthetic results (a 6000 × 4000 photo
// whose renders are empty or one black pixel), records the requests that
// drive rendering, and can be told to open slowly or to fail presenting.

#include "bridge/grading_engine.h"

#include <QMutex>
#include <QPointF>
#include <QStringList>

#include <atomic>
#include <optional>

namespace vornel::bridge {

class MockEngine final : public GradingEngine {
 public:
  bool isReady() const override { return true; }
  std::optional<EngineCapabilities> capabilities() override;
  // None: the substitute has no contract and no default recipe.
  std::optional<EngineParamSpecs> paramSpecs() override { return std::nullopt; }
  QList<PresetInfo> presetList() override { return {}; }
  std::optional<CreativeLutM> parseCubeLut(const QByteArray &) override { return std::nullopt; }

  // Waits openDelayNanoseconds first; cancelling the future ends the wait
  // and the open with it.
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

  // Every request that reached present successfully, in arrival order.
  QList<PresentReq> presentRequests;
  // How long open waits before it answers; 0: no wait.
  std::atomic<quint64> openDelayNanoseconds = 0;
  std::atomic<qint64> histogramRequestCount = 0;
  // When set, present fails with it and records nothing.
  std::optional<EngineError> presentError;

  // A copy of every request that reached renderRaw, taken under its lock
  // (renderRaw is requested from several threads).
  QList<RenderReq> renderRawRequests() const;
  // The mode of every waveform asked for, in arrival order.
  QStringList waveformModes() const;
  // Where each pixel sample was asked for, in arrival order.
  QList<QPointF> samplePoints() const;

 private:
  mutable QMutex renderRawRequestLock_;
  QList<RenderReq> recordedRenderRawRequests_;
  QStringList recordedWaveformModes_;
  QList<QPointF> recordedSamplePoints_;
};

}  // namespace vornel::bridge
