#pragma once

#include <QMap>
#include <QString>

namespace vornel::bridge {

// Grading parameter values keyed by the contract's parameter names.
using Recipe = QMap<QString, double>;

}  // namespace vornel::bridge
