#include "bridge/engine_requests.h"
#include "bridge/grading_engine.h"
#include "session/analysis_state.h"
#include "kit/future_result.h"
#include "session/edit_session.h"
#include "session/scope_kind.h"
#include "session/viewport_state.h"

namespace vornel::session {

// Measurements carry what the render carries, except the date stamp: it is
// not part of the photograph the scopes describe.
bridge::HistogramReq EditSession::makeHistogramReq(const QString &photoId, bool preCurve) const {
  return bridge::HistogramReq{
      .photoId = photoId,
      .recipe = doc_.recipe,
      .rawWb = rawWhiteBalance(),
      .lensCorrection = lensPayload(),
      .manualDistortion = manualDistortionPayload(),
      .editState = doc_.editState(),
      .crop = doc_.crop,
      .maxEdge = measurementEdge,
      .preCurve = preCurve,
  };
}

bridge::WaveformReq EditSession::makeWaveformReq(const QString &photoId) const {
  return bridge::WaveformReq{
      .photoId = photoId,
      .recipe = doc_.recipe,
      .rawWb = rawWhiteBalance(),
      .lensCorrection = lensPayload(),
      .manualDistortion = manualDistortionPayload(),
      .editState = doc_.editState(),
      .crop = doc_.crop,
      .maxEdge = measurementEdge,
      .mode = histChannelFfiMode(analysis_->scopeChannel()),
      .cols = waveformColumns,
      .levels = waveformLevels,
  };
}

// The request is built now, from the document of this moment; the engine is
// asked after the pause, and an answer lands only while no newer request of
// its kind was scheduled. A failure clears the scope rather than leaving a
// measurement of another document on screen.
template <class Request, class Reply>
void EditSession::scheduleMeasurement(MeasurementSlot &slot, Request request,
                                      bridge::EngineFuture<Reply> (bridge::GradingEngine::*measure)(const Request &),
                                      void (AnalysisState::*apply)(std::optional<Reply>)) {
  MeasurementSlot *const measuring = &slot;
  AnalysisState *const analysis = analysis_;
  slot.schedule([this, measuring, analysis, request = std::move(request), measure, apply](quint64 token) {
    kit::onAnswer(this, (engine_.get()->*measure)(request),
                  [measuring, analysis, token, apply](bridge::EngineResult<Reply> reply) {
                    if (!measuring->isCurrent(token)) return;
                    std::optional<Reply> measured;
                    if (reply) measured.emplace(std::move(reply.value()));
                    (analysis->*apply)(std::move(measured));
                  });
  });
}

void EditSession::scheduleHistogram(const QString &photoId) {
  scheduleMeasurement(histogramSlot_, makeHistogramReq(photoId, false), &bridge::GradingEngine::histogram,
                      &AnalysisState::setHistogram);
  if (analysis_->activeScope() == ScopeKind::Waveform) scheduleWaveform(photoId);
  if (viewport_->curveEditorVisible()) schedulePreCurveHistogram(photoId);
}

void EditSession::scheduleWaveform(const QString &photoId) {
  scheduleMeasurement(waveformSlot_, makeWaveformReq(photoId), &bridge::GradingEngine::waveform,
                      &AnalysisState::setWaveform);
}

void EditSession::schedulePreCurveHistogram(const QString &photoId) {
  scheduleMeasurement(preCurveHistogramSlot_, makeHistogramReq(photoId, true), &bridge::GradingEngine::histogram,
                      &AnalysisState::setPreCurveHistogram);
}

void EditSession::refreshWaveform() {
  if (photoId_ && analysis_->activeScope() == ScopeKind::Waveform) scheduleWaveform(*photoId_);
}

void EditSession::refreshPreCurveHistogram() {
  if (photoId_ && viewport_->curveEditorVisible()) schedulePreCurveHistogram(*photoId_);
}

}  // namespace vornel::session
