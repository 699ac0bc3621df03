// The library store's visible order and selection over 10,000 photos taken
// across 60 days: a recompute for every sort key, both directions and
// several filters on one thread; select-all, a whole-list range and an
// additive click; a rating change that the order cannot see (counter
// `recomputes`, expected 0); and openFile up to the engine call.

#include "account/auth_client.h"
#include "bridge/mock_engine.h"
#include "document/recipe_sidecar_store.h"
#include "library/cull_store.h"
#include "library/store/library_store.h"
#include "library/store/library_store_seams.h"
#include "library/store/visible_order.h"
#include "library/thumbnail_provider.h"
#include "basics/app_defaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace vornel;
using library::GridFilter;
using library::GridSort;
using library::GridSortDirection;
using library::LibraryPhoto;

// Measures the library store's ordering, selection and opening against one shared instance. Each
// benchmark calls library(), whose first call builds the Qt application and the store, then runs
// the event loop until the folder listing shows all 10,000 photos. Two benchmarks call the
// ordering code directly on the plain photo list; the others drive the store itself. Selection,
// filter, ratings and the open photo are kept between benchmarks, so each one sets up the state it
// depends on before its loop.
constexpr int kPhotos = 10000;
constexpr int kDays = 60;

class NoKeyring final : public account::KeychainBackend {
 public:
  bool write(const QString &, const QString &, const QByteArray &) override { return false; }
  std::optional<QByteArray> read(const QString &, const QString &) override { return std::nullopt; }
  void remove(const QString &, const QString &) override {}
};

// The fixed seed gives the same names and dates on every run, which keeps timings comparable. One
// photo in four is raw, 2,500 in all.
QList<LibraryPhoto> makePhotos(const QString &folder) {
  QList<LibraryPhoto> photos;
  photos.reserve(kPhotos);
  QRandomGenerator random(7);
  const QDateTime first(QDate(2024, 3, 1), QTime(0, 0));
  for (int i = 0; i < kPhotos; ++i) {
    LibraryPhoto p;
    p.filename = QStringLiteral("IMG_%1.%2").arg(random.bounded(100000)).arg(i % 4 == 0 ? "ARW" : "JPG");
    // Random names can repeat among 10,000 draws, so the index goes into the id to keep it unique;
    // selection and ratings are keyed by it.
    p.id = folder + u'/' + QString::number(i) + u'_' + p.filename;
    p.url = QUrl::fromLocalFile(p.id);
    p.ext = p.filename.section(u'.', -1).toLower();
    p.isRaw = p.ext == QLatin1String("arw");
    p.fileModified = first;
    // The bound is exclusive: offsets run from 0 to 5,183,999 seconds, so none reaches a 61st day.
    p.captureDate = first.addSecs(qint64(random.bounded(kDays * 86400)));
    photos << p;
  }
  return photos;
}

// Pumps events on the calling thread, since the awaited results arrive through the event loop. The
// condition is tested once more after the deadline, so a result from the last pass still counts.
bool runUntil(const std::function<bool()> &condition) {
  const QDeadlineTimer deadline(60000);
  while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return condition();
}

// One store over 10,000 scripted photos, made once for the program.
struct Library {
  // Members are destroyed in reverse order, so the store goes before the thumbnails, account
  // client and defaults it was handed, and the folder goes last.
  QTemporaryDir dir;
  std::unique_ptr<shell::AppDefaults> defaults;
  NoKeyring keyring;
  std::unique_ptr<account::AuthClient> auth;
  std::unique_ptr<library::ThumbnailProvider> thumbnails;
  std::unique_ptr<library::LibraryStore> store;
  QList<LibraryPhoto> photos;

  Library() {
    defaults = std::make_unique<shell::AppDefaults>(dir.filePath("settings.json"));
    auth = std::make_unique<account::AuthClient>(keyring, *defaults, std::nullopt, account::AuthClient::Options{});
    // The loader answers with a null image, so no picture is decoded while the store is timed.
    thumbnails = std::make_unique<library::ThumbnailProvider>(library::ThumbnailProvider::defaultLimits(),
                                                              [](const QString &, int) { return QImage(); });
    QDir(dir.path()).mkpath("library");
    photos = makePhotos(dir.filePath("library"));
    library::LibraryStore::Seams seams;
    seams.thumbnails = thumbnails.get();
    seams.recipeDirectory = dir.filePath("recipes");
    seams.presetDirectory = dir.filePath("presets");
    // Stands in for the disk scan: the folders asked about are ignored and the prepared list is
    // returned. The photo files themselves are not created, only their folder.
    seams.folderSetup.work.photosInTrees = [list = photos](const QList<library::FolderItem> &) { return list; };
    store = std::make_unique<library::LibraryStore>(std::make_shared<bridge::MockEngine>(), *auth, *defaults,
                                                    std::move(seams));
    store->folders().addRoot(QUrl::fromLocalFile(dir.filePath("library")));
    store->folders().showAllPhotos();
    // The benchmarks index and count on the full list, so a partial one ends the program instead
    // of giving misleading figures.
    if (!runUntil([&] { return store->folders().photos().size() == kPhotos; })) std::abort();
    // Some ratings and flags for the filters to find.
    for (int i = 0; i < kPhotos; i += 3) {
      // Since i is a multiple of 3, i % 6 is either 0 or 3: photo 3 gets rating 3 and a pick,
      // photo 6 gets rating 0 and no flag. About one photo in six is thus rated and picked.
      store->cullStore().set(library::PhotoCullState(i % 6, i % 2 ? library::CullFlag::pick : library::CullFlag::none),
                             photos[i].id);
    }
  }
};

