/*
 * Pins the small value types behind navigation and commands: ids and titles of workspace modules
 * and smart collections, sidebar routes as set members, and the command catalog with its order and
 * shortcuts. Ids turn into values through lookups that answer nothing for unknown text. Tools in
 * the catalog are found by editor destination, while the eyedropper has its own accessor.
 */
#include <gtest/gtest.h>

#include "basics/app_command.h"
#include "basics/sidebar_route.h"
#include "basics/smart_collection.h"
#include "basics/workspace_module.h"

#include <QSet>

namespace vornel::shell {
namespace {

TEST(WorkspaceModule, MadeOnlyFromExactIds) {
  EXPECT_EQ(workspaceModuleFromId(QStringLiteral("library")), WorkspaceModule::Library);
  EXPECT_EQ(workspaceModuleFromId(QStringLiteral("develop")), WorkspaceModule::Develop);
  for (const char *text : {"Library", "DEVELOP", "", "develop "})
    EXPECT_FALSE(workspaceModuleFromId(QString::fromLatin1(text)).has_value()) << text;
  EXPECT_EQ(workspaceModuleTitle(WorkspaceModule::Develop), QStringLiteral("Develop"));
}

TEST(WorkspaceCommandPolicy, FilmstripTogglesOnlyInDevelopWithoutTextEditing) {
  struct Case {
    std::optional<WorkspaceModule> module;
    bool editing;
    bool expected;
  } cases[] = {
      {std::nullopt, false, false},
      {WorkspaceModule::Library, false, false},
      {WorkspaceModule::Develop, true, false},
      {WorkspaceModule::Develop, false, true},
  };
  for (const Case &c : cases) EXPECT_EQ(WorkspaceCommandPolicy::canToggleFilmstrip(c.module, c.editing), c.expected);
}

TEST(SmartCollection, IdsLabelsAndFilters) {
  EXPECT_EQ(smartCollectionFromId(QStringLiteral("syncedToday")), SmartCollection::SyncedToday);
  for (const char *text : {"picks", "syncedtoday", "Edited"})
    EXPECT_FALSE(smartCollectionFromId(QString::fromLatin1(text)).has_value()) << text;
  const QString picks = smartCollectionLabel(SmartCollection::Picks3);
  // Nine UTF-16 units make 13 bytes: six for the word and space, one per symbol and one for the
  // digit, against 6 + 3 + 3 + 1 in UTF-8.
  EXPECT_EQ(picks.size(), 9);
  EXPECT_EQ(picks.toUtf8().size(), 13);
  // The literal is split before the 3 because a hex escape takes all hex digits that follow, and
  // would swallow it.
  EXPECT_EQ(picks, QString::fromUtf8("Picks \xe2\x98\x85\xe2\x89\xa5"
                                     "3"));
  EXPECT_EQ(smartCollectionRequiredEditState(SmartCollection::Edited), true);
  EXPECT_EQ(smartCollectionRequiredEditState(SmartCollection::Unedited), false);
  // An empty optional sets no demand on the edit state, unlike false, which demands unedited
  // photos.
  EXPECT_FALSE(smartCollectionRequiredEditState(SmartCollection::Picks3).has_value());
  EXPECT_FALSE(smartCollectionRequiredEditState(SmartCollection::SyncedToday).has_value());
  EXPECT_TRUE(smartCollectionFiltersBySyncedToday(SmartCollection::SyncedToday));
  EXPECT_FALSE(smartCollectionFiltersBySyncedToday(SmartCollection::Edited));
}

TEST(SidebarRoute, EqualityAndHashing) {
  const SidebarRoute upper = SidebarRoute::folder(QStringLiteral("/Photos/A"));
  const SidebarRoute lower = SidebarRoute::folder(QStringLiteral("/photos/a"));
  EXPECT_NE(upper, lower);
  EXPECT_EQ(upper, SidebarRoute::folder(QStringLiteral("/Photos/A")));
  EXPECT_NE(SidebarRoute::smartCollection(SmartCollection::Edited),
            SidebarRoute::smartCollection(SmartCollection::Unedited));
  // The kind of route counts as well as its text, so a folder with an empty id is not all photos.
  EXPECT_NE(SidebarRoute::allPhotos(), SidebarRoute::folder(QString()));
  // Four entries with one repeated leave three, which needs equality and hash to agree.
  const QSet<SidebarRoute> routes{upper, lower, SidebarRoute::allPhotos(), SidebarRoute::allPhotos()};
  EXPECT_EQ(routes.size(), 3);
  EXPECT_EQ(*upper.folderId(), QStringLiteral("/Photos/A"));
  EXPECT_EQ(SidebarRoute::smartCollection(SmartCollection::Picks3).collection(), SmartCollection::Picks3);
}

TEST(CommandCatalog, ToolsInRailOrderWithTheirShortcuts) {
  using bridge::EditorDestination;
  const auto tools = CommandCatalog::developTools();
  // The count must hold before the loop, which uses the same index into the five ids.
  ASSERT_EQ(tools.size(), 5u);
  const char *ids[] = {"tool.edit", "tool.crop", "tool.masks", "tool.heal", "tool.presets"};
  for (size_t i = 0; i < tools.size(); ++i) EXPECT_EQ(tools[i].id.toStdString(), ids[i]);
  // Five tools plus the eyedropper, which comes last and opens no destination.
  EXPECT_EQ(CommandCatalog::all().size(), 6u);
  EXPECT_EQ(CommandCatalog::all().back().id, QStringLiteral("tool.wbEyedropper"));
  EXPECT_FALSE(CommandCatalog::wbEyedropper().destination.has_value());
  EXPECT_EQ(CommandCatalog::command(EditorDestination::Presets)->id, QStringLiteral("tool.presets"));
  EXPECT_EQ(CommandCatalog::command(EditorDestination::Presets)->shortcut,
            QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_P));
  EXPECT_EQ(CommandCatalog::command(EditorDestination::Heal)->icon, QStringLiteral("bandage"));
  EXPECT_EQ(CommandCatalog::command(EditorDestination::Edit)->shortcut, QKeyCombination(Qt::Key_E));
}

TEST(CommandCatalog, EnabledOnlyWithAnOpenPhoto) {
  const AppCommand &crop = *CommandCatalog::command(bridge::EditorDestination::Crop);
  EXPECT_FALSE(crop.isEnabled(std::nullopt));
  EXPECT_TRUE(crop.isEnabled(QStringLiteral("photo-1")));
  // A copy is changed, because crop refers to the catalog's own entry and that has to stay as it
  // is.
  AppCommand free = crop;
  free.requiresPhoto = false;
  EXPECT_TRUE(free.isEnabled(std::nullopt));
}

}  // namespace
}  // namespace vornel::shell
