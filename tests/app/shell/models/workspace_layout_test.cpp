/*
 * Tests the rules behind the workspace window: migrating the stored inspector width, showing the
 * sidebar column and filmstrip by module and mode, and picking out the handed URLs that can be
 * opened. Develop's sidebar flag lives in the settings store and is followed there, while
 * Library's starts open with each new state object.
 */
#include <gtest/gtest.h>

#include "basics/app_defaults.h"
#include "shell/models/inspector_width_migration.h"
#include "shell/models/openable_urls.h"
#include "shell/models/sidebar_column.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace vornel::shell {
namespace {

class WorkspaceLayoutTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  // Has to follow dir_, since members are built in order of declaration and this initializer asks
  // dir_ for the path.
  AppDefaults defaults_{dir_.filePath(QStringLiteral("settings.json"))};
};

// Below version 2 the old default 264 (264.3 also matches) and the limits 196 and 420 become 208,
// while 300 stays. At version 2 only clamping is left: 500 becomes 420, 150 becomes 196, and 264
// is kept.
TEST_F(WorkspaceLayoutTest, InspectorWidthMigratesOnceFromOlderVersions) {
  struct Case {
    std::optional<double> storedWidth;
    int storedVersion;
    double width;
  } cases[] = {
      {264, 0, 208},  // the old default
      {196, 1, 208},  // pinned at a limit
      {420, 0, 208}, {300, 0, 300}, {264.3, 0, 208},        {500, 2, 420},
      {150, 2, 196}, {264, 2, 264}, {std::nullopt, 0, 208},
  };
  for (const Case &c : cases) {
    // The cases share one store; without the removal, the last one would find the 264 of the case
    // before.
    defaults_.remove(AppStorageKeys::inspectorWidth);
    if (c.storedWidth) defaults_.setValue(AppStorageKeys::inspectorWidth, *c.storedWidth);
    defaults_.setValue(AppStorageKeys::inspectorGeometryVersion, c.storedVersion);
    migrateInspectorWidth(defaults_);
    EXPECT_DOUBLE_EQ(defaults_.number(AppStorageKeys::inspectorWidth), c.width) << c.storedWidth.value_or(-1);
    EXPECT_EQ(defaults_.integer(AppStorageKeys::inspectorGeometryVersion), 2);
  }
}

TEST_F(WorkspaceLayoutTest, AWidthAlreadyRightIsNotWrittenAgain) {
  defaults_.setValue(AppStorageKeys::inspectorWidth, 300.0);
  defaults_.setValue(AppStorageKeys::inspectorGeometryVersion, 2);
  // Attached after the setup writes, so it counts only those of the migration.
  QSignalSpy writes(&defaults_, &AppDefaults::changed);
  migrateInspectorWidth(defaults_);
  EXPECT_EQ(writes.count(), 0);
}

TEST_F(WorkspaceLayoutTest, FirstLaunchOpensTheLibrarySidebarAndClosesDevelops) {
  SidebarColumnState state(defaults_);
  EXPECT_TRUE(state.columnShown({WorkspaceModule::Library}));
  EXPECT_FALSE(state.columnShown({WorkspaceModule::Develop}));
}

TEST_F(WorkspaceLayoutTest, ChromeHidingModesLeaveTheStoredFlagsAlone) {
  SidebarColumnState state(defaults_);
  // Library starts open, so only Develop needs opening for the loop below.
  state.setOpen(WorkspaceModule::Develop, true);
  for (WorkspaceModule module : allWorkspaceModules) {
    for (WorkspaceModes modes : {WorkspaceModes{module, true, false}, WorkspaceModes{module, false, true}}) {
      EXPECT_FALSE(state.columnShown(modes));
      // A collapse reported while a mode hides the column must not change the flag.
      state.record(modes, false);
      EXPECT_TRUE(state.isOpen(module));
      EXPECT_TRUE(state.columnShown({module}));
    }
  }
  EXPECT_TRUE(defaults_.truth(AppStorageKeys::developSidebarOpen));
}

TEST_F(WorkspaceLayoutTest, ACollapseInDevelopOutlivesTheWindowAndOneInLibraryDoesNot) {
  {
    SidebarColumnState state(defaults_);
    state.setOpen(WorkspaceModule::Develop, true);
    state.record({WorkspaceModule::Develop}, false);
    state.record({WorkspaceModule::Library}, false);
    EXPECT_FALSE(state.columnShown({WorkspaceModule::Library}));
  }
  // A second state over the same store: Develop's collapse comes back from there, while Library's
  // went with the first object.
  SidebarColumnState next(defaults_);
  EXPECT_FALSE(next.isOpen(WorkspaceModule::Develop));
  EXPECT_TRUE(next.isOpen(WorkspaceModule::Library));
}

TEST_F(WorkspaceLayoutTest, EveryFlagChangeIsAnnouncedOnce) {
  SidebarColumnState state(defaults_);
  QSignalSpy changed(&state, &SidebarColumnState::changed);
  state.toggle(WorkspaceModule::Develop);
  state.toggle(WorkspaceModule::Library);
  state.setOpen(WorkspaceModule::Library, false);  // no change
  EXPECT_EQ(changed.count(), 2);
  // The toggle left Develop open, so this write is a real change, and the state has to pass it on.
  defaults_.setValue(AppStorageKeys::developSidebarOpen, false);  // from elsewhere
  EXPECT_EQ(changed.count(), 3);
}

TEST_F(WorkspaceLayoutTest, FilmstripShowsOnlyInPlainDevelopWhenAskedFor) {
  struct Case {
    WorkspaceModes modes;
    bool shown, expected;
  } cases[] = {
      {{WorkspaceModule::Develop}, true, true},
      {{WorkspaceModule::Develop}, false, false},
      {{WorkspaceModule::Library}, true, false},
      {{WorkspaceModule::Develop, true, false}, true, false},
      {{WorkspaceModule::Develop, false, true}, true, false},
  };
  for (const Case &c : cases) EXPECT_EQ(filmstripVisible(c.modes, c.shown), c.expected);
}

// A bare "file:" is dropped too, and the accepted URLs keep their order.
TEST(OpenableURLs, OnlyLocalFilesReachTheLibrary) {
  const QList<QUrl> handed{QUrl(QStringLiteral("https://example.com/home")),
                           QUrl::fromLocalFile(QStringLiteral("/photos/a.jpg")), QUrl(QStringLiteral("file:")),
                           QUrl(QStringLiteral("ftp://host/photos")), QUrl::fromLocalFile(QStringLiteral("/photos"))};
  EXPECT_EQ(openableFileURLs(handed), (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/photos/a.jpg")),
                                                   QUrl::fromLocalFile(QStringLiteral("/photos"))}));
  EXPECT_TRUE(openableFileURLs({QUrl(QStringLiteral("https://example.com/home"))}).isEmpty());
}

}  // namespace
}  // namespace vornel::shell
