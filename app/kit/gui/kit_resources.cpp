/*
 * Registers the embedded resource once per process, however often it is asked.
 */
#include "kit/gui/kit_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this function outside it.
static void initKitGuiResource() { Q_INIT_RESOURCE(kit_gui); }

namespace vornel::kit {

void initKitResources() {
  static const bool registered = [] {
    initKitGuiResource();
    return true;
  }();
  Q_UNUSED(registered);
}

}  // namespace vornel::kit
