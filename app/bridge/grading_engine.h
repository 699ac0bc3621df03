#pragma once

// The interface through which the application asks the develop engine for
// work. Its one other contact with the engine is the canvas's pair of pixel
// buffers (develop/canvas_surface.h), which fills in the C interface's
// VornelSurface itself and is handed over opaque to attachSurface.
// The synchronous members run on the caller's thread; every other
// request answers through an EngineFuture whose continuation the caller binds
// to its own thread. Requests issued one after another reach the engine in
// that order.

#include "document/creative_lut.h"
#include "bridge/engine_replies.h"
#include "bridge/engine_requests.h"
#include "bridge/engine_result.h"
#include "bridge/preset_info.h"
#include "basics/proof_mode.h"
#include "document/recipe.h"
#include "bridge/recipe_contract.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace vornel::bridge {

// The parameter contract with the default recipe that goes with it.
struct EngineParamSpecs {
  RecipeContract contract{};
  Recipe defaultRecipe{};
};

class GradingEngine {
 public:
  virtual ~GradingEngine() = default;

  // The engine can serve session requests.
  virtual bool isReady() const = 0;
  // Nothing when the engine gave no answer.
  virtual std::optional<EngineCapabilities> capabilities() = 0;
  virtual std::optional<EngineParamSpecs> paramSpecs() = 0;
  // The built-in presets in the engine's order; empty when there are none.
  virtual QList<PresetInfo> presetList() = 0;
  // The text of a .cube file, as valid UTF-8; nothing when the engine
  // rejected it.
  virtual std::optional<CreativeLutM> parseCubeLut(const QByteArray &utf8Text) = 0;

  virtual EngineFuture<PhotoMeta> open(const QString &path) = 0;
  virtual EngineFuture<RenderResult> render(const RenderReq &request) = 0;
  virtual EngineFuture<PresentResult> present(const PresentReq &request) = 0;
  virtual EngineFuture<GradedBuffer> renderRaw(const RenderReq &request) = 0;
  virtual EngineFuture<HistogramData> histogram(const HistogramReq &request) = 0;
  virtual EngineFuture<WaveformData> waveform(const WaveformReq &request) = 0;
  virtual EngineFuture<WbData> pickWhiteBalance(const WbReq &request) = 0;
  // The graded colour at the point, three values 0…1.
  virtual EngineFuture<QList<double>> samplePixel(const WbReq &request) = 0;
  virtual EngineFuture<Done> exportPhoto(const ExportReq &request) = 0;
  virtual EngineFuture<Done> closePhoto(const QString &photoId) = 0;
  virtual EngineFuture<QList<PresetPreview>> renderPresets(const RenderPresetsReq &request) = 0;
  virtual EngineFuture<ThumbnailResult> rawThumbnail(const QString &path, qint64 maxEdge) = 0;

  // The engine presents into `layer` from a successful attach until the
  // detach; the engine keeps a reference to it for that span.
  virtual EngineFuture<Done> attachSurface(std::shared_ptr<void> layer, quint32 width, quint32 height) = 0;
  // Never fails.
  virtual QFuture<void> detachSurface() = 0;
  virtual EngineFuture<Done> resizeSurface(quint32 width, quint32 height) = 0;
  // ICC data when it has at least one byte, else the space, else sRGB.
  virtual EngineFuture<Done> setDisplayProfile(const std::optional<QByteArray> &iccData,
                                               std::optional<DisplayProofSpace> space) = 0;
};

}  // namespace vornel::bridge
