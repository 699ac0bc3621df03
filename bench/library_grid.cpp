// The library grid widget over 10,000 photos in 60 days, on the offscreen
// platform: apply after a rating change (refresh in place), apply after a
// sort change (reload), painting a 2560 × 1440 viewport of loaded 160-point
// cells, and scrolling one screen with the thumbnails cached. Then the whole
// Library pane over a store of 10,000 photos: a rating key press on 500
// selected photos, GUI-thread time only (the culling, the queued XMP writes
// with their answers, and the pane's refresh; the writes themselves run on
// the writer's thread and are not timed), and a rating set on one visible
// photo until the grid is painted again. And the Develop filmstrip over the
// same store: building it with its first frame, a frame scrolled one screen
// on (the thumbnails of the frame before arriving meanwhile), and the strip's
// share of opening a photo, which centres it.

#include "account/auth_client.h"
#include "bridge/mock_engine.h"
#include "library/store/library_store.h"
#include "library/store/library_store_seams.h"
#include "library/views/filmstrip_view.h"
#include "library/views/library_grid.h"
#include "library/views/library_grid_view.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

using namespace vornel::library;

constexpr int kPhotos = 10000;
constexpr int kDays = 60;

// Delivers events for `ms`, sleeping while there are none: processEvents
// with a time limit spins, and the spinning outweighed the timed frames in a
// profile of the process and took a processor from the machine.
void runEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

QList<DayGroup> makeDays(bool reversed) {
  QList<DayGroup> groups;
  const int perDay = kPhotos / kDays + 1;
  int made = 0;
  for (int d = 0; d < kDays && made < kPhotos; ++d) {
    DayGroup group{QDateTime(QDate(2024, 1, 1).addDays(kDays - d), QTime(0, 0)), {}};
    for (int i = 0; i < perDay && made < kPhotos; ++i, ++made) {
      LibraryPhoto p;
      p.filename = QStringLiteral("IMG_%1.JPG").arg(made, 5, 10, QLatin1Char('0'));
      p.id = QStringLiteral("/library/") + p.filename;
      p.url = QUrl::fromLocalFile(p.id);
      p.ext = QStringLiteral("jpg");
      group.photos.append(p);
    }
    if (reversed) std::reverse(group.photos.begin(), group.photos.end());
    groups.append(group);
  }
  return groups;
}

struct Grid {
  std::unique_ptr<ThumbnailProvider> provider;
  std::unique_ptr<LibraryGrid> grid;
  GridInputs inputs;
  // Thumbnails made by the provider's decoder, on its threads.
  std::atomic<int> decodes = 0;

  Grid() {
    provider =
        std::make_unique<ThumbnailProvider>(ThumbnailProvider::defaultLimits(), [this](const QString &, int size) {
          ++decodes;
          QImage image(size, size * 2 / 3, QImage::Format_RGB32);
          image.fill(Qt::darkCyan);
          return image;
        });
    grid = std::make_unique<LibraryGrid>(*provider);
    grid->resize(2560, 1440);
    grid->show();
    inputs.dayGroups = makeDays(false);
    grid->apply(inputs, true);
    settle();
  }

  // Lets every visible thumbnail arrive and fade in.
  void settle() {
    provider->waitForDone();
    runEventsFor(2000);
  }
};

// Made by the first benchmark, destroyed by main() while the application and
// its animation timers still stand: cells own running fade animations.
std::unique_ptr<Grid> &gridInstance() {
  static std::unique_ptr<Grid> instance;
  return instance;
}

Grid &grid() {
  if (!gridInstance()) gridInstance() = std::make_unique<Grid>();
  return *gridInstance();
}

void BM_ApplyAfterRatingChange(benchmark::State &state) {
  Grid &g = grid();
  int rating = 0;
  const QString id = g.inputs.dayGroups[0].photos[3].id;
  for (auto _ : state) {
    g.inputs.cullStates.insert(id, PhotoCullState(++rating % 6, CullFlag::none));
    g.grid->apply(g.inputs, false);
  }
}
BENCHMARK(BM_ApplyAfterRatingChange)->Unit(benchmark::kMillisecond);

void BM_ApplyAfterSortChange(benchmark::State &state) {
  Grid &g = grid();
  const QList<DayGroup> orders[2] = {makeDays(true), makeDays(false)};
  int i = 0;
  for (auto _ : state) {
    g.inputs.dayGroups = orders[i++ % 2];
    g.grid->apply(g.inputs, false);
  }
}
BENCHMARK(BM_ApplyAfterSortChange)->Unit(benchmark::kMillisecond);

void BM_PaintViewport(benchmark::State &state) {
  Grid &g = grid();
  g.settle();
  QImage target(g.grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&target);
    g.grid->viewport()->render(&painter);
  }
}
BENCHMARK(BM_PaintViewport)->Unit(benchmark::kMillisecond);

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(QWidget *widget) : widget_(widget) { widget->installEventFilter(this); }
  ~PaintCounter() override { widget_->removeEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }

 private:
  QWidget *widget_;
};

