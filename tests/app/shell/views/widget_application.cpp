#include "../qt_application_environment.h"

#include "basics/app_defaults.h"
#include "support/test_paths.h"

#include <QApplication>

#include <memory>

namespace {

// The shared settings store (window frames are saved through it) gets a file
// of this test process's own: test programs run side by side, and a frame one
// of them saved must not size another's window.
class PrivateSettingsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const auto settingsFile = vornel::test::scratch_dir("app-settings") / "settings.json";
    vornel::shell::AppDefaults::setStore(
        std::make_unique<vornel::shell::AppDefaults>(QString::fromStdString(settingsFile.string())));
  }
};

}  // namespace

static ::testing::Environment *const widgetApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QApplication>);
static ::testing::Environment *const privateSettings =
    ::testing::AddGlobalTestEnvironment(new PrivateSettingsEnvironment);
