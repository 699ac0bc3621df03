/*
 * Builds the column of brush settings and wires it to the edit session in both directions. A
 * change by the user calls a setter of the session, and the session's change signals make the
 * matching control read its value again. The stroke count takes another path: nothing here
 * observes it, so the widget's user has to pass each new count to setStrokeCount.
 */
#include "develop/views/brush_controls.h"

#include "develop/mask_editor_rows.h"
#include "develop/tool_chips.h"
#include "develop/views/subheader_label.h"
#include "kit/views/themed_label.h"
#include "kit/views/bordered_button.h"
#include "kit/views/param_slider.h"
#include "kit/views/theme.h"
#include "session/edit_session.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>

namespace vornel::develop {

const QString BrushControls::hint =
    QStringLiteral("Paint on the canvas to add to this mask. Hold to draw; the cursor ring shows the brush size.");

namespace {

using kit::Theme;

constexpr int brushRowGap = 14;

// The reset closure holds copies of the binding and the default, so it does not depend on the row
// after this returns. A reset goes through the same write as any other change of the slider, and
// so reaches the session.
kit::ParamSlider *settingSlider(const BrushSettingRow &row, kit::ValueBinding value, QWidget *parent) {
  const double reset = row.defaultValue;
  return new kit::ParamSlider(row.label, value, row.range,
                              {.step = 0,
                               .defaultValue = reset,
                               .format = kit::ParamFormat::decimal(),
                               .onReset = [value, reset] { value.write(reset); }},
                              parent);
}

}  // namespace

BrushControls::BrushControls(session::EditSession &session, qsizetype strokeCount, QWidget *parent)
    : QWidget(parent), session_(session) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(brushRowGap);
  // Becomes null when the session is destroyed. The closures below test it, so a control that
  // outlives the session shows the row's default and drops its writes instead of calling through a
  // dangling pointer.
  const QPointer<session::EditSession> owner(&session);

  column->addWidget(subheaderLabel(QStringLiteral("BRUSH"), this));
  QLabel *note = kit::themedLabel(hint, Theme::caption(), Theme::textTertiary(), this);
  note->setWordWrap(true);
  column->addWidget(note);

  size_ = settingSlider(brushSizeRow,
                        {[owner] { return owner ? owner->brushSize() : brushSizeRow.defaultValue; },
                         [owner](double size) {
                           if (owner) owner->setBrushSize(size);
                         }},
                        this);
  softness_ = settingSlider(brushSoftnessRow,
                            {[owner] { return owner ? owner->brushSoft() : brushSoftnessRow.defaultValue; },
                             [owner](double softness) {
                               if (owner) owner->setBrushSoft(softness);
                             }},
                            this);
  column->addWidget(size_);
  column->addWidget(softness_);

  erase_ = new QCheckBox(QStringLiteral("Erase"), this);
  erase_->setFont(Theme::body());
  // Set before toggled is connected, so that showing the session's current state is not written
  // back to it as a change.
  erase_->setChecked(session.brushErase());
  connect(erase_, &QCheckBox::toggled, this, [owner](bool erase) {
    if (owner) owner->setBrushErase(erase);
  });
  column->addWidget(erase_);

  auto *countRow = new QWidget(this);
  auto *line = new QHBoxLayout(countRow);
  line->setContentsMargins(0, 0, 0, 0);
  count_ = kit::themedLabel(QString(), Theme::caption(), Theme::textTertiary(), countRow);
  clear_ =
      new kit::BorderedButton(QStringLiteral("Clear Strokes"), QStringLiteral("eraser"), Theme::caption(), countRow);
  connect(clear_, &QAbstractButton::clicked, this, [owner] {
    if (owner) owner->clearBrushStrokes();
  });
  line->addWidget(count_);
  line->addStretch(1);
  line->addWidget(clear_);
  column->addWidget(countRow);
  // Fills the label and enables or disables the button, so it has to come after both are created.
  setStrokeCount(strokeCount);

  connect(&session, &session::EditSession::brushSizeChanged, size_, &kit::ParamSlider::refresh);
  connect(&session, &session::EditSession::brushSoftChanged, softness_, &kit::ParamSlider::refresh);
  connect(&session, &session::EditSession::brushEraseChanged, this, [this] {
    // setChecked emits toggled when the state changes, which would send the session's own value
    // back to it. The blocker lasts until the end of the lambda.
    const QSignalBlocker quiet(erase_);
    erase_->setChecked(session_.brushErase());
  });
}

void BrushControls::setStrokeCount(qsizetype count) {
  count_->setText(strokeCountText(count));
  // With no strokes there is nothing to clear, so a count of 0 leaves the button disabled.
  clear_->setEnabled(count > 0);
}

}  // namespace vornel::develop
