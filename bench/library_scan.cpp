// The library's folder scan over a generated tree of 100 folders and 10,000
// photos: the sidebar tree, the first scan with its EXIF reads, and the
// rescan after every change report, which finds the capture dates cached.

#include <benchmark/benchmark.h>

#include "library/folder_item.h"
#include "photos/library_photo.h"
#include "library_fixtures.h"

#include <QTemporaryDir>
#include <QThreadPool>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using vornel::library::FolderItem;
using vornel::library::LibraryPhoto;

// Each first scan needs a tree whose dates were never read, so the trees are
// made up front, one per timed iteration.
constexpr int firstScanIterations = 3;

struct Trees {
  Trees() {
    for (int i = 0; i < firstScanIterations + 1; ++i) {
      auto &dir = folders.emplace_back(std::make_unique<QTemporaryDir>());
      if (!vornel::test::makeLibraryTree(dir->path())) std::abort();
    }
  }
  QList<FolderItem> tree(int index) const { return {*FolderItem::build(QUrl::fromLocalFile(folders[index]->path()))}; }
  std::vector<std::unique_ptr<QTemporaryDir>> folders;
};

const Trees &trees() {
  static const Trees instance;
  return instance;
}

void usePoolOfTwo() { QThreadPool::globalInstance()->setMaxThreadCount(2); }

void BM_FolderTreeBuild(benchmark::State &state) {
  const QUrl root = QUrl::fromLocalFile(trees().folders.front()->path());
  for (auto _ : state) benchmark::DoNotOptimize(FolderItem::build(root));
}
BENCHMARK(BM_FolderTreeBuild)->Unit(benchmark::kMillisecond);

void BM_FirstScan(benchmark::State &state) {
  usePoolOfTwo();
  int index = 0;
  qsizetype photos = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QList<FolderItem> tree = trees().tree(index++);
    state.ResumeTiming();
    photos += LibraryPhoto::photos(tree).size();
  }
  state.counters["photos/s"] = benchmark::Counter(static_cast<double>(photos), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FirstScan)->Iterations(firstScanIterations)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rescan(benchmark::State &state) {
  usePoolOfTwo();
  const QList<FolderItem> tree = trees().tree(firstScanIterations);
  LibraryPhoto::photos(tree);
  qsizetype photos = 0;
  for (auto _ : state) photos += LibraryPhoto::photos(tree).size();
  state.counters["photos/s"] = benchmark::Counter(static_cast<double>(photos), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Rescan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
