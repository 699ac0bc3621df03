#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

namespace vornel::kit {

// The tint a symbol takes when the caller names none: light on the dark
// windows.
inline const QColor defaultSymbolTint{0xE8, 0xE6, 0xE3};

// The icon of a symbol name of the icon table, drawn from its SVG in the
// given colour at whatever size it is asked for (rendered on first use).
// An unknown name gives an empty icon and a warning.
QIcon symbolIcon(const QString &name, const QColor &tint = defaultSymbolTint);
// Every symbol name of the table, in table order.
QStringList symbolNames();
// The embedded SVG of a symbol, or empty for an unknown name.
QString symbolSvgPath(const QString &name);

}  // namespace vornel::kit
