#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <Qt>

class QLabel;
class QWidget;

namespace vornel::kit {

// A plain text in one of the theme's fonts and colours.
QLabel *themedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr,
                    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);
// Paints a symbol of the icon table, the size of its font.
QWidget *symbolLabel(const QString &symbol, const QFont &font, const QColor &tint, QWidget *parent);

}  // namespace vornel::kit
