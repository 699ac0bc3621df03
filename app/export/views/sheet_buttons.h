#pragma once

#include <QPushButton>

namespace vornel::exporting {

// The sheet's two button kinds: the default action in the accent colour, and
// a plain one. Neither takes Return by itself: the sheet decides what Return
// does.
QPushButton *primaryButton(const QString &text, QWidget *parent);
QPushButton *plainButton(const QString &text, QWidget *parent);

}  // namespace vornel::exporting
