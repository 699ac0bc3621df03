/*
 * Turns the current document and viewport into engine requests and shows the answers. Requests
 * collapse into one waiting slot with at most one pass in flight, and a pass either presents
 * straight to the display surface or reads pixels back into an image. Replies are matched by
 * revision, so an outdated one changes nothing on show, and each reply ends in finishRenderPass(),
 * which starts the waiting pass. Read-backs at actual size cover just the visible part plus a
 * margin, which lets small pans reuse the held image.
 */
#include "bridge/engine_replies.h"
#include "bridge/engine_requests.h"
#include "bridge/grading_engine.h"
#include "document/render_log.h"
#include "document/revision.h"
#include "kit/timing.h"
#include "session/analysis_state.h"
#include "kit/future_result.h"
#include "session/edit_session.h"
#include "session/session_comparison.h"
#include "session/session_library.h"
#include "session/viewport_physics.h"
#include "session/viewport_state.h"

#include <QColorSpace>

#include <cstdio>

namespace vornel::session {

using bridge::EngineResult;

void EditSession::enqueueRender(bool viewportOnly, bool refreshAnalysis) {
  if (!photoId_) return;
  // From here on the reply of a pass already in flight no longer matches renderRevision_, so its
  // frame is not adopted.
  ++renderRevision_;
  renderPending_ = true;
  renderPendingIsViewportOnly_ = viewportOnly;
  assign(isRendering_, true, &EditSession::isRenderingChanged);
  if (refreshAnalysis) scheduleHistogram(*photoId_);
  drainRenderQueue();
}

// Does nothing while a pass is in flight; finishRenderPass() calls it again. Five requests during
// one pass thus lead to a single further pass, built from the document and viewport as they are
// when it starts.
void EditSession::drainRenderQueue() {
  if (renderInFlight_ || !renderPending_ || !photoId_) return;
  renderPending_ = false;
  renderInFlight_ = true;
  const bool viewportOnly = renderPendingIsViewportOnly_;

  const ViewportState &view = *viewport_;
  // A negative split fraction means no split; 0 is already a split at the left edge.
  const bool compareMode = view.showBefore() || view.splitFraction() >= 0;
  const bool referenceCompare =
      view.showReference() && view.splitFraction() >= 0 && comparison_->hasDistinctReference();
  const bool needsReadback = doc_.requiresReadback(suppressFraming(), compareMode);
  if (!compareMode) comparison_->dropBeforeReadback();

  const quint64 revision = renderRevision_;
  // Direct presenting needs an attached surface that has not failed, and a document and comparison
  // the surface path can show. In all other cases the picture is read back.
  if (metalSurfaceAttached_ && !needsReadback && !referenceCompare && !metalPresentDegraded_) {
    startPresentPass(viewportOnly ? makeViewportPresentReq(*photoId_, revision) : makePresentReq(*photoId_, revision),
                     revision, viewportOnly);
  } else {
    // The reference comparison wins over the before picture when both conditions hold, so only one
    // comparison image is requested.
    if (referenceCompare)
      ensureReferenceReadback();
    else if (compareMode)
      ensureBeforeReadback(*photoId_);
    startReadbackPass(makeReadbackReq(*photoId_, revision), revision);
  }
}

void EditSession::startPresentPass(bridge::PresentReq request, quint64 revision, bool viewportOnly) {
  const auto t0 = kit::timing().now();
  kit::onAnswer(this, engine_->present(request),
                [this, revision, viewportOnly, t0](EngineResult<bridge::PresentResult> reply) {
                  if (!reply) {
                    const QString description = reply.error().description();
                    qCCritical(bridge::renderLog).noquote()
                        << "Display surface present failed, falling back to read-back:" << description;
                    // Set before the new request, so that the retry goes to read-back. Attaching a
                    // surface or a successful resize clears it again.
                    metalPresentDegraded_ = true;
                    assign(usingReadback_, true, &EditSession::usingReadbackChanged);
                    if (SessionLibrary *library = this->library())
                      library->setStatusMessage(QStringLiteral("Render error: ") + description);
                    // The failed pass still counts as in flight, so this only queues the retry;
                    // finishRenderPass() below starts it.
                    enqueueRender(false, true);
                  } else if (reply->presented && reply->revision == bridge::wrappedRevision(revision) &&
                             revision == renderRevision_) {
                    // A viewport-only request carries no recipe, so it does not prove that the
                    // surface holds a graded frame. scheduleViewportPresent() relies on this flag
                    // before sending such requests.
                    if (!viewportOnly) metalHasGradedFrame_ = true;
                    assign(usingReadback_, false, &EditSession::usingReadbackChanged);
                    clearOpeningPreview();
                  }
                  finishRenderPass(QStringLiteral("present"), t0);
                });
}

// A failed, outdated or empty reply leaves the previous image in place, but still ends the pass.
void EditSession::startReadbackPass(bridge::RenderReq request, quint64 revision) {
  const auto t0 = kit::timing().now();
  kit::onAnswer(this, engine_->renderRaw(request),
                [this, revision, t0, photoId = request.photoId](EngineResult<bridge::GradedBuffer> reply) {
                  if (!reply) {
                    qCCritical(bridge::renderLog).noquote()
                        << "Read-back render failed, holding the last frame:" << reply.error().description();
                  } else if (reply->revision == bridge::wrappedRevision(revision) && revision == renderRevision_) {
                    QImage image = makeImage(*reply);
                    if (image.isNull()) {
                      qCCritical(bridge::renderLog)
                          << "Read-back render returned an empty frame; keeping the last good image visible";
                    } else {
                      // The photo and full picture size are stored before the image is assigned,
                      // as the checks in currentReadbackImage() and heldReadbackCoversView()
                      // compare against them.
                      previewImagePhotoId_ = photoId;
                      previewPictureSize_ = pictureSize(*reply);
                      assignImage(previewImage_, std::move(image), &EditSession::previewImageChanged);
                      assign(usingReadback_, true, &EditSession::usingReadbackChanged);
                      clearOpeningPreview();
                    }
                  }
                  finishRenderPass(QStringLiteral("readback"), t0);
                });
}

// Gives nothing when the surface is presenting directly or when the held image belongs to another
// photo.
std::optional<QImage> EditSession::currentReadbackImage() const {
  if (!usingReadback_ || !photoId_ || previewImagePhotoId_ != photoId_) return std::nullopt;
  // A part of the picture is no picture of the photo.
  if (previewImage_ && previewImage_->size() != previewPictureSize_) return std::nullopt;
  return previewImage_;
}

// Must run once for each started pass, whatever the outcome. If a reply skipped it,
// renderInFlight_ would stay set and no later pass could start.
void EditSession::finishRenderPass(const QString &label, std::chrono::steady_clock::time_point t0) {
  const double milliseconds = std::chrono::duration<double, std::milli>(kit::timing().now() - t0).count();
  analysis_->setLastRenderLatency(RenderLatencySample{label, milliseconds});
  std::fprintf(stderr, "[vornel] %s: %.1f ms\n", qPrintable(label), milliseconds);
  renderInFlight_ = false;
  // isRendering_ stays true from one pass to the waiting one and drops only when the queue is
  // empty.
  if (renderPending_)
    drainRenderQueue();
  else
    assign(isRendering_, false, &EditSession::isRenderingChanged);
}

// Called when only the view has changed. A surface with a graded frame gets a light present;
// otherwise a read-back is requested unless the held image already covers the view.
void EditSession::scheduleViewportPresent() {
  if (metalSurfaceAttached_ && metalHasGradedFrame_ && !metalPresentDegraded_ && !usingReadback_) {
    enqueueRender(true, false);
    // Each call restarts the timer, so during a continuous pan or zoom it runs out only after the
    // movement pauses.
    viewportRefineTimer_.start(kit::timerIntervalMs(viewportRefineDelay));
  } else if (!heldReadbackCoversView()) {
    enqueueRender(false, false);
  }
}

// A pan or zoom within the margin of the part read back last needs no new
// read-back; while one is under way or waiting, it may be of another part.
bool EditSession::heldReadbackCoversView() const {
  // A comparison view needs more than the held image, so it does not count as covered.
  const ViewportState &view = *viewport_;
  if (!usingReadback_ || renderInFlight_ || renderPending_ || view.showBefore() || view.splitFraction() >= 0)
    return false;
  return previewImage_ && previewImagePhotoId_ == photoId_ && readbackCoversView(*previewImage_, previewPictureSize_);
}

bridge::PresentReq EditSession::makeViewportPresentReq(const QString &photoId, quint64 revision) const {
  bridge::PresentReq request;
  request.photoId = photoId;
  const double canvasWidth = canvasLogicalSize_.width();
  // Converts the inset from canvas points to surface pixels: a 2000 pixel surface on a 1000 point
  // canvas turns an inset of 20 into 40. The check avoids dividing by a canvas width not measured
  // yet.
  if (canvasWidth > 1) request.pad = double(metalSurfaceWidth_) / canvasWidth * displayInset();
  const double zoom = viewport_->zoomScale();
  if (zoom > 0) request.scale = zoom * viewportFitScale();
  // The engine places the image in surface pixels, like the inset and the
  // scale; the pan is kept in canvas points.
  const QPointF pan = shownPan();
  if (!pan.isNull()) {
    request.panX = pan.x() * backingFactor();
    request.panY = pan.y() * backingFactor();
  }
  request.revision = revision;
  return request;
}

// Extends the viewport request with the document's look, so both kinds of present place the image
// the same way.
bridge::PresentReq EditSession::makePresentReq(const QString &photoId, quint64 revision) const {
  bridge::PresentReq request = makeViewportPresentReq(photoId, revision);
  request.recipe = doc_.recipe;
  request.rawWb = rawWhiteBalance();
  request.lensCorrection = lensPayload();
  request.manualDistortion = manualDistortionPayload();
  const double split = viewport_->splitFraction();
  if (split >= 0) {
    const double inset = displayInset();
    // The split is a fraction of the displayed image, not of the canvas, so the image's place
    // under the current zoom and pan is needed to find the surface pixel.
    const QRectF imageRect = ViewportPhysics::displayedImageRect(photoWidth_, photoHeight_, canvasLogicalSize_, inset,
                                                                 viewport_->zoomScale(), shownPan());
    request.splitX = ViewportPhysics::splitPhysicalX(split, imageRect, canvasLogicalSize_, metalSurfaceWidth_);
  }
  if (viewport_->showBefore()) request.showBefore = true;
  if (doc_.hasEditState()) request.editState = doc_.editState();
  return request;
}

// Takes the same look as makePresentReq(), plus crop, stamp, size limit and region.
bridge::RenderReq EditSession::makeReadbackReq(const QString &photoId, quint64 revision) const {
  const bool suppress = suppressFraming();
  bridge::RenderReq request;
  request.photoId = photoId;
  request.recipe = doc_.recipe;
  request.maxEdge = readbackEdge();
  request.rawWb = rawWhiteBalance();
  request.lensCorrection = lensPayload();
  request.manualDistortion = manualDistortionPayload();
  request.editState = doc_.editState();
  request.crop = readbackCrop(doc_.crop, suppress);
  // While framing is suppressed the stamp is left out along with the crop.
  request.stamp = suppress ? bridge::StampM{.on = false, .text = QString()} : doc_.stamp;
  request.region = readbackRegion();
  request.revision = revision;
  return request;
}

qint64 EditSession::readbackEdge() const {
  // A surface width of 0 means not measured yet, and 1600 stands in for it.
  const qint64 width = metalSurfaceWidth_ == 0 ? 1600 : qint64(metalSurfaceWidth_);
  if (viewport_->zoomScale() >= 1) {
    // Zoomed in, twice the surface width is read, between 2048 and 4096: 900 gives 2048, 1500
    // gives 3000 and 3000 gives 4096.
    const qint64 edge = width > 1024 ? std::min<qint64>(2 * width, 4096) : 2048;
    if (!readsBackActualPixels()) return edge;
    const QSize shown = shownPictureSize();
    // At actual size the limit rises to the picture's longer side, since a smaller one would scale
    // the picture down.
    return std::max<qint64>(edge, std::max(shown.width(), shown.height()));
  }
  // Below zoom 1 the surface width itself is enough: 900 becomes 1200 and 3000 becomes 2400.
  return std::clamp<qint64>(width, 1200, 2400);
}

// From actual size on every pixel of the picture reaches the screen, so it
// is read back at full size, whatever the window and however large the
// photo; readbackRegion() keeps it to what the window shows.
bool EditSession::readsBackActualPixels() const {
  return viewport_->zoomScale() >= 1 && actualViewportScale() >= ViewportPhysics::actualSizeFrom;
}

namespace {

// The part of the picture the canvas shows, in its pixels, with `margin`
// of its width and height on each side; none while the picture has no place.
std::optional<QRect> shownPart(const CanvasMap &map, QSizeF canvasSize, QSize picture, double margin) {
  const QRectF placed = map.rect();
  // The divisions below need a placed picture, so this has to come first.
  if (!map.isUsable() || picture.isEmpty()) return std::nullopt;
  const double across = picture.width() / placed.width(), down = picture.height() / placed.height();
  // Maps the canvas into picture pixels. A 6000 pixel wide picture placed 3000 points wide at left
  // -500 has 2 pixels a point, so a 1000 point canvas shows pixels 1000 to 3000; a margin of 0.25
  // widens that to 500 to 3500.
  const QRectF shown(-placed.left() * across, -placed.top() * down, canvasSize.width() * across,
                     canvasSize.height() * down);
  const double dx = margin * shown.width(), dy = margin * shown.height();
  // Rounding goes outward so that partly visible pixels are included; the intersection then cuts
  // off what lies outside the picture.
  return shown.adjusted(-dx, -dy, dx, dy).toAlignedRect().intersected(QRect(QPoint(), picture));
}

}  // namespace

std::optional<QRect> EditSession::readbackRegion() const {
  if (!readsBackActualPixels()) return std::nullopt;
  const QSize picture = shownPictureSize();
  // A quarter of the window's width and height past each edge: a pan of that
  // much shows pixels at once while the next part is read back.
  constexpr double panMargin = 0.25;
  const std::optional<QRect> part = shownPart(canvasMap(canvasLogicalSize_), canvasLogicalSize_, picture, panMargin);
  // No region means the whole picture is read, so a part equal to the full picture is reported as
  // none.
  if (!part || part->isEmpty() || part->size() == picture) return std::nullopt;
  return part;
}

bool EditSession::readbackCoversView(const QImage &image, QSize picture) const {
  // A different picture size means the held pixels use other coordinates, so the two rectangles
  // could not be compared.
  if (!readsBackActualPixels() || picture != shownPictureSize()) return false;
  // No margin here: the held image has one, and a pan is covered until the visible part itself
  // leaves it.
  const std::optional<QRect> shown = shownPart(canvasMap(canvasLogicalSize_), canvasLogicalSize_, picture, 0);
  return shown && QRect(image.offset(), image.size()).contains(*shown);
}

bridge::CropM EditSession::readbackCrop(const bridge::CropM &crop, bool suppressFraming) {
  if (!suppressFraming) return crop;
  // Keeps the quarter turns and leaves the other crop fields at their defaults, so the whole
  // picture shows the right way round.
  return bridge::CropM{.rotateQuarters = crop.rotateQuarters};
}

QImage EditSession::makeImage(const bridge::GradedBuffer &buffer) {
  if (buffer.width <= 0 || buffer.height <= 0) return {};
  // Four bytes a pixel without row padding, so 100 by 50 needs exactly 20000 bytes. Any other size
  // gives a null image, which startReadbackPass() treats as an empty frame.
  const qint64 expected = 4 * qint64(buffer.width) * qint64(buffer.height);
  if (qint64(buffer.rgbaData.size()) != expected || buffer.width > INT_MAX || buffer.height > INT_MAX) return {};
  // Read as RGBA and converted, so the copy is opaque whatever the fourth
  // byte held.
  const QImage view(reinterpret_cast<const uchar *>(buffer.rgbaData.constData()), int(buffer.width), int(buffer.height),
                    qsizetype(4 * buffer.width), QImage::Format_RGBA8888);
  // The view only borrows the reply's bytes; the converted image owns its pixels and can outlive
  // the buffer.
  QImage image = view.convertToFormat(QImage::Format_RGBX8888);
  image.setColorSpace(QColorSpace::SRgb);
  // Records where this part lies in the whole picture; readbackCoversView() reads it back.
  image.setOffset(buffer.origin);
  return image;
}

QSize EditSession::pictureSize(const bridge::GradedBuffer &buffer) {
  // Without a stated picture size the buffer is taken to be the whole picture.
  return buffer.picture.isEmpty() ? QSize(int(buffer.width), int(buffer.height)) : buffer.picture;
}

}  // namespace vornel::session
