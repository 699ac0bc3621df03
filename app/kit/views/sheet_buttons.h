#pragma once

#include <QPushButton>

namespace vornel::kit {

// The two button kinds of sheets and dialogs: the default action in the
// accent colour, and a plain one. Neither takes Return by itself: the sheet
// decides what Return does.
QPushButton *primaryButton(const QString &text, QWidget *parent);
QPushButton *plainButton(const QString &text, QWidget *parent);

}  // namespace vornel::kit
