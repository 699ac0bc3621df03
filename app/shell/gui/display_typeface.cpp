#include "shell/gui/display_typeface.h"

#include <QFontDatabase>

static void initShellGuiFontResources() { Q_INIT_RESOURCE(shell_gui); }

namespace vornel::shell {

void registerDisplayTypeface() {
  initShellGuiFontResources();
  QFontDatabase::addApplicationFont(QStringLiteral(":/vornel/fonts/EBGaramond12-Regular.otf"));
}

}  // namespace vornel::shell
