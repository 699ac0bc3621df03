#include "account/local_account_service.h"
#include "account/local_service_link.h"
#include "account/system_keyring_backend.h"
#include "basics/app_defaults.h"
#include "basics/app_identity.h"
#include "files/file_contents.h"
#include "library/photo_reads_at_quit.h"
#include "library/store/backup_settling.h"
#include "shell/models/launch_arguments.h"
#include "shell/models/single_instance.h"
#include "shell/views/dark_palette.h"
#include "shell/views/vornel_app.h"

#include <QApplication>
#include <QDir>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <optional>

int main(int argc, char *argv[]) {
  using namespace vornel::shell;
  QApplication application(argc, argv);
  applyAppIdentity();
  QGuiApplication::setDesktopFileName(appIdentifier);

  // Before anything else: a second launch only hands over its files.
  const QStringList texts = launchTexts(QCoreApplication::arguments());
  SingleInstance instance(SingleInstance::standardServerPath());
  if (!instance.listen()) {
    if (SingleInstance::forward(SingleInstance::standardServerPath(),
                                absoluteLaunchTexts(texts, QDir::currentPath()))) {
      return 0;
    }
    std::fputs("vornel: the running Vornel did not answer; try again.\n", stderr);
    return 1;
  }

  // Without a named account service, this computer's own serves: it
  // exits after an hour without requests, so it hears from us more often.
  // Found again off the interface thread: a service that must be started
  // again takes seconds to answer. One started again reads its AI server
  // anew, and may listen elsewhere.
  using vornel::account::LocalAccountService;
  const LocalAccountService::Paths servicePaths = LocalAccountService::standardPaths();
  const auto localService =
      vornel::account::useLocalServiceUnlessConfigured(vornel::account::AuthConfig::load(), servicePaths);
  std::optional<vornel::account::LocalServiceLink> serviceLink;
  QTimer keepServiceAlive;
  if (localService) {
    serviceLink.emplace(*localService,
                        [paths = servicePaths] { return LocalAccountService::reach(paths, std::chrono::seconds(30)); });
    QObject::connect(&*serviceLink, &vornel::account::LocalServiceLink::reached,
                     [](const std::optional<vornel::account::LocalService> &service) {
                       vornel::account::noteLocalAiSetUp(AppDefaults::store(), service);
                     });
    QObject::connect(&keepServiceAlive, &QTimer::timeout, &*serviceLink, [&serviceLink] { serviceLink->reach(); });
    keepServiceAlive.start(std::chrono::minutes(10));
  }
  vornel::account::noteLocalAiSetUp(AppDefaults::store(), localService);

  applyDarkLook();
  vornel::account::SystemKeyringBackend keyring;
  int status = 0;
  {
    VornelApp app(AppDefaults::store(), keyring);
    app.listenTo(instance);
    app.launch(texts);
    status = application.exec();
  }
  // The application object is gone, and with it everything that writes the
  // user's files; what it left on the global pool (exports, copies) writes
  // too and is waited for, unless the user quit without waiting for the
  // writes, which are given up instead. Reads still running are not: one
  // from a hung network mount would keep the program from ending.
  const auto endWithoutWaiting = [status] {
    AppDefaults::store().sync();
    std::fflush(nullptr);
    std::_Exit(status);
  };
  if (vornel::bridge::quittingWithoutWaitingForWrites()) {
    // The settings are the program's own last write; everything else still
    // writing is given up after them.
    AppDefaults::store().sync();
    vornel::bridge::abandonFileWrites();
    endWithoutWaiting();
  }
  QThreadPool::globalInstance()->waitForDone();
  if (!vornel::library::photoReadsEndWithin(std::chrono::seconds(2))) endWithoutWaiting();
  // The settling of what earlier runs left half rewritten is not waited
  // for either: what it has not put right yet is put right at the next
  // start, as after a kill.
  if (vornel::library::BackupSettling::anyRunning()) endWithoutWaiting();
  return status;
}
