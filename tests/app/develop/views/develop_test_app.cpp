#include "develop_test_app.h"

#include "basics/app_defaults.h"
#include "support/test_paths.h"

#include <QApplication>

#include <memory>

namespace vornel::develop::test {

void ensureDevelopApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "develop-views-tests";
  static char *argv[] = {name, nullptr};
  // Kept for the whole process: destroying it among the static destructors
  // would race Qt's own globals.
  static QApplication *application = new QApplication(argc, argv);
  (void)application;
  const auto settingsFile = vornel::test::scratch_dir("app-settings") / "settings.json";
  shell::AppDefaults::setStore(std::make_unique<shell::AppDefaults>(QString::fromStdString(settingsFile.string())));
  shell::AppDefaults::store().setValue(shell::AppStorageKeys::reduceMotion, true);
}

}  // namespace vornel::develop::test
