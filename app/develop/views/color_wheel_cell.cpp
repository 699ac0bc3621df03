/*
 * Puts a title, a grading wheel, a luminance strip and a text readout in one column over three
 * shared bindings. The wheel and the strip get their own bindings and reset callbacks, while the
 * cell keeps copies to write the readout from. refresh() brings the text, its colour and both
 * views up to date; the constructor calls it once, and later calls come from outside the class.
 */
#include "develop/views/color_wheel_cell.h"

#include "develop/views/color_wheel_canvas.h"
#include "develop/views/lum_strip_view.h"
#include "develop/views/rolling_readout.h"
#include "develop/wheel_math.h"
#include "kit/views/text_colour.h"
#include "kit/views/theme.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace vornel::develop {

namespace {

constexpr int cellRowSpacing = 5;
constexpr double cellNeutralAmount = 0.001;
constexpr double titleTracking = 0.6;

}  // namespace

// The bindings are copied into members before the parameters are moved into the wheel and the
// strip. Members are initialised in the order the header declares them, so the three bindings must
// stay declared ahead of the two views.
ColorWheelCell::ColorWheelCell(const QString &label, kit::ValueBinding hue, kit::ValueBinding sat,
                               kit::ValueBinding lum, std::function<void()> onResetWheel,
                               std::function<void()> onResetLum, QWidget *parent)
    : QWidget(parent),
      hue_(hue),
      sat_(sat),
      lum_(lum),
      wheel_(new ColorWheelCanvas(label, std::move(hue), std::move(sat), std::move(onResetWheel), this)),
      strip_(new LumStripView(label, std::move(lum), std::move(onResetLum), this)),
      readout_(new RollingReadout(this)) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(cellRowSpacing);

  auto *title = new QLabel(label.toUpper(), this);
  QFont titleFont = kit::Theme::nano();
  titleFont.setLetterSpacing(QFont::AbsoluteSpacing, titleTracking);
  title->setFont(titleFont);
  kit::setTextColour(*title, kit::Theme::textTertiary());
  column->addWidget(title, 0, Qt::AlignHCenter);

  // The disc plus its focus ring's room, never wider than the largest wheel.
  wheel_->setMaximumSize(wheel_->sizeHint());
  // At this size the disc is still 48 - 8 = 40 pixels across, after the focus ring's room.
  wheel_->setMinimumSize(48, 48);
  column->addWidget(wheel_, 0, Qt::AlignHCenter);
  column->addWidget(strip_);

  readout_->setFont(kit::Theme::nanoMono());
  column->addWidget(readout_);
  refresh();
}

bool ColorWheelCell::readoutIsNeutral() const {
  // Written as negated >= tests so that NaN, which fails every comparison, counts as neutral.
  // Luminance is signed, hence the absolute value: -0.2 is not neutral. Hue plays no part.
  return !(sat_.get() >= cellNeutralAmount) && !(std::abs(lum_.get()) >= cellNeutralAmount);
}

void ColorWheelCell::refresh() {
  const double hue = hue_.get();
  const double sat = sat_.get();
  const double lum = lum_.get();
  // One value that is not finite replaces the whole readout with a dash.
  const bool finite = std::isfinite(hue) && std::isfinite(sat) && std::isfinite(lum);
  readout_->setText(finite ? WheelMath::hslReadout(hue, sat, lum) : QStringLiteral("—"));
  kit::setTextColour(*readout_, readoutIsNeutral() ? kit::Theme::textDisabled() : kit::Theme::textSecondary());
  wheel_->update();
  strip_->update();
}

}  // namespace vornel::develop
