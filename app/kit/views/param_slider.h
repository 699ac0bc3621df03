#pragma once

#include "kit/binding.h"
#include "kit/param_format.h"
#include "kit/slider_math.h"
#include "kit/views/slider_track.h"

#include <QGradientStops>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace vornel::kit {

class SymbolButton;
class SliderLabel;

// How a slider shows and steps its value.
struct ParamSliderOptions {
  double step = 0;  // 0 or less: no grid
  double defaultValue = 0;
  ParamFormat format{};
  QString help{};
  std::optional<QGradientStops> trackTint{};
  std::optional<SliderCurve> curve{};
  QList<double> detents{};
  std::function<void()> onReset{};  // none: no reset button
};

// The one numeric control: a row with a reset button, the label and the
// value as editable text, over a track. It owns no value: it reads and
// writes through its binding, and the owner decides what a reset does. Call
// refresh() when the bound value changes elsewhere.
class ParamSlider : public QWidget {
  Q_OBJECT

 public:
  using Options = ParamSliderOptions;

  ParamSlider(const QString &label, ValueBinding value, ValueRange range, Options options = {},
              QWidget *parent = nullptr);

  const QString &label() const { return label_; }
  double value() const { return value_.get(); }
  ValueRange range() const { return range_; }
  const Options &options() const { return options_; }
  bool isAtDefault() const;
  bool isScrubbing() const { return scrubbing_; }
  // A drag of the track or a scrub of the value text is under way.
  bool isDragging() const { return scrubbing_ || trackDragging_; }

  // Re-reads the bound value: the text follows unless it is being typed.
  void refresh();
  // Replaces range and options, for controls whose limits depend on the
  // document (a RAW photo's temperature range).
  void reconfigure(ValueRange range, Options options);

  QLineEdit *valueField() const { return field_; }
  SliderTrack *track() const { return track_; }
  SymbolButton *resetButton() const { return resetButton_; }
  QWidget *labelWidget() const;

  // The value text's width; less only where the label needs the room.
  static constexpr int valueFieldWidth = 54;
  static constexpr double scrubStartDistance = 3;

 signals:
  // Whenever isDragging() turns; one gesture at a time.
  void draggingChanged(bool dragging);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

 private:
  void write(double value);
  void commitTypedText();
  void runReset();
  void showValueText();
  void restyle();
  bool fieldFilter(QEvent *event);
  void fitValueField();

  // What a line edit keeps around its text, and a pixel for the cursor.
  static constexpr int fieldTextMargin = 6;

  QString label_;
  ValueBinding value_;
  ValueRange range_;
  Options options_;

  SymbolButton *resetButton_ = nullptr;
  SliderLabel *labelWidget_ = nullptr;
  QLineEdit *field_ = nullptr;
  SliderTrack *track_ = nullptr;

  bool rowHovering_ = false;
  bool scrubbing_ = false;
  bool trackDragging_ = false;
  bool typedSinceFocus_ = false;
  std::optional<QPointF> scrubPress_;
  std::optional<double> scrubAnchor_;
};

}  // namespace vornel::kit
