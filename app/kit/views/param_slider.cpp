/*
 * A labelled slider row whose value lives behind a ValueBinding. The track, typed text and a scrub
 * on the value field all store through write(); showValueText() then formats the current value
 * into the field and restyles the row. An event filter on the field tells scrubbing from typing:
 * without focus its left-button drags and clicks are taken over, with focus they pass to the line
 * edit. Reset takes another path, calling the onReset option and then showing whatever the value
 * has become.
 */
#include "kit/views/param_slider.h"

#include "kit/views/accessible_factory.h"
#include "kit/views/buttons.h"
#include "kit/views/theme.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vornel::kit {

// The label: one line, its whole frame takes clicks; a double click resets.
class SliderLabel : public QWidget {
 public:
  SliderLabel(const QString &text, std::function<void()> onDoubleClick, QWidget *parent)
      : QWidget(parent), text_(text), onDoubleClick_(std::move(onDoubleClick)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  QSize sizeHint() const override {
    const QFontMetricsF metrics(Theme::body());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height())));
  }
  // The zero minimum width lets a narrow row squeeze the label, which paintEvent() then elides;
  // the height stays at one line.
  QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.setFont(Theme::body());
    painter.setPen(Theme::textPrimary());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(Theme::body()).elidedText(text_, Qt::ElideRight, width()));
  }
  void mouseDoubleClickEvent(QMouseEvent *) override { onDoubleClick_(); }

 private:
  QString text_;
  std::function<void()> onDoubleClick_;
};

namespace {

const QString valueFieldTip = QStringLiteral("Drag to adjust, or click to type a value");

// The track as assistive technology sees it: a slider named by the label,
// valued by the format's text, adjustable one nudge at a time.
class AccessibleTrack : public QAccessibleWidget {
 public:
  AccessibleTrack(SliderTrack *track, ParamSlider *slider)
      : QAccessibleWidget(track, QAccessible::Slider), track_(track), slider_(slider) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return slider_->label();
    if (kind == QAccessible::Value) return slider_->options().format.string(track_->value());
    return QAccessibleWidget::text(kind);
  }

  QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
  // Each action is one nudge without modifiers; other action names do nothing.
  void doAction(const QString &name) override {
    if (name == increaseAction())
      track_->nudge(+1, {});
    else if (name == decreaseAction())
      track_->nudge(-1, {});
  }
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

 private:
  SliderTrack *track_;
  ParamSlider *slider_;
};

// Answers null for an object that is not a track, or a track whose parent is not a ParamSlider,
// because the interface needs the slider for its label and format.
QAccessibleInterface *accessibleTrackFactory(const QString &, QObject *object) {
  auto *track = qobject_cast<SliderTrack *>(object);
  if (!track) return nullptr;
  auto *slider = qobject_cast<ParamSlider *>(track->parentWidget());
  return slider ? new AccessibleTrack(track, slider) : nullptr;
}

}  // namespace

