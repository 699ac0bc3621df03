#pragma once

#include "kit/toast_kind.h"

#include <QColor>
#include <QString>

namespace vornel::kit {

// The symbol and tint of a toast's kind. Warning and failure take the
// desktop's orange and red, not the theme's warn and danger.
QString toastSystemImage(ToastKind kind);
QColor toastTint(ToastKind kind);

}  // namespace vornel::kit
