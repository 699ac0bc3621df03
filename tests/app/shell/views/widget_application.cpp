#include "../qt_application_environment.h"

#include "shell/core/app_defaults.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

// The shared settings store (window frames are saved through it) gets a file
// of this test process's own: test programs run side by side, and a frame one
// of them saved must not size another's window.
class PrivateSettingsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    vornel::shell::AppDefaults::setStore(
        std::make_unique<vornel::shell::AppDefaults>(folder_.filePath(QStringLiteral("settings.json"))));
  }

 private:
  QTemporaryDir folder_;
};

}  // namespace

static ::testing::Environment *const widgetApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment<QApplication>);
static ::testing::Environment *const privateSettings =
    ::testing::AddGlobalTestEnvironment(new PrivateSettingsEnvironment);
