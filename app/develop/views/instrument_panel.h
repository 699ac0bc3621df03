#pragma once

// The scopes of the inspector: which scope and which channel, the histogram
// or waveform of the open photo's current look, and the clipping warning.
// The choices live in the session's analysis state; the panel keeps none.

#include <QWidget>

namespace vornel::session {
class EditSession;
}

namespace vornel::kit {
class SegmentedWell;
}

namespace vornel::develop {

class HistogramPlot;
class WaveformPlot;
class ClipRow;

class InstrumentPanel : public QWidget {
  Q_OBJECT

 public:
  explicit InstrumentPanel(session::EditSession &session, QWidget *parent = nullptr);

  kit::SegmentedWell *scopePicker() const { return scopePicker_; }
  kit::SegmentedWell *channelPicker() const { return channelPicker_; }
  HistogramPlot *histogramPlot() const { return histogram_; }
  WaveformPlot *waveformPlot() const { return waveform_; }
  ClipRow *clipRow() const { return clipRow_; }

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  void choiceChanged();
  void refreshPlot();

  session::EditSession &session_;
  kit::SegmentedWell *scopePicker_;
  kit::SegmentedWell *channelPicker_;
  HistogramPlot *histogram_;
  WaveformPlot *waveform_;
  ClipRow *clipRow_;
};

// The clipping warning: a symbol and its line in the warning colour, and the
// tooltip that explains it; always the same height, empty when nothing clips.
class ClipRow : public QWidget {
  Q_OBJECT

 public:
  explicit ClipRow(QWidget *parent = nullptr);

  void setWarning(const QString &message, const QString &tooltip);
  const QString &message() const { return message_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QString message_;
};

}  // namespace vornel::develop
