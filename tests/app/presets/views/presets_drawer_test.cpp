// The presets drawer through its real widgets, offscreen, over the real edit
// session on a scripted engine.

#include "fake_library.h"
#include "kit/timing.h"
#include "kit/views/collapsible_section.h"
#include "kit/views/segmented_well.h"
#include "kit/views/strength_row.h"
#include "kit/views/theme.h"
#include "presets/preset_store.h"
#include "presets/views/preset_row.h"
#include "presets/views/preset_thumbnail.h"
#include "presets/views/presets_drawer_view.h"
#include "qt_event_loop.h"
#include "scripted_engine.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace vornel::presets {
namespace {

using session::test::FakeLibrary;
using session::test::ScriptedEngine;
using vornel::test::runEventLoopUntil;

// One application serves every test in the process, and an existing one is kept. QApplication
// takes argc by reference and keeps argv, so both are static and outlast this call.
void ensureApplication() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "presets-views-tests";
  static char *argv[] = {name, nullptr};
  // Held by a static pointer and not deleted, so no Qt teardown runs among the static destructors
  // at exit.
  static QApplication *application = new QApplication(argc, argv);
  (void)application;
}

// The 8 × 4 size is the one the preview answers state beside these bytes, so the two must change
// together.
QByteArray png() {
  QImage image(8, 4, QImage::Format_RGB32);
  image.fill(Qt::green);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A file's thumbnail, which says whose it is.
QImage pictureOf(const QString &path) {
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::gray);
  // The text entry stays with the image when it is copied. The pixels are the same gray for every
  // file, so this is what tells one thumbnail from another.
  image.setText(QStringLiteral("path"), path);
  return image;
}

// Sends the event straight to the widget, so no real pointer is needed offscreen. The same spot is
// given in widget, window and screen coordinates. sendEvent delivers before it returns, so a test
// can check the effect on its next line.
void enter(QWidget *widget) {
  QEnterEvent event(QPointF(5, 5), widget->mapTo(widget->window(), QPointF(5, 5)), widget->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(widget, &event);
}

// Ends a hover begun with enter(). Sent to the scroll area's viewport instead of an entry, it
// stands for the pointer leaving the whole list.
void leave(QWidget *widget) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(widget, &event);
}

// Each test sets up photos, presets and answers, builds the drawer with makeDrawer() at the moment
// it needs, then drives the widgets and reads the session, the store or the recorded calls.
// Members are destroyed in reverse order of declaration, so what others are built on is declared
// first.
class PresetsDrawerTest : public ::testing::Test {
 protected:
  PresetsDrawerTest() {
    ensureApplication();
    settings = std::make_unique<shell::AppDefaults>(dir.filePath("settings.json"));
    // The process-wide store is replaced by a file in this test's own directory, so a fold stored
    // by one test is not found by the next. It is separate from `settings`, which is handed to the
    // drawer and holds the browse layout.
    shell::AppDefaults::setStore(std::make_unique<shell::AppDefaults>(dir.filePath("store.json")));
    session.bind(&library);
  }
  // The drawer goes first, while the session, store and settings it was built over and the fields
  // its callbacks read still exist.
  ~PresetsDrawerTest() override { drawer.reset(); }

  // Opens a photo without any image file being written: the path only has to be the same in both
  // calls. The id is what preview requests later carry as photoId. A second call with another id
  // steps to the next photo.
  void install(const QString &id) {
    const QString file = dir.filePath(id + ".jpg");
    session.beginOpen(file);
    session.loadPhoto(bridge::PhotoMeta{.id = id, .name = id + ".jpg", .width = 600, .height = 400}, file, "2024");
  }

  // The callbacks capture the fixture and read its fields when called, so a test may change
  // `answer` or the file choices after the drawer exists. Both structs are filled by position, so
  // the order of the lambdas must follow their fields.
  void makeDrawer() {
    PresetsDrawerView::Sources sources{
        [this] { return builtIns; },
        [this](const QString &text, kit::ToastKind kind) {
          statuses.append({text, kind});
        },
        [this] { ++saves; },
        [](const QString &path, int) { return QtFuture::makeReadyFuture(pictureOf(path)); },
    };
    // An empty optional from any of these plays the user cancelling.
    PresetDrawerDialogs dialogs{
        [this](QWidget *) { return importChoice; },
        [this](QWidget *) { return exportChoice; },
        [this](QWidget *, const QString &, const QString &, const QString &text) {
          // Keeps the text the prompt starts with, which lets a test check that renaming offers
          // the present name and moving the present folder.
          asked.append(text);
          return answer;
        },
    };
    drawer = std::make_unique<PresetsDrawerView>(session, store, *settings, sources, dialogs);
    drawer->resize(300, 900);
    drawer->show();
  }

