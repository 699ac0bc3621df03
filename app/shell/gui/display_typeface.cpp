/*
 * Registers the embedded text face with Qt, after initialising the resources its ":/vornel" path
 * is read from.
 */
#include "shell/gui/display_typeface.h"

#include "shell/gui/shell_resources.h"

#include <QFontDatabase>

namespace vornel::shell {

void registerDisplayTypeface() {
  initShellResources();
  QFontDatabase::addApplicationFont(QStringLiteral(":/vornel/fonts/EBGaramond12-Regular.otf"));
}

}  // namespace vornel::shell
