// The library grid widget over 10,000 photos in 60 days, on the offscreen
// platform: apply after a rating change (refresh in place), apply after a
// sort change (reload), painting a 2560 × 1440 viewport of loaded 160-point
// cells, and scrolling one screen with the thumbnails cached.

#include "library/views/library_grid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <memory>

namespace {

using namespace vornel::library;

constexpr int kPhotos = 10000;
constexpr int kDays = 60;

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

  Grid() {
    provider = std::make_unique<ThumbnailProvider>(ThumbnailProvider::defaultLimits(), [](const QString &, int size) {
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
    const QDeadlineTimer deadline(2000);
    while (!deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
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

void BM_ScrollOneScreenCached(benchmark::State &state) {
  Grid &g = grid();
  QScrollBar *bar = g.grid->verticalScrollBar();
  // Warm the provider's cache for the screens the loop visits: three screens
  // of 144 cells stay within its 512 entries, four would not.
  constexpr int kScreens = 3;
  for (int screen = 0; screen < kScreens; ++screen) {
    bar->setValue(screen * 1440);
    g.settle();
  }
  QImage target(g.grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  int screen = 0;
  for (auto _ : state) {
    bar->setValue((++screen % kScreens) * 1440);
    QApplication::processEvents();
    QPainter painter(&target);
    g.grid->viewport()->render(&painter);
  }
}
BENCHMARK(BM_ScrollOneScreenCached)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  gridInstance().reset();
  benchmark::Shutdown();
  return 0;
}
