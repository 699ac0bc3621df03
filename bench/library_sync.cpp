// Develop settings moved between photos on the GUI thread: a sync and a
// paste onto 200 photos whose sidecars hold 50 history steps (counter
// `msPerTarget`), and an auto-sync broadcast of one commit to 20 photos
// whose saves are still pending (counter `ms`).

#include "account/auth_client.h"
#include "bridge/mock_engine.h"
#include "document/recipe_sidecar_store.h"
#include "library/store/library_store.h"
#include "library/store/library_store_seams.h"
#include "library/thumbnail_provider.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace vornel;
using library::LibraryPhoto;

constexpr int kTargets = 200;
constexpr int kSteps = 50;
constexpr int kBroadcastTargets = 20;

// Keeps the benchmark apart from any system keyring: each write reports failure and each read
// finds nothing, so the auth client built on it has no stored value to start from.
class NoKeyring final : public account::KeychainBackend {
 public:
  bool write(const QString &, const QString &, const QByteArray &) override { return false; }
  std::optional<QByteArray> read(const QString &, const QString &) override { return std::nullopt; }
  void remove(const QString &, const QString &) override {}
};

// Runs the event loop in slices of up to 10 ms until the condition holds or 60 seconds have
// passed. The condition is asked once more at the end, so one met during the last slice still
// counts; it must therefore be free of side effects.
bool runUntil(const std::function<bool()> &condition) {
  const QDeadlineTimer deadline(60000);
  while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

bridge::EditDoc edited(double exposure) {
  bridge::EditDoc doc;
  doc.recipe = {{"exposure", exposure}, {"contrast", 0.2}};
  return doc;
}

// One store with the first photo open and 200 others edited 50 times each.
struct Library {
  // The order of these members matters, because they are destroyed in reverse: the store goes
  // first, then the thumbnails, auth client, keyring and defaults it was built on, and the folder
  // on disk last.
  QTemporaryDir dir;
  std::unique_ptr<shell::AppDefaults> defaults;
  NoKeyring keyring;
  std::unique_ptr<account::AuthClient> auth;
  std::unique_ptr<library::ThumbnailProvider> thumbnails;
  std::unique_ptr<library::LibraryStore> store;
  QList<LibraryPhoto> photos;
  QSet<QString> targets;

  Library() {
    defaults = std::make_unique<shell::AppDefaults>(dir.filePath("settings.json"));
    auth = std::make_unique<account::AuthClient>(keyring, *defaults, std::nullopt, account::AuthClient::Options{});
    thumbnails = std::make_unique<library::ThumbnailProvider>(library::ThumbnailProvider::defaultLimits(),
                                                              [](const QString &, int) { return QImage(); });
    QDir(dir.path()).mkpath("library");
    // Makes 201 records, one more than kTargets: index 0 is the photo to be opened, 1 to 200 are
    // the targets. Only records are made; no image is written at these paths.
    for (int i = 0; i <= kTargets; ++i) {
      LibraryPhoto p;
      p.filename = QStringLiteral("IMG_%1.JPG").arg(i);
      p.id = dir.filePath("library/") + p.filename;
      p.url = QUrl::fromLocalFile(p.id);
      p.ext = QStringLiteral("jpg");
      p.fileModified = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
      p.captureDate = p.fileModified;
      photos << p;
    }
    library::LibraryStore::Seams seams;
    seams.thumbnails = thumbnails.get();
    seams.recipeDirectory = dir.filePath("recipes");
    seams.presetDirectory = dir.filePath("presets");
    // Answers the folder scan with the prepared list whatever folders are asked for. The lambda
    // copies the list here, so `photos` must be complete by now.
    seams.folderSetup.work.photosInTrees = [list = photos](const QList<library::FolderItem> &) { return list; };
    store = std::make_unique<library::LibraryStore>(std::make_shared<bridge::MockEngine>(), *auth, *defaults,
                                                    std::move(seams));
    store->folders().addRoot(QUrl::fromLocalFile(dir.filePath("library")));
    store->folders().showAllPhotos();
    if (!runUntil([&] { return store->folders().photos().size() == kTargets + 1; })) std::abort();

    // Starts at 1 to leave the open photo without history. Each target gets steps with exposures
    // 0.00 to 0.49 and a current exposure of 0.5, which differs from the 1.0 set on the open photo
    // below.
    for (int i = 1; i <= kTargets; ++i) {
      const QString &path = photos[i].id;
      QList<bridge::HistoryStepSidecar> history;
      for (int step = 0; step < kSteps; ++step)
        history << bridge::HistoryStepSidecar::fromStep(
            bridge::HistoryStep(QString::number(step), QStringLiteral("Exposure"), edited(step / 100.0)), path);
      store->recipeStore().save(edited(0.5), std::nullopt, history, std::nullopt, path);
      targets.insert(path);
    }
    store->recipeStore().flush();
    store->open(photos[0]);
    // The edit below goes to whichever photo the session holds, so it has to wait until the
    // session reports the first one.
    if (!runUntil([&] { return store->session().photoPath() == photos[0].id; })) std::abort();
    store->session().setDoc(edited(1.0));
    // The only copy in this program: the paste benchmark makes none of its own and depends on this
    // one, taken after the edit.
    store->copySettings();
  }

  // Makes the open photo the active one and adds it to the selection, so 200 targets become 201
  // selected photos. The caller's set is left as it was.
  void select(const QSet<QString> &others) {
    QSet<QString> all = others;
    all.insert(photos[0].id);
    store->activatePhotoCommandContext(photos[0].id, all);
  }
};

// Built on the first call and shared by all the benchmarks, which call it before their timed
// loops. The application is declared before the library so that it exists first and outlives it;
// argc and argv are static because Qt keeps referring to them.
Library &library() {
  static int argc = 1;
  static char name[] = "library_sync";
  static char *argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  static Library instance;
  return instance;
}

void BM_SyncSettings(benchmark::State &state) {
  Library &lib = library();
  lib.select(lib.targets);
  QElapsedTimer timer;
  qint64 nanoseconds = 0;
  for (auto _ : state) {
    timer.start();
    lib.store->syncSettings(library::SyncScope::defaultValue());
    nanoseconds += timer.nsecsElapsed();
  }
  // Nanoseconds to milliseconds, then per iteration and per target: 1,000 ms over 5 iterations
  // gives 200 ms a sync, or 1 ms a target. The flush comes after this, outside the measured time.
  state.counters["msPerTarget"] = double(nanoseconds) / 1e6 / double(state.iterations()) / kTargets;
  lib.store->recipeStore().flush();
}
BENCHMARK(BM_SyncSettings)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PasteSettings(benchmark::State &state) {
  Library &lib = library();
  QElapsedTimer timer;
  qint64 nanoseconds = 0;
  for (auto _ : state) {
    timer.start();
    // Takes its targets as an argument, so no selection is made first.
    lib.store->pasteSettings(lib.targets);
    nanoseconds += timer.nsecsElapsed();
  }
  state.counters["msPerTarget"] = double(nanoseconds) / 1e6 / double(state.iterations()) / kTargets;
  lib.store->recipeStore().flush();
}
BENCHMARK(BM_PasteSettings)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each iteration broadcasts while the previous one's saves still wait.
void BM_AutoSyncBroadcast(benchmark::State &state) {
  Library &lib = library();
  QSet<QString> twenty;
  for (int i = 1; i <= kBroadcastTargets; ++i) twenty.insert(lib.photos[i].id);
  lib.select(twenty);
  lib.store->setAutoSyncEnabled(true);
  const QSet<QString> keys{QStringLiteral("exposure")};
  QElapsedTimer timer;
  qint64 nanoseconds = 0;
  for (auto _ : state) {
    timer.start();
    lib.store->autoSyncBroadcast(keys, false);
    nanoseconds += timer.nsecsElapsed();
  }
  // The library is shared, so auto-sync is switched off again before anything else uses it.
  lib.store->setAutoSyncEnabled(false);
  state.counters["ms"] = double(nanoseconds) / 1e6 / double(state.iterations());
  lib.store->recipeStore().flush();
}
// With no fixed iteration count, the function may be entered several times with growing counts; it
// therefore sets its selection and the switch on each entry.
BENCHMARK(BM_AutoSyncBroadcast)->Unit(benchmark::kMillisecond);

}  // namespace
