// What the canvas reads from the graded photo under the pointer: the pixel,
// the white balance a click would set (and setting it), and the tone a
// targeted curve drag bends the curve at.

#include "bridge/engine_replies.h"
#include "bridge/engine_requests.h"
#include "bridge/grading_engine.h"
#include "document/mono_interp.h"
#include "kit/param_format.h"
#include "kit/future_result.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "session/viewport_state.h"

#include <algorithm>
#include <cmath>

namespace vornel::session {

namespace {

// The tone is kept off the curve's end points, which a drag must not move.
constexpr double toneMin = 0.04;
constexpr double toneMax = 0.96;
// A curve point this close to the tone is moved instead of adding one.
constexpr double pointCatchDistance = 0.02;
// New points keep this distance from their neighbours.
constexpr double pointGap = 0.001;
// Dragging the photo's full height moves the point this far.
constexpr double dragGain = 0.8;

void setStatusText(SessionLibrary *library, const QString &text) {
  if (library) library->setStatusMessage(text);
}

qint64 truncated(double value) { return qint64(std::trunc(value)); }

}  // namespace

bridge::WbReq EditSession::makeWbReq(const QString &photoId, QPointF point) const {
  return bridge::WbReq{
      .photoId = photoId,
      .recipe = doc_.recipe,
      .x = point.x(),
      .y = point.y(),
      .rawWb = rawWhiteBalance(),
      .lensCorrection = lensPayload(),
      .manualDistortion = manualDistortionPayload(),
      .editState = doc_.editState(),
      // The point is one of the picture the canvas shows, so the engine
      // samples that picture.
      .crop = shownCrop(),
  };
}

QFuture<std::optional<QList<double>>> EditSession::samplePixel(QPointF point) {
  if (!photoId_) return QtFuture::makeReadyFuture(std::optional<QList<double>>{});
  return engine_->samplePixel(makeWbReq(*photoId_, point)).then([](bridge::EngineResult<QList<double>> result) {
    return result ? std::optional<QList<double>>(result.value()) : std::nullopt;
  });
}

QFuture<std::optional<bridge::WbData>> EditSession::previewWhiteBalance(QPointF point) {
  if (!photoId_) return QtFuture::makeReadyFuture(std::optional<bridge::WbData>{});
  return engine_->pickWhiteBalance(makeWbReq(*photoId_, point)).then([](bridge::EngineResult<bridge::WbData> result) {
    return result ? std::optional<bridge::WbData>(result.value()) : std::nullopt;
  });
}

void EditSession::pickWhiteBalance(QPointF point) {
  if (!photoId_) return;
  const QString photoId = *photoId_;
  setStatusText(library(), QStringLiteral("Sampling white balance…"));
  kit::onAnswer(this, previewWhiteBalance(point), [this, photoId](std::optional<bridge::WbData> data) {
    // Picked from one photo, applied to that photo only: by now another one
    // may be open.
    if (photoId_ != photoId) return;
    if (!data) {
      setStatusText(library(), QStringLiteral("White-balance sample failed"));
      return;
    }
    bridge::EditDoc next = doc_;
    if (!isRaw_ || !data->kelvin) {
      next.recipe.insert(QStringLiteral("temperature"), data->temperature);
      next.recipe.insert(QStringLiteral("tint"), data->tint);
    } else {
      const bridge::RawWhiteBalanceMode mode =
          data->mode ? bridge::rawWhiteBalanceModeFromText(*data->mode).value_or(bridge::RawWhiteBalanceMode::Custom)
                     : bridge::RawWhiteBalanceMode::Custom;
      next.rawWhiteBalance = bridge::RawWhiteBalanceM{mode, *data->kelvin, data->tint}.clamped(rawWhiteBalanceMeta_);
    }
    setDoc(next);
    commit(QStringLiteral("White Balance"));
    // The relative values read as their sliders show them: whole hundredths
    // of the −1…1 range, signed.
    const QString text =
        isRaw_ ? QStringLiteral("White balance set (%1K, tint %2)")
                     .arg(truncated(data->kelvin.value_or(data->temperature)))
                     .arg(truncated(data->tint))
               : QStringLiteral("White balance set (temp %1, tint %2)")
                     .arg(kit::ParamFormat::grade(QStringLiteral("temperature"), -1, 1).string(data->temperature),
                          kit::ParamFormat::grade(QStringLiteral("tint"), -1, 1).string(data->tint));
    // A result, not progress: it clears like any passing status, so it does
    // not outlive an undo or the next edit on the status line.
    if (SessionLibrary *library = this->library()) library->setStatus(text, std::nullopt);
    enqueueRender(false, true);
  });
}

void EditSession::curveTargetDrag(QPointF startNormalized, double dyFraction) {
  if (!viewport_->curveTargetActive()) return;
  if (tatPointIndex_) {
    applyCurveTarget(dyFraction);
    return;
  }
  // One sample at a time: updates while it is on its way are dropped.
  if (tatSampling_) return;
  tatSampling_ = true;
  const bridge::CurveChannel channel = viewport_->curveChannel();
  const quint64 generation = tatGen_;
  kit::onAnswer(
      this, samplePixel(startNormalized), [this, channel, generation, dyFraction](std::optional<QList<double>> rgb) {
        // A later drag or photo has its own sample.
        if (tatGen_ != generation) return;
        tatSampling_ = false;
        if (!viewport_->curveTargetActive() || !rgb || rgb->size() < 3) return;
        const double tone = std::clamp(0.2126 * (*rgb)[0] + 0.7152 * (*rgb)[1] + 0.0722 * (*rgb)[2], toneMin, toneMax);
        tatChannel_ = channel;
        QList<bridge::CurvePointM> points = doc_.curves[channel];
        std::stable_sort(points.begin(), points.end(),
                         [](const bridge::CurvePointM &a, const bridge::CurvePointM &b) { return a.x < b.x; });
        tatBaseY_ = bridge::MonoInterp(points).eval(tone);

        std::optional<qsizetype> index;
        for (qsizetype i = 1; i + 1 < points.size(); ++i) {
          if (std::abs(points[i].x - tone) < pointCatchDistance) {
            index = i;
            break;
          }
        }
        if (!index) {
          const auto above =
              std::find_if(points.begin(), points.end(), [tone](const bridge::CurvePointM &p) { return p.x > tone; });
          const qsizetype i = above - points.begin();
          const double lo = (i == 0 ? 0.0 : points[i - 1].x) + pointGap;
          const double hi = i == points.size() ? 1 - pointGap : points[i].x - pointGap;
          if (lo <= hi) {
            points.insert(i, bridge::CurvePointM{std::clamp(tone, lo, hi), tatBaseY_});
            index = i;
          }
        }
        if (index) {
          bridge::EditDoc next = doc_;
          next.curves[channel] = points;
          setDoc(next);
        }
        tatPointIndex_ = index;
        applyCurveTarget(dyFraction);
      });
}

void EditSession::applyCurveTarget(double dyFraction) {
  if (!tatPointIndex_ || *tatPointIndex_ < 0 || *tatPointIndex_ >= doc_.curves[tatChannel_].size()) return;
  bridge::EditDoc next = doc_;
  bridge::CurvePointM &point = next.curves[tatChannel_][*tatPointIndex_];
  point.y = std::clamp(tatBaseY_ + dragGain * dyFraction, 0.0, 1.0);
  setDoc(next);
  clearActivePreset();
  markCurvesDirty();
  commitSoon(QStringLiteral("Tone Curve"), std::nullopt);
  enqueueRender(false, true);
}

void EditSession::endCurveTargetDrag() {
  ++tatGen_;
  tatPointIndex_.reset();
  tatSampling_ = false;
  commit(QStringLiteral("Tone Curve"));
}

}  // namespace vornel::session