// The application is built before the library and so outlives it at exit. argc and argv are static
// because QCoreApplication keeps referring to them.
Library &library() {
  static int argc = 1;
  static char name[] = "library_visible_order";
  static char *argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
  static Library instance;
  return instance;
}

// The recompute alone: the keys of the photo list are made once per list, as
// in the store, and every iteration filters, sorts and groups anew.
void BM_VisibleOrderRecompute(benchmark::State &state) {
  Library &lib = library();
  library::VisibleOrderSettings settings;
  settings.sort = GridSort(state.range(0));
  settings.direction = GridSortDirection(state.range(1));
  settings.filter = GridFilter(state.range(2));
  settings.minimumRating = int(state.range(3));
  const library::PhotoOrderKeys keys(lib.photos);
  QHash<QString, double> scores;
  // Only even indexes get a score, so a sort by score also meets photos without one.
  for (int i = 0; i < kPhotos; i += 2) scores.insert(lib.photos[i].id, i % 97);
  const QSet<QString> none;
  const library::VisibleOrderStates states{lib.store->cullStore().states(), none, none, scores};
  qsizetype shown = 0;
  for (auto _ : state) {
    const QList<library::DayGroup> groups = library::visiblePhotosByDay(lib.photos, keys, settings, states);
    // Reset on each pass, so the counter reports one pass's photos and not a running total.
    shown = 0;
    for (const library::DayGroup &group : groups) shown += group.photos.size();
    benchmark::DoNotOptimize(shown);
  }
  state.counters["shown"] = double(shown);
}
// The product gives eight unfiltered runs, four sorts in two directions; the three after it add
// filters. The minimum of 3 matches the rating given in the Library constructor.
BENCHMARK(BM_VisibleOrderRecompute)
    ->ArgNames({"sort", "direction", "filter", "minRating"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}, {0}, {0}})
    ->Args({0, 1, 1, 0})
    ->Args({0, 1, 4, 3})
    ->Args({2, 0, 3, 0})
    ->Unit(benchmark::kMillisecond);

// The keys of a new photo list: collation keys, dates and day starts.
void BM_PhotoOrderKeys(benchmark::State &state) {
  Library &lib = library();
  for (auto _ : state) {
    const library::PhotoOrderKeys keys(lib.photos);
    benchmark::DoNotOptimize(keys.size());
  }
}
BENCHMARK(BM_PhotoOrderKeys)->Unit(benchmark::kMillisecond);

void BM_SelectAllGrid(benchmark::State &state) {
  Library &lib = library();
  lib.store->navigationPhotos();
  for (auto _ : state) {
    lib.store->selectAllGrid();
    // Clearing is kept off the clock, yet must happen so that the next select-all starts from an
    // empty selection.
    state.PauseTiming();
    lib.store->deselectAllGrid();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SelectAllGrid)->Unit(benchmark::kMillisecond);

void BM_WholeListRange(benchmark::State &state) {
  Library &lib = library();
  const QList<LibraryPhoto> order = lib.store->navigationPhotos();
  for (auto _ : state) {
    state.PauseTiming();
    // Leaves only the first photo selected, the starting point from which the timed range reaches
    // the last.
    lib.store->handleGridSelect(order.first().id, library::GridSelectionMode::replace);
    state.ResumeTiming();
    lib.store->handleGridSelect(order.last().id, library::GridSelectionMode::range);
  }
  state.counters["selected"] = double(lib.store->gridSelections().size());
}
BENCHMARK(BM_WholeListRange)->Unit(benchmark::kMillisecond);

void BM_AdditiveClick(benchmark::State &state) {
  Library &lib = library();
  lib.store->selectAllGrid();
  const QString id = lib.store->navigationPhotos()[kPhotos / 2].id;
  // Nothing is reset between clicks: each meets the selection left by the one before, starting
  // from all photos.
  for (auto _ : state) lib.store->handleGridSelect(id, library::GridSelectionMode::additive);
}
BENCHMARK(BM_AdditiveClick)->Unit(benchmark::kMillisecond);

// Under "All", minimum 0 and the date sort, a rating is not read: nothing is
// recomputed.
void BM_RatingChangeUnderDateSort(benchmark::State &state) {
  Library &lib = library();
  lib.store->setGridFilter(GridFilter::all);
  lib.store->setGridMinimumRating(0);
  lib.store->setGridSort(GridSort::captureTime);
  lib.store->navigationPhotos();
  // Read after the settings are applied and the order is fetched, so that their own recompute is
  // not counted.
  const quint64 before = lib.store->visibleOrderComputations();
  int rating = 0;
  for (auto _ : state) {
    // Ratings cycle 1, 2, 3, 4, 5, 0, so consecutive iterations always store a different value.
    // Asking for the order afterwards brings out any recompute the change caused.
    lib.store->cullStore().set(library::PhotoCullState(++rating % 6, library::CullFlag::none), lib.photos[42].id);
    benchmark::DoNotOptimize(lib.store->navigationPhotos().size());
  }
  state.counters["recomputes"] = double(lib.store->visibleOrderComputations() - before);
}
BENCHMARK(BM_RatingChangeUnderDateSort)->Unit(benchmark::kMicrosecond);

// openFile up to the engine call, with no sidecar pending; the answers of
// the mock engine are taken between iterations.
void BM_OpenFile(benchmark::State &state) {
  Library &lib = library();
  int i = 0;
  for (auto _ : state) {
    // 7 shares no factor with 10,000, so every photo is opened before one repeats: 0, 7, and so on
    // to 9996, then 3.
    lib.store->openFile(lib.photos[(i++ * 7) % kPhotos].url);
    state.PauseTiming();
    QCoreApplication::processEvents();
    lib.store->recipeStore().flush();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond);

}  // namespace