  // Finds the first entry with this name, or null. The pointer holds only until the list is
  // rebuilt, so look the entry up again after a change to the presets or the layout.
  PresetEntry *entry(const QString &name) const {
    for (PresetEntry *e : drawer->entries())
      if (e->name() == name) return e;
    return nullptr;
  }
  QStringList names() const {
    QStringList out;
    for (PresetEntry *e : drawer->entries()) out.append(e->name());
    return out;
  }

  const kit::AcceleratedTiming fast{100};
  // Built from `fast`, so it must follow it. Standing ahead of the session, store and drawer, it
  // is in force while they are built and until they are gone.
  const kit::ScopedTimingSource timing{fast};
  QTemporaryDir dir;
  std::unique_ptr<shell::AppDefaults> settings;
  // Shared with the session, so a test can inspect each preset render asked for and answer or fail
  // it when it chooses.
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  FakeLibrary library{bridge::Recipe{{"exposure", 0.0}}};
  // Starts from exposure 0.0, the value the recipe must return to when a preview ends.
  session::EditSession session{engine, bridge::Recipe{{"exposure", 0.0}}};
  PresetStore store{dir.filePath("presets")};
  // The three exposures differ from each other and from the default 0.0, so the exposure in the
  // session's document tells which preset is in effect.
  QList<bridge::PresetInfo> builtIns{{.name = "Golden Hour", .global = {{"exposure", 0.5}}},
                                     {.name = "Digicam", .global = {{"exposure", -0.5}}},
                                     {.name = "Mono Fade", .global = {{"exposure", 0.1}}}};
  QList<QPair<QString, kit::ToastKind>> statuses;
  int saves = 0;
  std::optional<QString> importChoice;
  std::optional<QString> exportChoice;
  std::optional<QString> answer;
  QStringList asked;
  std::unique_ptr<PresetsDrawerView> drawer;
};

// Follows the hover through to the document: entering a tile sets the peeked preset and its
// exposure 0.5 shows in the recipe, and leaving brings back 0.0. A click goes further and changes
// the selected preset and the history.
TEST_F(PresetsDrawerTest, HoverPreviewsClickAppliesAndLeavingTheListEndsThePreview) {
  install("p1");
  makeDrawer();
  ASSERT_EQ(names(), (QStringList{"Original", "Golden Hour", "Digicam", "Mono Fade"}));
  auto *tile = qobject_cast<PresetThumbnail *>(entry("Golden Hour"));
  ASSERT_NE(tile, nullptr) << "the grid is the default layout";

  // Counts both directions: the enter should make it 1 and the leave 2. A higher count would mean
  // repeated notifications for one hover.
  int changes = 0;
  QObject::connect(&session, &session::EditSession::peekedPresetChanged, [&] { ++changes; });
  enter(tile);
  ASSERT_TRUE(session.peekedPreset());
  EXPECT_EQ(session.peekedPreset()->name, "Golden Hour");
  EXPECT_EQ(session.doc().recipe.value("exposure"), 0.5);
  leave(tile);
  EXPECT_FALSE(session.peekedPreset());
  EXPECT_EQ(changes, 2) << "one peek and one end, nothing more";
  EXPECT_EQ(session.doc().recipe.value("exposure"), 0.0);

  enter(entry("Digicam"));
  // Digicam itself gets no leave event here, so the viewport's alone has to end the preview.
  leave(drawer->scrollArea()->viewport());
  EXPECT_FALSE(session.peekedPreset());

  // The click lands near the corner, outside the picture, to show that the margin belongs to the
  // tile's clickable area.
  QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(2, 2));  // the 4-pixel margin
  EXPECT_EQ(session.doc().selectedPreset, "Golden Hour");
  EXPECT_EQ(session.history().last().label(), "Preset: Golden Hour");
  EXPECT_TRUE(tile->isActive());
  EXPECT_FALSE(entry("Digicam")->isActive());

  QTest::mouseClick(entry("Original"), Qt::LeftButton);
  // The document calls the absence of a preset "None", while the list shows that choice as
  // "Original".
  EXPECT_EQ(session.doc().selectedPreset, "None");
  EXPECT_TRUE(entry("Original")->isActive());
  EXPECT_FALSE(tile->isActive());
}