ParamSlider::ParamSlider(const QString &label, ValueBinding value, ValueRange range, Options options, QWidget *parent)
    : QWidget(parent), label_(label), value_(std::move(value)), range_(range), options_(std::move(options)) {
  installAccessibleFactory<accessibleTrackFactory>();
  setAccessibleName(label);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto *row = new QHBoxLayout;
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(6);

  resetButton_ = new SymbolButton(QStringLiteral("arrow.counterclockwise"), Theme::footnote(), Theme::textTertiary(),
                                  QSize(14, 14), this);
  resetButton_->setToolTip(QStringLiteral("Reset"));
  resetButton_->setAccessibleName(QStringLiteral("Reset ") + label);
  connect(resetButton_, &QAbstractButton::clicked, this, &ParamSlider::runReset);
  row->addWidget(resetButton_);

  labelWidget_ = new SliderLabel(
      label, [this] { runReset(); }, this);
  labelWidget_->setToolTip(options_.help);
  labelWidget_->installEventFilter(this);
  // The stretch gives the label the width that the button and the fixed-width field leave, so
  // narrowing the field widens the label.
  row->addWidget(labelWidget_, 1);
  row->addSpacing(4);

  field_ = new QLineEdit(this);
  field_->setFixedWidth(valueFieldWidth);
  // Typing starts with a short click, which the scrub filter turns into
  // focus; a press must not focus the field before a drag can scrub.
  field_->setFocusPolicy(Qt::NoFocus);
  field_->setFont(Theme::captionMono());
  field_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  field_->setFrame(false);
  field_->setToolTip(valueFieldTip);
  field_->setAccessibleName(label);
  field_->setContextMenuPolicy(Qt::NoContextMenu);
  field_->installEventFilter(this);
  // textEdited fires for the user's edits but not for setText(), so showValueText() cannot mark
  // the field as typed in.
  connect(field_, &QLineEdit::textEdited, this, [this] { typedSinceFocus_ = true; });
  connect(field_, &QLineEdit::textChanged, this, &ParamSlider::fitValueField);
  connect(field_, &QLineEdit::returnPressed, this, &ParamSlider::commitTypedText);
  row->addWidget(field_);
  column->addLayout(row);

  // The track gets a binding of its own that forwards to this object, so its edits take the same
  // write() path as the field's.
  track_ = new SliderTrack(
      ValueBinding{[this] { return value_.get(); }, [this](double v) { write(v); }},
      TrackSettings{range_, options_.step, options_.defaultValue, options_.trackTint, options_.curve, options_.detents},
      this);
  connect(track_, &SliderTrack::draggingChanged, this, [this](bool dragging) {
    // Set before restyle(), which reads it to keep the value text in the primary colour during a
    // drag.
    trackDragging_ = dragging;
    restyle();
    emit draggingChanged(dragging);
  });
  connect(track_, &SliderTrack::edited, this, &ParamSlider::showValueText);
  column->addWidget(track_);

  showValueText();
}

QWidget *ParamSlider::labelWidget() const { return labelWidget_; }

bool ParamSlider::isAtDefault() const { return SliderMath::isAtDefault(value(), options_.defaultValue, options_.step); }

// The value binding stays as it was. The track works from settings built out of the old range and
// options, so it is given new ones before the row is refreshed.
void ParamSlider::reconfigure(ValueRange range, Options options) {
  range_ = range;
  options_ = std::move(options);
  labelWidget_->setToolTip(options_.help);
  track_->setSettings(TrackSettings{range_, options_.step, options_.defaultValue, options_.trackTint, options_.curve,
                                    options_.detents});
  refresh();
}

// Text being typed is left alone; restyle() still runs then, because the value may have moved to
// or from its default.
void ParamSlider::refresh() {
  if (!field_->hasFocus())
    showValueText();
  else
    restyle();
  track_->update();
}

void ParamSlider::write(double value) { value_.write(value); }

void ParamSlider::showValueText() {
  field_->setText(options_.format.string(value()));
  restyle();
}

// Text that yields no value writes nothing, and the field falls back to the current one. Clearing
// typedSinceFocus_ keeps the focus loss after a Return from committing the same text again.
void ParamSlider::commitTypedText() {
  if (const auto committed = SliderMath::commit(field_->text(), options_.format, range_, options_.step)) {
    write(*committed);
  }
  typedSinceFocus_ = false;
  showValueText();
  track_->update();
}

// Serves both the button and a double click on the label; without an onReset handler the value
// stays as it is.
void ParamSlider::runReset() {
  if (options_.onReset) options_.onReset();
  showValueText();
  track_->update();
}

void ParamSlider::restyle() {
  const bool atDefault = isAtDefault();
  QColor text;
  // Editing or dragging outranks the other shades. Otherwise a value at its default is drawn one
  // step fainter than a changed one, and hovering lifts either by a step.
  if (field_->hasFocus() || scrubbing_ || trackDragging_)
    text = Theme::textPrimary();
  else if (atDefault)
    text = rowHovering_ ? Theme::textTertiary() : Theme::textDisabled();
  else
    text = rowHovering_ ? Theme::textSecondary() : Theme::textTertiary();
  QPalette palette = field_->palette();
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Base, Qt::transparent);
  field_->setPalette(palette);

  resetButton_->setVisible(bool(options_.onReset));
  resetButton_->setEnabled(!atDefault);
  // At the default the button turns transparent instead of hidden, so it keeps its place in the
  // row: 0 at rest, 0.4 under the pointer, 1 once the value differs.
  resetButton_->setOpacity(atDefault ? (rowHovering_ ? 0.4 : 0) : 1);
}

