#pragma once

// The two plots of the scopes: the histogram as filled curves per channel,
// the waveform as one bitmap per channel, both on the instrument background
// in a rounded clip, with a baseline and the clipping marks. They draw the
// values they are given and keep nothing else.

#include "bridge/engine_replies.h"
#include "develop/scope_plots.h"
#include "session/scope_kind.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace vornel::develop {

inline constexpr int scopePlotHeight = 82;

// The theme colour of a scope layer.
QColor scopeLayerColour(ScopeLayerChannel channel);

class HistogramPlot : public QWidget {
  Q_OBJECT

 public:
  explicit HistogramPlot(QWidget *parent = nullptr);

  void setData(std::optional<bridge::HistogramData> data, session::HistChannel mode);
  QSize sizeHint() const override { return {240, scopePlotHeight}; }

  // Draws the plot into `size`; the widget's paint and the benchmarks share it.
  static void paint(QPainter &painter, QSizeF size, const std::optional<bridge::HistogramData> &data,
                    session::HistChannel mode);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  std::optional<bridge::HistogramData> data_;
  session::HistChannel mode_ = session::HistChannel::Rgb;
};

class WaveformPlot : public QWidget {
  Q_OBJECT

 public:
  explicit WaveformPlot(QWidget *parent = nullptr);

  void setData(std::optional<bridge::WaveformData> data, session::HistChannel mode);
  QSize sizeHint() const override { return {240, scopePlotHeight}; }

  static void paint(QPainter &painter, QSizeF size, const std::optional<bridge::WaveformData> &data,
                    session::HistChannel mode);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  std::optional<bridge::WaveformData> data_;
  session::HistChannel mode_ = session::HistChannel::Rgb;
};

}  // namespace vornel::develop
