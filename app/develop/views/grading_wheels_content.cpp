/*
 * Builds a two-column grid of colour wheels from a table of recipe keys, with two sliders below
 * it. Each control reads and writes through a binding taken from the session, and its reset goes
 * to the session's resetParam instead. Dragging any wheel, strip or slider holds back the
 * session's history step. Every document change leads to refresh, which updates all the controls
 * without asking which key moved.
 */
#include "develop/views/grading_wheels_content.h"

#include "develop/views/color_wheel_canvas.h"
#include "develop/views/color_wheel_cell.h"
#include "develop/views/gesture_history.h"
#include "develop/views/lum_strip_view.h"
#include "kit/views/param_slider.h"
#include "session/edit_session.h"

#include <QGridLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace vornel::develop {

namespace {

constexpr int wheelsRowSpacing = 14;
constexpr int minColumnWidth = 10;

struct WheelKeys {
  const char *label;
  const char *hue;
  const char *sat;
  const char *lum;
  double defaultHue;
};

// The order here is the order on screen, and each default hue serves both as the binding's
// fallback and as the wheel's reset value.
constexpr WheelKeys wheels[] = {
    {"Shadows", "shadowHue", "shadowSat", "shadowLum", 210},
    {"Midtones", "midHue", "midSat", "midLum", 120},
    {"Highlights", "highlightHue", "highlightSat", "highlightLum", 45},
    {"Global", "globalHue", "globalSat", "globalLum", 0},
};

}  // namespace

GradingWheelsContent::GradingWheelsContent(session::EditSession &session, QWidget *parent) : QWidget(parent) {
  // The reset closures live in the widgets, so they hold a guarded pointer and do nothing once the
  // session is gone.
  const QPointer<session::EditSession> owner(&session);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(wheelsRowSpacing);

  auto *grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(wheelsRowSpacing);
  for (int i = 0; i < int(std::size(wheels)); ++i) {
    const WheelKeys &keys = wheels[i];
    const QString hue = QString::fromLatin1(keys.hue);
    const QString sat = QString::fromLatin1(keys.sat);
    const QString lum = QString::fromLatin1(keys.lum);
    const double defaultHue = keys.defaultHue;
    auto *cell = new ColorWheelCell(
        QString::fromLatin1(keys.label), session.binding(hue, defaultHue), session.binding(sat, 0),
        session.binding(lum, 0),
        [owner, hue, sat, defaultHue] {
          // Two keys go back together: for Shadows the hue returns to 210 and the amount to 0. The
          // luminance has its own reset below.
          if (!owner) return;
          owner->resetParam(hue, defaultHue);
          owner->resetParam(sat, 0);
        },
        [owner, lum] {
          if (owner) owner->resetParam(lum, 0);
        },
        this);
    // The wheel and the strip report their drags separately, so each needs its own hold.
    holdHistoryWhileDragging(cell->wheel(), session);
    holdHistoryWhileDragging(cell->strip(), session);
    // The index fills the grid row by row: Highlights is 2, so 2 / 2 = 1 and 2 % 2 = 0 put it in
    // the second row, first column.
    grid->addWidget(cell, i / 2, i % 2, Qt::AlignHCenter | Qt::AlignTop);
    cells_.append(cell);
  }
  // Equal stretch shares the spare width evenly, so the wheels stay centred in matching halves.
  for (int c = 0; c < 2; ++c) {
    grid->setColumnStretch(c, 1);
    grid->setColumnMinimumWidth(c, minColumnWidth);
  }
  column->addLayout(grid);

  const QString balanceKey = QStringLiteral("splitBalance");
  const QString blendKey = QStringLiteral("splitBlend");
  // Zero is the middle of Balance, which runs both ways and shows a sign, but the low end of
  // Blend.
  balance_ = new kit::ParamSlider(QStringLiteral("Balance"), session.binding(balanceKey, 0), {-1, 1},
                                  {.step = 0,
                                   .defaultValue = 0,
                                   .format = kit::ParamFormat::signedValue(),
                                   .onReset =
                                       [owner, balanceKey] {
                                         if (owner) owner->resetParam(balanceKey, 0);
                                       }},
                                  this);
  blend_ = new kit::ParamSlider(QStringLiteral("Blend"), session.binding(blendKey, 0), {0, 1},
                                {.step = 0,
                                 .defaultValue = 0,
                                 .format = kit::ParamFormat::decimal(),
                                 .onReset =
                                     [owner, blendKey] {
                                       if (owner) owner->resetParam(blendKey, 0);
                                     }},
                                this);
  for (kit::ParamSlider *slider : {balance_, blend_}) {
    holdHistoryWhileDragging(slider, session);
    column->addWidget(slider);
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  connect(&session, &session::EditSession::docChanged, this, &GradingWheelsContent::refresh);
}

void GradingWheelsContent::refresh() {
  for (ColorWheelCell *cell : cells_) cell->refresh();
  balance_->refresh();
  blend_->refresh();
}

}  // namespace vornel::develop
