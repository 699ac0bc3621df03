/*
 * Paints a faint one-pixel line across a widget whose height is fixed by its spacing.
 */
#include "kit/views/divider.h"

#include "kit/views/theme.h"

#include <QPainter>

#include <cmath>

namespace vornel::kit {

Divider::Divider(double spacing, QWidget *parent) : QWidget(parent), spacing_(spacing) {
  // A spacing of 4 gives a height of 9, with the line at y = 4.
  setFixedHeight(int(std::ceil(2 * spacing_)) + 1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.fillRect(QRectF(0, spacing_, width(), 1), withOpacity(Qt::white, Theme::hairlineOpacity));
}

}  // namespace vornel::kit