// A frame is what the window shows after one screen's scroll: the scroll,
// the cached thumbnails' hand-over to the new cells, and the one paint that
// the event loop delivers (the counter "paints" checks that there is one).
void BM_ScrollOneScreenCached(benchmark::State &state) {
  Grid &g = grid();
  QScrollBar *bar = g.grid->verticalScrollBar();
  // The loop moves between two screens; with the screen the prefetch loads
  // below the second, three screens of 144 cells stay within the
  // provider's 512 entries, so every thumbnail is a cache hit.
  constexpr int kScreens = 2;
  for (int screen = 0; screen <= kScreens; ++screen) {
    bar->setValue(screen * 1440);
    g.settle();
  }
  bar->setValue(0);
  g.settle();
  const PaintCounter counter(g.grid->viewport());
  const int decodesBefore = g.decodes;
  int screen = 0;
  for (auto _ : state) {
    bar->setValue((++screen % kScreens) * 1440);
    QApplication::processEvents();
  }
  state.counters["paints"] = benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
  state.counters["decodes"] = g.decodes - decodesBefore;
}
BENCHMARK(BM_ScrollOneScreenCached)->Unit(benchmark::kMillisecond);

class NoKeyring final : public vornel::account::KeychainBackend {
 public:
  bool write(const QString &, const QString &, const QByteArray &) override { return false; }
  std::optional<QByteArray> read(const QString &, const QString &) override { return std::nullopt; }
  void remove(const QString &, const QString &) override {}
};

struct CullingPane {
  QTemporaryDir dir;
  std::unique_ptr<vornel::shell::AppDefaults> defaults;
  NoKeyring keyring;
  std::unique_ptr<vornel::account::AuthClient> auth;
  std::unique_ptr<ThumbnailProvider> thumbnails;
  std::unique_ptr<LibraryStore> store;
  std::unique_ptr<LibraryGridView> pane;

  ~CullingPane() {
    pane.reset();
    store.reset();
    thumbnails->waitForDone();
  }

  CullingPane() {
    defaults = std::make_unique<vornel::shell::AppDefaults>(dir.filePath("settings.json"));
    auth = std::make_unique<vornel::account::AuthClient>(keyring, *defaults, std::nullopt,
                                                         vornel::account::AuthClient::Options{});
    thumbnails = std::make_unique<ThumbnailProvider>(ThumbnailProvider::defaultLimits(), [](const QString &, int) {
      QImage image(96, 64, QImage::Format_RGB32);
      image.fill(Qt::darkCyan);
      return image;
    });
    QList<LibraryPhoto> photos;
    for (const DayGroup &group : makeDays(false)) photos += group.photos;
    LibraryStore::Seams seams;
    seams.thumbnails = thumbnails.get();
    seams.recipeDirectory = dir.filePath("recipes");
    seams.presetDirectory = dir.filePath("presets");
    seams.folderSetup.work.photosInTrees = [photos](const QList<FolderItem> &) { return photos; };
    // The disk is not what is measured.
    seams.cullWrite = [](const CullChange &, const LibraryPhoto &) { return vornel::bridge::MarkWrite(); };
    store = std::make_unique<LibraryStore>(std::make_shared<vornel::bridge::MockEngine>(), *auth, *defaults,
                                           std::move(seams));
    QDir(dir.path()).mkpath("library");
    store->folders().addRoot(QUrl::fromLocalFile(dir.filePath("library")));
    store->folders().showAllPhotos();
    const QDeadlineTimer deadline(60000);
    while (store->folders().photos().size() != kPhotos && !deadline.hasExpired())
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    if (store->folders().photos().size() != kPhotos) std::abort();
    libraryPane();
    // 500 photos spread over the library, the first of them focused.
    for (int i = 0; i < 500; ++i)
      store->handleGridSelect(photos[i * 20].id, i == 0 ? GridSelectionMode::replace : GridSelectionMode::additive);
    settle();
  }

  // The shown pane, made again after Develop as the root view makes it.
  LibraryGridView &libraryPane() {
    if (!pane) {
      pane = std::make_unique<LibraryGridView>(*store);
      pane->resize(2560, 1440);
    }
    pane->show();
    return *pane;
  }

  // The root view lets the Library pane go while Develop shows.
  void enterDevelop() { pane.reset(); }

  void settle() {
    thumbnails->waitForDone();
    store->cullWriter().waitForDone();
    runEventsFor(1000);
  }
};

std::unique_ptr<CullingPane> &cullingPaneInstance() {
  static std::unique_ptr<CullingPane> instance;
  return instance;
}

CullingPane &cullingPane();

