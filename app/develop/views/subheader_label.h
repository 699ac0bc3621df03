#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace vornel::develop {

// A sub-heading inside a panel, shown as given: small, strong, tracked and
// tertiary, with 2 points above it.
QLabel *subheaderLabel(const QString &text, QWidget *parent);

}  // namespace vornel::develop