TEST_F(PresetsDrawerTest, TilesSpeakTheirNameAndTheActiveOneWearsTheAccentBorder) {
  install("p1");
  makeDrawer();
  auto *tile = qobject_cast<PresetThumbnail *>(entry("Digicam"));
  ASSERT_NE(tile, nullptr);
  QAccessibleInterface *access = QAccessible::queryAccessibleInterface(tile);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->text(QAccessible::Name), "Digicam");
  EXPECT_EQ(access->text(QAccessible::Description), "Applies this preset");
  EXPECT_EQ(access->text(QAccessible::Value), "");
  // The tile is one item to a screen reader: its inner parts are not announced separately.
  EXPECT_EQ(access->childCount(), 0);
  QTest::mouseClick(tile, Qt::LeftButton);
  // Read through the interface obtained before the click, so the value must follow the tile's
  // state and not be fixed when the interface is made.
  EXPECT_EQ(access->text(QAccessible::Value), "Applied");

  const QImage picture = tile->grab().toImage();
  // Column 1 should lie in the accent border and column 3 beyond it. Half height keeps both
  // samples away from the corners.
  const QColor edge = picture.pixelColor(1, picture.height() / 2);
  const QColor inside = picture.pixelColor(3, picture.height() / 2);
  EXPECT_EQ(edge.rgb(), kit::Theme::accent().rgb());
  EXPECT_NE(inside.rgb(), kit::Theme::accent().rgb()) << "two pixels of border, no more";
}

TEST_F(PresetsDrawerTest, TheStoredLayoutChoosesTilesOrRows) {
  install("p1");
  // An unknown value such as "foo" falls back to rows, but checks neither segment, since neither
  // stored choice matches it.
  const struct {
    QString stored;
    bool tiles;
    int checkedSegments;
    QString helpTag;
  } cases[] = {
      {"grid", true, 1, "Thumbnail grid"}, {"list", false, 1, "Compact list"}, {"foo", false, 0, "Compact list"}};
  makeDrawer();
  for (const auto &c : cases) {
    // The drawer is already showing and no event loop runs before the checks, so the new layout
    // must be in place when setValue returns. Entries are looked up afresh because the old ones
    // may be gone.
    settings->setValue(shell::AppStorageKeys::presetBrowseLayout, c.stored);
    EXPECT_EQ(qobject_cast<PresetThumbnail *>(entry("Golden Hour")) != nullptr, c.tiles) << c.stored.toStdString();
    EXPECT_EQ(qobject_cast<PresetThumbnail *>(entry("Original")) != nullptr, c.tiles) << c.stored.toStdString();
    int checked = 0;
    // Each checked segment adds 1, so the sum also catches two segments checked at once.
    for (const QAbstractButton *segment : drawer->layoutSwitch()->segments()) checked += segment->isChecked();
    EXPECT_EQ(checked, c.checkedSegments) << c.stored.toStdString();
    EXPECT_EQ(drawer->layoutSwitch()->toolTip(), c.helpTag);
  }
  store.save("Mine", {}, bridge::CurvesM::identity, PresetProvenance::User, std::nullopt);
  // The loop ended on "foo", which shows rows anyway. Only back in the grid does a row for "Mine"
  // prove anything.
  settings->setValue(shell::AppStorageKeys::presetBrowseLayout, QString("grid"));
  EXPECT_NE(qobject_cast<PresetRow *>(entry("Mine")), nullptr) << "user presets are rows in both layouts";
}

