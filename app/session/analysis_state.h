#pragma once

// The measurements of the open photo's current document and the scope the
// panel shows.

#include "bridge/engine_replies.h"
#include "session/scope_kind.h"

#include <QObject>
#include <QString>

#include <optional>

namespace vornel::session {

// How long the last render pass took: "present" or "readback".
struct RenderLatencySample {
  QString label{};
  double milliseconds = 0;

  bool operator==(const RenderLatencySample &) const = default;
};

class AnalysisState : public QObject {
  Q_OBJECT

 public:
  explicit AnalysisState(QObject *parent = nullptr) : QObject(parent) {}

  const std::optional<bridge::HistogramData> &histogram() const { return histogram_; }
  const std::optional<bridge::HistogramData> &preCurveHistogram() const { return preCurveHistogram_; }
  const std::optional<bridge::WaveformData> &waveform() const { return waveform_; }
  ScopeKind activeScope() const { return activeScope_; }
  HistChannel scopeChannel() const { return scopeChannel_; }
  const std::optional<RenderLatencySample> &lastRenderLatency() const { return lastRenderLatency_; }

  // Measurements notify on every assignment: they have no cheap equality.
  void setHistogram(std::optional<bridge::HistogramData> histogram);
  void setPreCurveHistogram(std::optional<bridge::HistogramData> histogram);
  void setWaveform(std::optional<bridge::WaveformData> waveform);
  void setActiveScope(ScopeKind scope);
  void setScopeChannel(HistChannel channel);
  void setLastRenderLatency(std::optional<RenderLatencySample> sample);

 signals:
  void histogramChanged();
  void preCurveHistogramChanged();
  void waveformChanged();
  void activeScopeChanged();
  void scopeChannelChanged();
  void lastRenderLatencyChanged();

 private:
  std::optional<bridge::HistogramData> histogram_{};
  std::optional<bridge::HistogramData> preCurveHistogram_{};
  std::optional<bridge::WaveformData> waveform_{};
  ScopeKind activeScope_ = ScopeKind::Histogram;
  HistChannel scopeChannel_ = HistChannel::Rgb;
  std::optional<RenderLatencySample> lastRenderLatency_{};
};

// The AI agent's status line; the edit session never writes it.
class AIState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)

 public:
  explicit AIState(QObject *parent = nullptr) : QObject(parent) {}

  const QString &status() const { return status_; }
  void setStatus(const QString &status);

 signals:
  void statusChanged();

 private:
  QString status_{};
};

}  // namespace vornel::session
