// The presets drawer with 500 user presets in 20 folders and 40 built-in
// presets: the sections recomputed after a search keystroke, and the drawer's
// widgets built offscreen over the real edit session on the mock engine.

#include "bridge/mock_engine.h"
#include "fake_library.h"
#include "presets/drawer_sections.h"
#include "presets/preset_store.h"
#include "presets/views/presets_drawer_view.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "basics/app_defaults.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace vornel;

// Times the presets drawer at two levels: the section list alone, computed from plain generated
// lists, and the real widget. The two widget benchmarks go through Drawer, whose constructor opens
// a photo and fills the store with the same generated presets, and whose make() builds views on
// that session, store and settings. They create the application before the fixture, and a view
// must be destroyed before its fixture.
constexpr int kUserPresets = 500;
constexpr int kFolders = 20;
constexpr int kBuiltIns = 40;

void ensureApplication() {
  if (QApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps references to argc and argv, so these must live as long as it does; plain
  // locals would dangle once the function returns.
  static int argc = 1;
  static char name[] = "presets_drawer";
  static char *argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// Names count down while ids count up: index 0 is Look 500 Mono in Folder 0, index 499 is Look 1
// Mono in Folder 19. Each folder gets 25 presets, and the 20 favourites, at indexes 0, 25, 50 and
// so on, fall in folders 0, 5, 10 and 15 alone, five in each.
QList<presets::PresetAsset> userPresets() {
  QList<presets::PresetAsset> assets;
  for (int i = 0; i < kUserPresets; ++i) {
    assets.append(presets::PresetAsset{.id = QString::number(i),
                                       .name = QStringLiteral("Look %1 Mono").arg(kUserPresets - i),
                                       .folder = QStringLiteral("Folder %1").arg(i % kFolders),
                                       .isFavourite = i % 25 == 0});
  }
  return assets;
}

QList<bridge::PresetInfo> builtIns() {
  const QStringList stems{QStringLiteral("Film"), QStringLiteral("Digicam"), QStringLiteral("Mono")};
  QList<bridge::PresetInfo> presets;
  for (int i = 0; i < kBuiltIns; ++i)
    presets.append(bridge::PresetInfo{.name = QStringLiteral("%1 %2").arg(stems[i % stems.size()]).arg(i)});
  return presets;
}

// The search text grows by one letter per iteration, as a user types.
void BM_SectionsAfterKeystroke(benchmark::State &state) {
  const QList<presets::PresetAsset> assets = userPresets();
  const QList<bridge::PresetInfo> presets = builtIns();
  // Ignoring case, m occurs in every generated name, but mo and mon in all 500 user names and just
  // 13 built-in ones.
  const QStringList typed{QString(), QStringLiteral("m"), QStringLiteral("mo"), QStringLiteral("mon")};
  qsizetype i = 0;
  for (auto _ : state) {
    const QList<presets::DrawerSection> sections = presets::drawerSections(assets, presets, typed[i++ % typed.size()]);
    benchmark::DoNotOptimize(sections.size());
  }
}
BENCHMARK(BM_SectionsAfterKeystroke)->Unit(benchmark::kMillisecond);

// A shown drawer in the grid layout over an open photo.
struct Drawer {
  // Order matters: settings and store take their paths from dir, and members are destroyed in
  // reverse, so the folder goes last.
  QTemporaryDir dir;
  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  session::test::FakeLibrary library{bridge::Recipe{{QStringLiteral("exposure"), 0.0}}};
  session::EditSession session{engine, bridge::Recipe{{QStringLiteral("exposure"), 0.0}}};
  shell::AppDefaults settings{dir.filePath(QStringLiteral("settings.json"))};
  presets::PresetStore store{dir.filePath(QStringLiteral("presets"))};
  QList<bridge::PresetInfo> presets = builtIns();

  Drawer() {
    session.bind(&library);
    const QString path = library.folder.filePath(QStringLiteral("photo.jpg"));
    session.beginOpen(path);
    session.loadPhoto(engine->open(path).result().value(), path, {});
    for (const presets::PresetAsset &asset : userPresets()) {
      const presets::PresetAsset saved =
          store.save(asset.name, {}, bridge::CurvesM::identity, presets::PresetProvenance::User, std::nullopt);
      store.move(saved.id, asset.folder);
      if (asset.isFavourite) store.setFavourite(saved.id, true);
    }
    store.flush();
  }

  // The preset getter captures this, so the fixture must stay in place while the view lives. Image
  // requests get a finished future with a null image, so no rendering enters the timings.
  std::unique_ptr<presets::PresetsDrawerView> make() {
    presets::PresetsDrawerView::Sources sources{
        [this] { return presets; },
        [](const QString &, kit::ToastKind) {},
        [] {},
        [](const QString &, int) { return QtFuture::makeReadyFuture(QImage()); },
    };
    auto drawer = std::make_unique<presets::PresetsDrawerView>(session, store, settings, std::move(sources),
                                                               presets::PresetDrawerDialogs{});
    drawer->resize(300, 900);
    return drawer;
  }
};

void BM_DrawerWidgets(benchmark::State &state) {
  ensureApplication();
  Drawer fixture;
  for (auto _ : state) {
    std::unique_ptr<presets::PresetsDrawerView> drawer = fixture.make();
    drawer->show();
    QCoreApplication::processEvents();
    // Teardown is kept out of the time: an iteration counts building, showing and one pass of
    // events.
    state.PauseTiming();
    drawer.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DrawerWidgets)->Unit(benchmark::kMillisecond);

// One keystroke in the search field of a shown drawer, until its list is
// rebuilt and laid out.
void BM_DrawerKeystroke(benchmark::State &state) {
  ensureApplication();
  Drawer fixture;
  std::unique_ptr<presets::PresetsDrawerView> drawer = fixture.make();
  drawer->show();
  QCoreApplication::processEvents();
  // Each text differs from the one before, also at the wrap from empty back to m: QLineEdit
  // signals a change only when the text really changes, so a repeat would not trigger a search.
  const QStringList typed{QStringLiteral("m"), QStringLiteral("mo"), QStringLiteral("mon"), QString()};
  qsizetype i = 0;
  for (auto _ : state) {
    drawer->searchField()->setText(typed[i++ % typed.size()]);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_DrawerKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace
