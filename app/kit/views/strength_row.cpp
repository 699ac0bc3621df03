/*
 * Connects an integer slider to a bound strength from 0 to 1 and shows the result as text. Moving
 * the slider writes position divided by resolution to the binding, then refresh reads it back for
 * the readout. refresh also brings in changes made elsewhere, with a flag that stops its own
 * slider update from being written back.
 */
#include "kit/views/strength_row.h"

#include "kit/strength_readout.h"
#include "kit/views/arrow_keys.h"
#include "kit/views/theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace vornel::kit {

StrengthSlider::StrengthSlider(QWidget *parent) : QSlider(Qt::Horizontal, parent) {
  // The steps are a hundredth and a tenth of the full range.
  setRange(0, resolution);
  setSingleStep(resolution / 100);
  setPageStep(resolution / 10);
  setFocusPolicy(Qt::StrongFocus);
}

bool StrengthSlider::event(QEvent *event) {
  if (isArrowShortcutOverride(event)) {
    event->accept();
    return true;
  }
  return QSlider::event(event);
}

StrengthRow::StrengthRow(const QString &label, ValueBinding strength, QWidget *parent)
    : QWidget(parent),
      strength_(std::move(strength)),
      title_(new QLabel(label, this)),
      slider_(new StrengthSlider(this)),
      readout_(new QLabel(this)) {
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);

  title_->setFont(Theme::body());
  QPalette titlePalette = title_->palette();
  titlePalette.setColor(QPalette::WindowText, Theme::textPrimary());
  title_->setPalette(titlePalette);
  row->addWidget(title_, 0, Qt::AlignVCenter);

  slider_->setAccessibleName(label);
  row->addWidget(slider_, 1, Qt::AlignVCenter);

  readout_->setFont(Theme::captionMono());
  readout_->setFixedWidth(readoutWidth);
  readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QPalette readoutPalette = readout_->palette();
  readoutPalette.setColor(QPalette::WindowText, Theme::textSecondary());
  readout_->setPalette(readoutPalette);
  row->addWidget(readout_, 0, Qt::AlignVCenter);

  connect(slider_, &QSlider::valueChanged, this, [this](int position) {
    // Without this, a refresh would replace the bound strength with its value rounded to a slider
    // position.
    if (refreshing_) return;
    strength_.write(double(position) / StrengthSlider::resolution);
    refresh();
  });
  refresh();
}

void StrengthRow::refresh() {
  const double read = strength_.get();
  // NaN and infinities count as 0, since clamp would let NaN through to the rounding below. A
  // finite 1.4 becomes 1.
  const double strength = std::isfinite(read) ? std::clamp(read, 0.0, 1.0) : 0.0;
  refreshing_ = true;
  // While the handle is held it stays where the user has it; only the readout follows the binding.
  if (!slider_->isSliderDown()) {
    slider_->setValue(int(std::lround(strength * StrengthSlider::resolution)));
  }
  refreshing_ = false;
  readout_->setText(strengthReadout(strength));
}

}  // namespace vornel::kit