TEST_F(PresetsDrawerTest, SearchFiltersAndTheFooterFollowsTheAppliedPreset) {
  // Built before a photo is opened, so that the save button is seen both disabled and then enabled
  // by the opening.
  makeDrawer();
  EXPECT_FALSE(drawer->saveButton()->isEnabled()) << "no photo open";
  install("p1");
  EXPECT_TRUE(drawer->saveButton()->isEnabled());
  QTest::mouseClick(drawer->saveButton(), Qt::LeftButton);
  EXPECT_EQ(saves, 1);

  QTest::keyClicks(drawer->searchField(), "mono");
  // The match ignores case, and "Original" stays listed although it does not contain the typed
  // text.
  EXPECT_EQ(names(), (QStringList{"Original", "Mono Fade"}));
  // The full list has to return, as the next steps click "Golden Hour", which the search had
  // hidden.
  drawer->searchField()->clear();

  EXPECT_FALSE(drawer->loreLine()->isVisibleTo(drawer.get()));
  EXPECT_FALSE(drawer->strengthRow()->isVisibleTo(drawer.get()));
  QTest::mouseClick(entry("Golden Hour"), Qt::LeftButton);
  EXPECT_TRUE(drawer->loreLine()->isVisibleTo(drawer.get()));
  EXPECT_EQ(drawer->loreLine()->accessibleName(),
            "Glowing amber highlights, open shadows and subdued blues — warm late light.");
  drawer->resize(150, 900);
  const QStringList lines = drawer->loreLine()->text().split('\n');
  EXPECT_EQ(lines.size(), 2) << "a narrow drawer cuts the line after two lines";
  EXPECT_TRUE(lines.last().endsWith(QString::fromUtf8("…")));
  // The readout rounds to whole percents: 0.125 is 12.5 and shows as 13%, while 0.004 is 0.4 and
  // shows as 0%.
  const std::pair<double, QString> strengths[] = {{1, "100%"}, {0.125, "13%"}, {0.004, "0%"}};
  for (const auto &[strength, text] : strengths) {
    session.applyPresetStrength(strength);
    EXPECT_EQ(drawer->strengthRow()->readout()->text(), text);
  }
  // Half the slider's range is strength 0.5, and half of Golden Hour's 0.5 over the base 0.0 gives
  // 0.25. The strength 0.004 set just before must not enter into it: the result is worked out from
  // the base and not from the current recipe.
  drawer->strengthRow()->slider()->setValue(kit::StrengthSlider::resolution / 2);
  EXPECT_DOUBLE_EQ(session.doc().recipe.value("exposure"), 0.25);

  QTest::mouseClick(entry("Original"), Qt::LeftButton);
  EXPECT_FALSE(drawer->strengthRow()->isVisibleTo(drawer.get()));
}

TEST_F(PresetsDrawerTest, FoldsAreStoredUnderTheSectionKeys) {
  PresetAsset filed = store.save("Filed", {}, bridge::CurvesM::identity, PresetProvenance::User, std::nullopt);
  // A nested path, to show that the section's key carries the whole path and not just its last
  // part.
  store.move(filed.id, QString("a/b"));
  makeDrawer();
  QStringList folded;
  // Folds every section the drawer has, then checks one folder and one category by key, since
  // other sections may exist too.
  for (kit::CollapsibleSection *section : drawer->findChildren<kit::CollapsibleSection *>()) {
    section->setExpanded(false);
    folded.append(section->storageKey());
  }
  EXPECT_TRUE(folded.contains("Preset Folder a/b"));
  EXPECT_TRUE(folded.contains("Preset Category film"));
  // The stored key is the section's own storageKey() behind a common prefix. Changing either part
  // would lose the folds users have stored.
  for (const QString &key : {QString("vornel.section.expanded.Preset Category film"),
                             QString("vornel.section.expanded.Preset Folder a/b")}) {
    EXPECT_EQ(shell::AppDefaults::store().object(key), QVariant(false)) << key.toStdString();
  }
}