void BM_RatingKeyOn500Of10000(benchmark::State &state) {
  CullingPane &pane = cullingPane();
  const quint64 ordersBefore = pane.store->visibleOrderComputations();
  int rating = 0;
  int reloads = 0;
  const QMetaObject::Connection counting =
      QObject::connect(&pane.libraryPane().grid(), &LibraryGrid::reloaded, [&] { ++reloads; });
  for (auto _ : state) {
    pane.store->setCullForContext(++rating % 6, std::nullopt);
    // The pane's refresh is one queued call.
    QApplication::processEvents();
    state.PauseTiming();
    pane.store->cullWriter().waitForDone();
    state.ResumeTiming();
    // The writer's answers.
    QApplication::processEvents();
  }
  state.counters["reloads"] = reloads;
  state.counters["orders"] = double(pane.store->visibleOrderComputations() - ordersBefore);
  QObject::disconnect(counting);
}
BENCHMARK(BM_RatingKeyOn500Of10000)->Unit(benchmark::kMillisecond);

// A rating set on one photo in the first row of the shown pane, until the
// grid's viewport is painted again: the store's change, the pane's queued
// refresh (an in-place refresh, no reload) and the paint. The cull writer's
// file work runs on its thread, untimed.
void BM_SetCullToRepaint(benchmark::State &state) {
  CullingPane &pane = cullingPane();
  LibraryGrid &grid = pane.libraryPane().grid();
  pane.settle();
  const QString id = pane.store->navigationPhotos().first().id;
  QImage target(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  int rating = 0;
  for (auto _ : state) {
    pane.store->setCull(id, ++rating % 6, std::nullopt);
    QApplication::processEvents();
    QPainter painter(&target);
    grid.viewport()->render(&painter);
    painter.end();
    state.PauseTiming();
    pane.store->cullWriter().waitForDone();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SetCullToRepaint)->Unit(benchmark::kMillisecond);

CullingPane &cullingPane() {
  if (!cullingPaneInstance()) cullingPaneInstance() = std::make_unique<CullingPane>();
  return *cullingPaneInstance();
}

// The strip at the width of a large display, in Develop.
std::unique_ptr<FilmstripView> makeStrip(CullingPane &pane) {
  pane.enterDevelop();
  auto strip = std::make_unique<FilmstripView>(*pane.store, *pane.thumbnails);
  strip->resize(2560, strip->sizeHint().height());
  strip->show();
  return strip;
}

void renderStrip(FilmstripView &strip, QImage &target) {
  QPainter painter(&target);
  strip.render(&painter);
}

void BM_FilmstripBuild(benchmark::State &state) {
  CullingPane &pane = cullingPane();
  QImage target(2560, 200, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    std::unique_ptr<FilmstripView> strip = makeStrip(pane);
    renderStrip(*strip, target);
    state.PauseTiming();
    strip.reset();
    pane.settle();
    state.ResumeTiming();
  }
  state.counters["photos"] = double(pane.store->navigationPhotos().size());
}
// Each build follows a second of the pane settling, as entering Develop
// follows time in Library; a fixed count keeps five repetitions to minutes.
BENCHMARK(BM_FilmstripBuild)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_FilmstripPaint(benchmark::State &state) {
  CullingPane &pane = cullingPane();
  std::unique_ptr<FilmstripView> strip = makeStrip(pane);
  pane.settle();
  QImage target(2560, 200, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) renderStrip(*strip, target);
  strip.reset();
  pane.settle();
}
BENCHMARK(BM_FilmstripPaint)->Unit(benchmark::kMillisecond);

void BM_FilmstripScrollOneScreen(benchmark::State &state) {
  CullingPane &pane = cullingPane();
  std::unique_ptr<FilmstripView> strip = makeStrip(pane);
  pane.settle();
  QImage target(2560, 200, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    const double before = strip->scrollOffset();
    strip->setScrollOffset(before + strip->width());
    if (strip->scrollOffset() == before) strip->setScrollOffset(0);  // the end: from the start again
    QApplication::processEvents();
    renderStrip(*strip, target);
  }
  strip.reset();
  pane.settle();
}
BENCHMARK(BM_FilmstripScrollOneScreen)->Unit(benchmark::kMillisecond);

// Opening photos far apart in the strip, with the strip (argument 1) and
// without it (argument 0): the difference is the strip's share, the start of
// its centring scroll.
void BM_OpenPhotoCentresStrip(benchmark::State &state) {
  CullingPane &pane = cullingPane();
  pane.enterDevelop();
  std::unique_ptr<FilmstripView> strip = state.range(0) == 1 ? makeStrip(pane) : nullptr;
  pane.settle();
  const QList<LibraryPhoto> photos = pane.store->navigationPhotos();
  vornel::bridge::MockEngine engine;
  const vornel::bridge::PhotoMeta meta = engine.open(photos.first().id).result().value();
  int next = 0;
  for (auto _ : state) {
    next = (next + 997) % int(photos.size());
    pane.store->session().loadPhoto(meta, photos[next].id, {});
    QApplication::processEvents();
  }
  strip.reset();
  pane.settle();
}
BENCHMARK(BM_OpenPhotoCentresStrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  gridInstance().reset();
  cullingPaneInstance().reset();
  benchmark::Shutdown();
  return 0;
}
