#pragma once

#include "document/curves.h"
#include "bridge/engine_replies.h"
#include "develop/curve_editor_model.h"
#include "kit/binding.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vornel::kit {
class BorderedButton;
class SegmentedWell;
}  // namespace vornel::kit

namespace vornel::develop {

class CurveEditorView;

// The square plot: histogram, grid, curves and handles; drags, clicks and
// arrow keys go to the editor's model with the plot's size and the time.
class CurvePlot : public QWidget {
  Q_OBJECT

 public:
  explicit CurvePlot(CurveEditorView &editor, QWidget *parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return width; }
  QSize sizeHint() const override { return {240, 240}; }

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool event(QEvent *event) override;

 private:
  CurveEditorView &editor_;
  std::optional<QPointF> dragStart_;
};

// The tone-curve editor: the point readout with the targeted-adjustment
// toggle and Reset, the channel picker, the plot, four presets and a help
// caption. It holds no curves: it edits them through its binding and calls
// `onChange` after each write. Call refresh() when the curves, the channel,
// the target or the histogram change elsewhere.
class CurveEditorView : public QWidget {
  Q_OBJECT

 public:
  using Histogram = std::function<std::optional<bridge::HistogramData>()>;

  CurveEditorView(kit::Binding<bridge::CurvesM> curves, Histogram histogram, kit::Binding<bridge::CurveChannel> channel,
                  kit::Binding<bool> targetActive, std::function<void()> onChange, QWidget *parent = nullptr);

  void refresh();

  CurveEditorModel &model() { return model_; }
  bridge::CurvesM curves() const { return curves_.get(); }
  bridge::CurveChannel channel() const { return channel_.get(); }
  std::optional<bridge::HistogramData> histogram() const { return histogram_(); }

  CurvePlot *plot() const { return plot_; }
  QLabel *readout() const { return readout_; }
  kit::BorderedButton *targetToggle() const { return targetToggle_; }
  kit::BorderedButton *resetButton() const { return resetButton_; }
  kit::SegmentedWell *channelPicker() const { return channelPicker_; }
  QList<kit::BorderedButton *> presetButtons() const { return presetButtons_; }

  static const QString targetToolTip;
  static const QString caption;

 private:
  kit::Binding<bridge::CurvesM> curves_;
  Histogram histogram_;
  kit::Binding<bridge::CurveChannel> channel_;
  kit::Binding<bool> targetActive_;
  CurveEditorModel model_;
  bridge::CurveChannel shownChannel_;

  QLabel *readout_;
  kit::BorderedButton *targetToggle_;
  kit::BorderedButton *resetButton_;
  kit::SegmentedWell *channelPicker_;
  CurvePlot *plot_;
  QList<kit::BorderedButton *> presetButtons_;
};

}  // namespace vornel::develop