TEST_F(PresetsDrawerTest, PreviewsOfAnEarlierPhotoAreDroppedAndAFailureLeavesNoPictures) {
  install("p1");
  makeDrawer();
  // With a photo already open, building the drawer asks for the previews at once, in one request
  // for the three built-in presets.
  ASSERT_EQ(engine->presetRenders.size(), 1);
  EXPECT_EQ(engine->presetRenders[0].request.presets, (QList<QString>{"Golden Hour", "Digicam", "Mono Fade"}));
  EXPECT_EQ(engine->presetRenders[0].request.maxEdge, 160);
  // The first request is left unanswered on purpose, so that its answer can arrive after the
  // second photo is open. The second request comes through the event loop and has to be waited
  // for.
  install("p2");
  ASSERT_TRUE(runEventLoopUntil([&] { return engine->presetRenders.size() == 2; }, 30000));
  // "Mono Fade" is left out, so its tile must stay empty while the other two are filled.
  const QList<bridge::PresetPreview> pictures{{"Golden Hour", png(), 8, 4}, {"Digicam", png(), 8, 4}};
  const auto tile = [&](const QString &name) { return qobject_cast<PresetThumbnail *>(entry(name)); };

  engine->presetRenders[0].answer(pictures);
  // Nothing should happen here, so there is no condition to wait for. The short wait gives a
  // wrongly accepted answer time to show.
  QTest::qWait(20);
  EXPECT_TRUE(tile("Golden Hour")->image().isNull()) << "the answer for the first photo";
  engine->presetRenders[1].answer(pictures);
  ASSERT_TRUE(runEventLoopUntil([&] { return !tile("Golden Hour")->image().isNull(); }, 30000));
  EXPECT_FALSE(tile("Digicam")->image().isNull());
  EXPECT_TRUE(tile("Mono Fade")->image().isNull());

  install("p3");
  ASSERT_TRUE(runEventLoopUntil([&] { return engine->presetRenders.size() == 3; }, 30000));
  // The second photo's previews had been shown, so this also proves that a failed request does not
  // leave them standing under the third photo.
  engine->presetRenders.last().fail("boom");
  ASSERT_TRUE(runEventLoopUntil([&] { return tile("Golden Hour")->image().isNull(); }, 30000));
  EXPECT_TRUE(tile("Digicam")->image().isNull());
}

// Stepping to the next photo while the drawer shows: "Original" pictures
// the photo now open, and the previews are asked of it with its own
// document, never with the one before it.
TEST_F(PresetsDrawerTest, TheOriginalTileAndThePreviewsFollowThePhotoOpened) {
  install("p1");
  bridge::EditDoc edited = session.doc();
  // Set on the first photo only: if its document were still used after the step to "p2", the
  // request's white balance would give it away.
  edited.rawWhiteBalance = bridge::RawWhiteBalanceM{bridge::RawWhiteBalanceMode::Custom, 3000, 10};
  session.setDoc(edited);
  makeDrawer();
  const auto original = [&] { return qobject_cast<PresetThumbnail *>(entry("Original"))->image().text("path"); };
  ASSERT_TRUE(runEventLoopUntil([&] { return original() == dir.filePath("p1.jpg"); }, 30000));

  install("p2");
  ASSERT_TRUE(runEventLoopUntil([&] { return engine->presetRenders.size() == 2; }, 30000));
  // The request and the thumbnail arrive separately, so having seen the request does not mean that
  // the picture has been replaced.
  QTest::qWait(20);
  EXPECT_EQ(original(), dir.filePath("p2.jpg"));
  EXPECT_EQ(engine->presetRenders.last().request.photoId, "p2");
  EXPECT_EQ(engine->presetRenders.last().request.rawWb, session.doc().rawWhiteBalance);
}

TEST_F(PresetsDrawerTest, UserPresetsAreManagedFromTheirMenuAndTheLibraryMenu) {
  install("p1");
  const PresetAsset mine = store.save("Mine", {}, bridge::CurvesM::identity, PresetProvenance::User, std::nullopt);
  makeDrawer();
  // Builds a fresh menu for each call, because its texts depend on the asset passed in, and lists
  // them without the separators.
  const auto menuTexts = [&](const PresetAsset &asset) {
    QMenu *menu = drawer->makeAssetMenu(asset, drawer.get());
    QStringList texts;
    for (QAction *action : menu->actions())
      if (!action->isSeparator()) texts.append(action->text());
    delete menu;
    return texts;
  };
  EXPECT_EQ(menuTexts(store.assets()[0]),
            (QStringList{"Add to Favourites", "Rename…", "Move to Folder…", "Update from Current Edit", "Delete"}));
  drawer->makeAssetMenu(store.assets()[0], drawer.get())->actions()[0]->trigger();
  EXPECT_TRUE(store.assets()[0].isFavourite);
  EXPECT_EQ(menuTexts(store.assets()[0]).first(), "Remove from Favourites");

  // A name of spaces alone is refused and the old one stays. For a folder the same kind of answer,
  // further down, means taking the preset out of its folder.
  answer = QString("   ");
  drawer->promptRename(store.assets()[0]);
  EXPECT_EQ(asked.last(), "Mine");
  EXPECT_EQ(store.assets()[0].name, "Mine");
  // 50 characters go in and the stored name is cut to 40.
  answer = QString(50, 'n');
  drawer->promptRename(store.assets()[0]);
  EXPECT_EQ(store.assets()[0].name, QString(40, 'n'));
  answer = QString("Street");
  drawer->promptMove(store.assets()[0]);
  EXPECT_EQ(store.assets()[0].folder, "Street");
  answer = QString("  ");
  drawer->promptMove(store.assets()[0]);
  EXPECT_EQ(asked.last(), "Street");
  EXPECT_FALSE(store.assets()[0].folder);
  answer.reset();
  drawer->promptRename(store.assets()[0]);
  EXPECT_EQ(store.assets()[0].name, QString(40, 'n')) << "cancelled";

  exportChoice = dir.filePath("Vornel Presets.json");
  drawer->exportPresets();
  store.flush();
  ASSERT_TRUE(runEventLoopUntil([&] { return QFile::exists(*exportChoice); }, 30000));
  // Reading back the file just exported brings only presets the store already has, so nothing is
  // added and the message says so.
  importChoice = exportChoice;
  drawer->importPresets();
  // The export makes no announcement on success, so the first status to arrive must be the
  // import's.
  ASSERT_TRUE(runEventLoopUntil([&] { return !statuses.isEmpty(); }, 30000));
  EXPECT_EQ(statuses.last(), qMakePair(QString("No new presets to import"), kit::ToastKind::Success));
  EXPECT_TRUE(statuses.size() == 1) << "a successful export is never announced";

  exportChoice = dir.path();  // a folder cannot be replaced
  drawer->exportPresets();
  ASSERT_TRUE(runEventLoopUntil([&] { return statuses.size() == 2; }, 30000));
  // Only the start is compared, since the reason after it comes from the failed write and can
  // differ between systems.
  EXPECT_TRUE(statuses.last().first.startsWith(QString::fromUtf8("Couldn’t export presets: ")));
  EXPECT_EQ(statuses.last().second, kit::ToastKind::Failure);
  (void)mine;
}

