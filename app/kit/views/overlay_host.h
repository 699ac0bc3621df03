#pragma once

#include <QObject>

class QWidget;

namespace vornel::kit {

// Keeps `overlay` covering its parent widget: same rectangle, on top, through
// every resize of the parent.
void coverParent(QWidget *overlay);

}  // namespace vornel::kit
