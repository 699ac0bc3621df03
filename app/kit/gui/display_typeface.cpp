/*
 * Adds the embedded font to Qt's font database, after registering the resource that holds it.
 */
#include "kit/gui/display_typeface.h"

#include "kit/gui/kit_resources.h"

#include <QFontDatabase>

namespace vornel::kit {

void registerDisplayTypeface() {
  initKitResources();
  QFontDatabase::addApplicationFont(QStringLiteral(":/vornel/fonts/EBGaramond12-Regular.otf"));
}

}  // namespace vornel::kit
