/*
 * Registers the shell_gui resource once per process, however often it is asked for.
 */
#include "basics/gui/shell_resources.h"

#include <QtGlobal>

// Kept outside the namespace because Q_INIT_RESOURCE declares a function that has to be found in
// the global one.
static void initShellGuiResource() { Q_INIT_RESOURCE(shell_gui); }

namespace vornel::shell {

void initShellResources() {
  // The static's initializer runs on the first call only, and C++ makes other threads wait for it.
  static const bool registered = [] {
    initShellGuiResource();
    return true;
  }();
  Q_UNUSED(registered);
}

}  // namespace vornel::shell