// A row's menu is still inside its own event while its action runs, and
// every action that changes the list rebuilds the rows, the one the menu
// belongs to included: deleted then, the menu's own code went on in freed
// memory (inside Qt, where the sanitizers do not look). Taken by mouse and
// by keyboard, each action changes the list and the file, and the menu and
// its row outlive their action. On its way to the menu the pointer previews
// the presets it passes, the row's own last: "Update from Current Edit"
// still takes the photo's edit, not the preview's look.
TEST_F(PresetsDrawerTest, EveryRowMenuActionChangesTheListAndTheFileByMouseAndByKeyboard) {
  install("p1");
  // Puts exposure 0.5 in the photo's edit. "Mine" holds 0.05 and a grain value, so after the
  // update 0.5 without grain means the edit was taken, and 0.05 with grain would mean the preview
  // was.
  session.applyPreset(builtIns[0]);  // a grade for "Update from Current Edit" to take
  // Serves both prompts, which is why the folder in the move case is also called "Renamed".
  answer = QString("Renamed");
  const struct {
    QString action;
    // The checks use value(0), which gives a default asset for an empty list, so a lost preset
    // fails the check instead of reading out of range.
    std::function<bool(const QList<PresetAsset> &)> done;
    QStringList userRows;  // listed after the action
  } cases[] = {
      {"Add to Favourites", [](const QList<PresetAsset> &assets) { return assets.value(0).isFavourite; }, {"Mine"}},
      {"Rename…", [](const QList<PresetAsset> &assets) { return assets.value(0).name == "Renamed"; }, {"Renamed"}},
      {"Move to Folder…",
       [](const QList<PresetAsset> &assets) { return assets.value(0).folder == "Renamed"; },
       {"Mine"}},
      {"Update from Current Edit",
       [](const QList<PresetAsset> &assets) {
         return assets.value(0).global.value("exposure") == 0.5 && !assets.value(0).global.contains("grain");
       },
       {"Mine"}},
      {"Delete", [](const QList<PresetAsset> &assets) { return assets.isEmpty(); }, {}},
  };
  makeDrawer();
  for (const bool keyboard : {false, true}) {
    for (const auto &c : cases) {
      const std::string what = c.action.toStdString() + (keyboard ? " by keyboard" : " by mouse");
      // Iterates over a copy because remove() changes the store's list. Every case then starts
      // from one fresh "Mine", whatever the last action did to it.
      for (const PresetAsset &asset : QList<PresetAsset>(store.assets())) store.remove(asset.id);
      store.save("Mine", {{"exposure", 0.05}, {"grain", 0.22}}, bridge::CurvesM::identity, PresetProvenance::User,
                 std::nullopt);

      PresetEntry *row = entry("Mine");
      ASSERT_NE(row, nullptr) << what;
      if (!keyboard) {
        enter(entry("Digicam"));
        leave(entry("Digicam"));
        // The row gets no leave event, so its preview is still on when the menu opens and the
        // action runs.
        enter(row);
        ASSERT_EQ(session.doc().recipe.value("exposure"), 0.05) << what << ": the row previews its preset";
      }
      const QPoint at = row->rect().center();
      QContextMenuEvent ask(keyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, at,
                            row->mapToGlobal(at));
      // The menu is open by the time this returns and does not block in its own loop, so the test
      // can go on to find and drive it.
      QApplication::sendEvent(row, &ask);
      auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr) << what;
      QAction *action = nullptr;
      for (QAction *candidate : menu->actions())
        if (candidate->text() == c.action) action = candidate;
      ASSERT_NE(action, nullptr) << what;
      // Heard after the drawer's own handler: the menu and its row are
      // still there when their action has done its work.
      bool outlived = false;
      // A QPointer turns null once its object is destroyed, so this is false if either was deleted
      // during the action. It also stays false if the action never fires.
      QObject::connect(action, &QAction::triggered,
                       [&, menuAlive = QPointer<QMenu>(menu), rowAlive = QPointer<PresetEntry>(row)] {
                         outlived = menuAlive && rowAlive;
                       });
      if (keyboard) {
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
      } else {
        const QPoint point = menu->actionGeometry(action).center();
        // Moves first so that the item under the pointer is the active one when the button is
        // pressed.
        QTest::mouseMove(menu, point);
        QTest::mouseClick(menu, Qt::LeftButton, {}, point);
      }
      // No event loop runs here to carry out deleteLater(), so it is done by hand. From this point
      // `row` and `menu` may be gone, and the checks below use neither.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      leave(drawer->scrollArea()->viewport());

      EXPECT_TRUE(outlived) << what;
      EXPECT_TRUE(c.done(store.assets())) << what;
      EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << what;
      EXPECT_EQ(names(), (QStringList{"Original"} + c.userRows + QStringList{"Golden Hour", "Digicam", "Mono Fade"}))
          << what;
      store.flush();
      // A second store reads the same directory, so equality shows that the change reached the
      // disk. The flush before it is needed for the file to be up to date.
      EXPECT_EQ(PresetStore(dir.filePath("presets")).assets(), store.assets()) << what << ": presets.json";
    }
  }
}

