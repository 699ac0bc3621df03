#pragma once

#include <QString>

namespace vornel::kit {

// A name as a menu item's text: an ampersand in it ("B&W Film") shows as
// itself instead of marking the next letter as the item's mnemonic.
inline QString menuItemText(QString name) { return name.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace vornel::kit
