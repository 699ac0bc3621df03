#include "bridge/grading_engine.h"
#include "document/render_log.h"
#include "kit/future_result.h"
#include "session/edit_session.h"
#include "session/session_library.h"

#include <cmath>

namespace vornel::session {

namespace {

// A drawable side in whole pixels, or nothing for one the surface cannot
// have: below 2, above what a pixel buffer may hold, or not a number.
std::optional<quint32> drawableSide(double value) {
  constexpr double largest = 32767;
  if (!std::isfinite(value) || value > largest) return std::nullopt;
  const auto side = quint32(std::max(value, 1.0));
  if (side < 2) return std::nullopt;
  return side;
}

}  // namespace

void EditSession::registerMetalLayer(const std::shared_ptr<void> &layer) { metalLayerForReattach_ = layer; }

void EditSession::attachMetalSurface(const std::shared_ptr<void> &layer, quint32 physicalWidth,
                                     quint32 physicalHeight) {
  metalLayerForReattach_ = layer;
  if (metalSurfaceAttached_ || metalAttachInFlight_) return;
  metalAttachInFlight_ = true;
  kit::onAnswer(this, engine_->attachSurface(layer, physicalWidth, physicalHeight),
                [this, physicalWidth, physicalHeight](bridge::EngineResult<bridge::Done> reply) {
                  if (reply) {
                    // Announced last: the canvas answers the announcement with a
                    // resize when it changed size meanwhile, and that newer width
                    // must not be overwritten by the one attached.
                    measureCanvas(canvasLogicalSize_, physicalWidth);
                    metalPresentDegraded_ = false;
                    metalHasGradedFrame_ = false;
                    metalAttachInFlight_ = false;
                    qCInfo(bridge::renderLog).noquote()
                        << QStringLiteral("Display surface attached %1×%2").arg(physicalWidth).arg(physicalHeight);
                    assign(metalSurfaceAttached_, true, &EditSession::metalSurfaceAttachedChanged);
                    if (photoId_) enqueueRender(false, true);
                  } else {
                    const QString description = reply.error().description();
                    qCCritical(bridge::renderLog).noquote() << "Display surface attach failed:" << description;
                    if (SessionLibrary *library = this->library())
                      library->setStatusMessage(QStringLiteral("Display surface attach failed: ") + description);
                    metalAttachInFlight_ = false;
                  }
                });
}

void EditSession::onMetalViewResize(QSizeF physicalSize) {
  const std::optional<quint32> width = drawableSide(physicalSize.width());
  const std::optional<quint32> height = drawableSide(physicalSize.height());
  if (!width || !height) return;
  measureCanvas(canvasLogicalSize_, *width);
  if (metalSurfaceAttached_) {
    kit::onAnswer(this, engine_->resizeSurface(*width, *height), [this](bridge::EngineResult<bridge::Done> reply) {
      if (reply)
        metalPresentDegraded_ = false;
      else
        qCCritical(bridge::renderLog).noquote() << "Display surface resize failed:" << reply.error().description();
      enqueueRender(false, true);
    });
  } else if (const std::shared_ptr<void> layer = metalLayerForReattach_.lock()) {
    attachMetalSurface(layer, *width, *height);
  }
}

void EditSession::detachMetalSurface() {
  // Cleared now, not when the engine answers: a pass started in between
  // would otherwise present into a surface that is going away, fail, and
  // leave the path marked degraded.
  assign(metalSurfaceAttached_, false, &EditSession::metalSurfaceAttachedChanged);
  metalHasGradedFrame_ = false;
  kit::onAnswer(this, engine_->detachSurface(), [] { qCInfo(bridge::renderLog) << "Display surface detached"; });
}

}  // namespace vornel::session
