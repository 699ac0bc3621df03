/*
 * Keeps the latest measurements and scope choices, storing each new value before its signal goes
 * out, so a directly connected slot already reads it from the getter.
 */
#include "session/analysis_state.h"

namespace vornel::session {

void AnalysisState::setHistogram(std::optional<bridge::HistogramData> histogram) {
  histogram_ = std::move(histogram);
  emit histogramChanged();
}

void AnalysisState::setPreCurveHistogram(std::optional<bridge::HistogramData> histogram) {
  preCurveHistogram_ = std::move(histogram);
  emit preCurveHistogramChanged();
}

void AnalysisState::setWaveform(std::optional<bridge::WaveformData> waveform) {
  waveform_ = std::move(waveform);
  emit waveformChanged();
}

void AnalysisState::setActiveScope(ScopeKind scope) {
  // An unchanged scope sends no signal, so a control writing back the value it was just told ends
  // the loop here.
  if (activeScope_ == scope) return;
  activeScope_ = scope;
  emit activeScopeChanged();
}

void AnalysisState::setScopeChannel(HistChannel channel) {
  if (scopeChannel_ == channel) return;
  scopeChannel_ = channel;
  emit scopeChannelChanged();
}

void AnalysisState::setLastRenderLatency(std::optional<RenderLatencySample> sample) {
  // Label and milliseconds must both match to count as unchanged; clearing an already empty sample
  // is silent too.
  if (lastRenderLatency_ == sample) return;
  lastRenderLatency_ = std::move(sample);
  emit lastRenderLatencyChanged();
}

void AIState::setStatus(const QString &status) {
  if (status_ == status) return;
  status_ = status;
  emit statusChanged();
}

}  // namespace vornel::session
