// One full refresh of every menu's state (titles, check marks, enablement)
// on the real menu bar, with libraries of 1,000, 10,000 and 100,000 made-up
// photos, every one selected, over the mock engine. Target: at most 0.5 ms
// per refresh, flat in library size. The refresh a menu makes as it opens
// (the recent items read from disk, the submenus rebuilt) is timed apart.

#include "basics/app_defaults.h"
#include "shell/views/main_window.h"
#include "shell/views/vornel_app.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenuBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

using namespace vornel;
using library::LibraryPhoto;

class NoKeyring final : public account::KeychainBackend {
 public:
  bool write(const QString &, const QString &, const QByteArray &) override { return false; }
  std::optional<QByteArray> read(const QString &, const QString &) override { return std::nullopt; }
  void remove(const QString &, const QString &) override {}
};

QList<LibraryPhoto> makePhotos(const QString &folder, int count) {
  QList<LibraryPhoto> photos;
  photos.reserve(count);
  const QDateTime first(QDate(2024, 3, 1), QTime(0, 0));
  for (int i = 0; i < count; ++i) {
    LibraryPhoto p;
    p.filename = QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0'));
    p.id = folder + u'/' + p.filename;
    p.url = QUrl::fromLocalFile(p.id);
    p.ext = QStringLiteral("jpg");
    p.fileModified = first;
    p.captureDate = first.addSecs(i * 60);
    photos << p;
  }
  return photos;
}

bool runUntil(const std::function<bool()> &condition) {
  const QDeadlineTimer deadline(120000);
  while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

QApplication &application() {
  static int argc = 1;
  static char name[] = "menu_state";
  static char *argv[] = {name, nullptr};
  static QApplication *instance = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VORNEL_MOCK_ENGINE", "1");
    QStandardPaths::setTestModeEnabled(true);
    return new QApplication(argc, argv);
  }();
  return *instance;
}

// The application with its main window active and a library of `count`
// photos, all selected in the grid; made once per size.
struct App {
  QTemporaryDir dir;
  std::unique_ptr<shell::AppDefaults> defaults;
  NoKeyring keyring;
  std::unique_ptr<shell::VornelApp> app;

  explicit App(int count) {
    defaults = std::make_unique<shell::AppDefaults>(dir.filePath("settings.json"));
    QDir(dir.path()).mkpath("library");
    library::LibraryStore::Seams seams = shell::VornelApp::desktopSeams();
    seams.recipeDirectory = dir.filePath("recipes");
    seams.presetDirectory = dir.filePath("presets");
    seams.folderSetup.work.photosInTrees =
        [list = makePhotos(dir.filePath("library"), count)](const QList<library::FolderItem> &) { return list; };
    app = std::make_unique<shell::VornelApp>(*defaults, keyring, std::move(seams));
    app->launch({});
    library::LibraryStore &store = app->library();
    store.folders().addRoot(QUrl::fromLocalFile(dir.filePath("library")));
    store.folders().showAllPhotos();
    if (!runUntil([&] { return store.folders().photos().size() == count; })) std::abort();
    store.selectAllGrid();
    shell::MainWindow *window = app->mainWindow();
    window->activateWindow();
    if (!runUntil([&] { return QApplication::activeWindow() == window; })) std::abort();
    // The menus see the library: what is timed is the focused path.
    app->menuState().refreshNow(true);
    const QAction *selectAll = window->menuBar()->findChild<QAction *>(QStringLiteral("menu.edit.selectAll"));
    if (!selectAll || !selectAll->isEnabled()) std::abort();
  }
};

App &appWith(int count) {
  application();
  static std::map<int, std::unique_ptr<App>> apps;
  std::unique_ptr<App> &app = apps[count];
  if (!app) app = std::make_unique<App>(count);
  return *app;
}

void BM_MenuStateRefresh(benchmark::State &state) {
  App &app = appWith(int(state.range(0)));
  for (auto _ : state) app.app->menuState().refreshNow(false);
  state.counters["photos"] = double(state.range(0));
}
BENCHMARK(BM_MenuStateRefresh)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MenuStateRefreshAsAMenuOpens(benchmark::State &state) {
  App &app = appWith(int(state.range(0)));
  for (auto _ : state) app.app->menuState().refreshNow(true);
  state.counters["photos"] = double(state.range(0));
}
BENCHMARK(BM_MenuStateRefreshAsAMenuOpens)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