// The keyboard's way to a user preset's menu: from the search field Tab
// reaches the entries in list order, Up and Down step between them, and a
// focused user row wears the focus ring. Menu and Shift+F10 each open the
// row's menu at the row; an action chosen there by keys does its work and
// the focus stays on the preset's rebuilt row, or, once it is deleted, on
// the entry now in its place. "Original" and the built-in entries have no
// menu.
TEST_F(PresetsDrawerTest, TheKeyboardReachesAUserPresetsRowAndOpensItsMenu) {
  install("p1");
  store.save("Mine", {}, bridge::CurvesM::identity, PresetProvenance::User, std::nullopt);
  answer = QString("Street");
  makeDrawer();
  drawer->activateWindow();
  // Qt reports a focus widget only while a window of the application is active, so every key press
  // below depends on this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(drawer.get()));
  // Sends the key to whatever has the focus, as a user would. A failed assertion in here leaves
  // just the lambda, not the test.
  const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key, modifiers);
  };
  // Empty when the focus is on something other than an entry, so a lost focus fails the name
  // comparison.
  const auto focusedName = []() -> std::string {
    auto *focused = qobject_cast<PresetEntry *>(QApplication::focusWidget());
    return focused ? focused->name().toStdString() : std::string();
  };
  const auto openMenu = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) -> QMenu * {
    press(key, modifiers);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
  };
  // The middle of the row's leading edge, where the ring runs.
  const auto ringPixel = [](QWidget *row) { return row->grab().toImage().pixelColor(0, row->height() / 2); };

  drawer->searchField()->setFocus();
  press(Qt::Key_Tab);
  EXPECT_EQ(focusedName(), "Original");
  EXPECT_EQ(openMenu(Qt::Key_Menu, Qt::NoModifier), nullptr) << "Original has no menu";
  // Taken while "Mine" is unfocused. It is the backdrop that the translucent ring is blended over
  // below.
  const QColor resting = ringPixel(entry("Mine"));
  press(Qt::Key_Tab);
  ASSERT_EQ(focusedName(), "Mine");
  const QColor ring = ringPixel(entry("Mine"));
  // The accent line over what the row showed there before.
  const QColor line = kit::Theme::accentLine();
  // Ordinary alpha blending, per channel: a line of 1.0 at alpha 0.5 over 0.2 gives 0.6. The
  // tolerance covers rounding to 8-bit channels, whose steps are about 0.004.
  EXPECT_NEAR(ring.redF(), line.alphaF() * line.redF() + (1 - line.alphaF()) * resting.redF(), 0.01);
  EXPECT_NEAR(ring.greenF(), line.alphaF() * line.greenF() + (1 - line.alphaF()) * resting.greenF(), 0.01);
  EXPECT_NEAR(ring.blueF(), line.alphaF() * line.blueF() + (1 - line.alphaF()) * resting.blueF(), 0.01);

  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } menuKeys[] = {{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}};
  for (const auto [key, modifiers] : menuKeys) {
    QMenu *menu = openMenu(key, modifiers);
    ASSERT_NE(menu, nullptr) << key;
    QStringList texts;
    for (QAction *action : menu->actions())
      if (!action->isSeparator()) texts.append(action->text());
    EXPECT_EQ(texts,
              (QStringList{"Add to Favourites", "Rename…", "Move to Folder…", "Update from Current Edit", "Delete"}))
        << key;
    EXPECT_TRUE(menu->geometry().contains(entry("Mine")->mapToGlobal(entry("Mine")->rect().center())))
        << "shown at the row";
    // Escape must close the menu and hand the focus back to the row, or the second key would have
    // no row to act on.
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(focusedName(), "Mine");
  }

  // Move to Folder…, third item, by keys: the row is rebuilt under its new
  // folder and keeps the focus.
  QMenu *menu = openMenu(Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_NE(menu, nullptr);
  // The menu opens with no item active, so the first Down reaches "Add to Favourites" and the
  // third "Move to Folder…".
  for (int step = 0; step < 3; ++step) QTest::keyClick(menu, Qt::Key_Down);
  ASSERT_EQ(menu->activeAction()->text(), "Move to Folder…");
  QTest::keyClick(menu, Qt::Key_Return);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(store.assets().value(0).folder, "Street");
  EXPECT_EQ(focusedName(), "Mine");
  EXPECT_NE(QApplication::focusWidget(), nullptr);

  press(Qt::Key_Up);
  EXPECT_EQ(focusedName(), "Original");
  press(Qt::Key_Up);
  EXPECT_EQ(focusedName(), "Original") << "the list's first entry";
  // From "Original" one step leads to "Mine" and the second to "Golden Hour": user presets stand
  // before the built-in ones.
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  EXPECT_EQ(focusedName(), "Golden Hour");
  EXPECT_EQ(openMenu(Qt::Key_F10, Qt::ShiftModifier), nullptr) << "a built-in preset has no menu";
  // Back to "Mine", whose menu is opened next.
  press(Qt::Key_Up);

  // Delete, the last item: the focus goes to the entry in the row's place.
  menu = openMenu(Qt::Key_Menu, Qt::NoModifier);
  ASSERT_NE(menu, nullptr);
  // With no item active yet, Up wraps round to the last one.
  QTest::keyClick(menu, Qt::Key_Up);
  ASSERT_EQ(menu->activeAction()->text(), "Delete");
  QTest::keyClick(menu, Qt::Key_Return);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(store.assets().isEmpty());
  // "Mine" stood second in the list, and once it is gone "Golden Hour" is second.
  EXPECT_EQ(focusedName(), "Golden Hour");
}

}  // namespace
}  // namespace vornel::presets
