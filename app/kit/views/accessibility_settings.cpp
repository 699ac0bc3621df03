#include "kit/views/accessibility_settings.h"

#include "basics/app_defaults.h"

#include <QWidget>

namespace vornel::kit {

AccessibilitySettings accessibilitySettings() {
  const shell::AppDefaults &store = shell::AppDefaults::store();
  return {store.truth(shell::AppStorageKeys::reduceMotion), store.truth(shell::AppStorageKeys::reduceTransparency),
          store.truth(shell::AppStorageKeys::increaseContrast)};
}

void repaintOnAccessibilityChange(QWidget *widget) {
  // The store can be replaced (tests do); the connection follows the one in
  // use when the widget is made, which is the one it reads from.
  QObject::connect(&shell::AppDefaults::store(), &shell::AppDefaults::changed, widget, [widget](const QString &key) {
    if (key == shell::AppStorageKeys::reduceTransparency || key == shell::AppStorageKeys::increaseContrast ||
        key == shell::AppStorageKeys::reduceMotion) {
      widget->update();
    }
  });
}

}  // namespace vornel::kit