void ParamSlider::enterEvent(QEnterEvent *event) {
  rowHovering_ = true;
  restyle();
  QWidget::enterEvent(event);
}

void ParamSlider::leaveEvent(QEvent *event) {
  rowHovering_ = false;
  restyle();
  QWidget::leaveEvent(event);
}

// In a narrow inspector the label and the value text share too little room:
// the value text gives up its spare width, down to what its text needs,
// before the label is cut short.
void ParamSlider::fitValueField() {
  const int shared = labelWidget_->width() + field_->width();
  const int wanted = labelWidget_->sizeHint().width();
  const int text = int(std::ceil(QFontMetricsF(field_->font()).horizontalAdvance(field_->text()))) + fieldTextMargin;
  // The field gets what the label leaves over: with 100 px shared and a label wanting 60 it
  // becomes 40, unless its text needs more or valueFieldWidth is less. The inner min keeps the
  // lower limit from passing the upper one, as std::clamp requires.
  const int width = std::clamp(shared - wanted, std::min(text, valueFieldWidth), valueFieldWidth);
  // A new width makes the layout resize the label, which leads back here through the event filter;
  // the check stops that once the width has settled.
  if (width != field_->width()) field_->setFixedWidth(width);
}

bool ParamSlider::eventFilter(QObject *watched, QEvent *event) {
  if (watched == labelWidget_ && event->type() == QEvent::Resize) fitValueField();
  if (watched == field_) return fieldFilter(event);
  return QWidget::eventFilter(watched, event);
}

// Outside typing, the value text is a scrub handle: a drag of 3 px or more
// moves the value, a shorter press starts typing.
bool ParamSlider::fieldFilter(QEvent *event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      typedSinceFocus_ = false;
      restyle();
      return false;
    case QEvent::FocusOut:
      // Only an edit commits: re-reading the shown text would store its
      // rounding as a change nobody made.
      if (typedSinceFocus_)
        commitTypedText();
      else
        showValueText();
      return false;
    case QEvent::MouseButtonPress: {
      if (field_->hasFocus()) return false;
      auto *mouse = static_cast<QMouseEvent *>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      scrubPress_ = mouse->position();
      // Swallowed, so the line edit does not place its cursor or start a selection before it is
      // known whether this is a click or a drag.
      return true;
    }
    case QEvent::MouseMove: {
      if (field_->hasFocus() || !scrubPress_) return false;
      auto *mouse = static_cast<QMouseEvent *>(event);
      const QPointF travel = mouse->position() - *scrubPress_;
      // Travel in both directions counts towards the start, but only the horizontal part moves the
      // value: (2, 2) is about 2.8 px and still a click, while (0, 3) starts a scrub. Once the
      // anchor is set, coming back near the press does not end it.
      if (!scrubAnchor_ && std::hypot(travel.x(), travel.y()) < scrubStartDistance) return true;
      if (!scrubAnchor_) {
        scrubAnchor_ = value();
        scrubbing_ = true;
        emit draggingChanged(true);
      }
      // Works from the value at the scrub's start and the whole travel since the press, not from
      // the previous move's result.
      write(SliderMath::scrubbed(*scrubAnchor_, travel.x(), range_, options_.step,
                                 mouse->modifiers().testFlag(Qt::ShiftModifier)));
      showValueText();
      track_->update();
      return true;
    }
    case QEvent::MouseButtonRelease: {
      if (field_->hasFocus() || !scrubPress_) return false;
      const bool wasScrub = scrubAnchor_.has_value();
      // Cleared before setFocus(), since taking focus can re-enter this filter with FocusIn and
      // restyle the row.
      scrubPress_.reset();
      scrubAnchor_.reset();
      scrubbing_ = false;
      if (!wasScrub) {
        // The NoFocus policy bars focus by Tab or click, not this explicit call.
        field_->setFocus(Qt::MouseFocusReason);
        field_->selectAll();
      }
      restyle();
      if (wasScrub) emit draggingChanged(false);
      return true;
    }
    // Without focus a double click is swallowed like the press before it; with focus it reaches
    // the line edit.
    case QEvent::MouseButtonDblClick: return !field_->hasFocus();
    default: return false;
  }
}

}  // namespace vornel::kit
