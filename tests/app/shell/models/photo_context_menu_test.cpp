/*
 * Checks the photo context menu as data: selectionSections builds a tree of items from the target
 * ids, the clicked photo and the store, and performSelectionAction runs one item's action on the
 * targets it is given. Tests find items by id, compare titles and enabled states, then read the
 * effects back from the store, its session, the sidecars and the cull states. An item describes
 * the store as it was when its tree was built, so tests build a new tree to see a change.
 */
#include "shell/models/photo_context_menu.h"

#include "bridge/engine_replies.h"
#include "document/recipe_sidecar.h"
#include "session/edit_session.h"
#include "store_fixture.h"

namespace vornel::shell {
namespace {

using library::LibraryPhoto;

class PhotoContextMenuTest : public library::test::StoreFixture {
 protected:
  void SetUp() override {
    // Out of order and in mixed case on purpose: the preset test depends on these names to show
    // how the menu sorts them.
    engine->builtInPresets = {preset("apple"), preset("Zebra"), preset("Mono")};
    makeStore();
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) photos.append(photo(name, 10, true));
    listPhotos(photos);
  }

  static bridge::PresetInfo preset(const QString &name) {
    bridge::PresetInfo info;
    info.name = name;
    return info;
  }

  // The engine holds the open, so this waits for the request, answers it, and then waits for the
  // session to take the photo. Both waits would pass at once if a photo had been opened before, so
  // call it for the first open of a test.
  void openPhoto(const LibraryPhoto &photo) {
    store->open(photo);
    ASSERT_TRUE(waitFor([&] { return !engine->opens.isEmpty(); }));
    engine->opens.last().answer(
        bridge::PhotoMeta{.id = "engine-a", .name = photo.filename, .width = 600, .height = 400, .isRaw = false});
    ASSERT_TRUE(waitFor([&] { return store->session().photoId().has_value(); }));
  }

  QSet<QString> ids(std::initializer_list<int> indices) const {
    QSet<QString> set;
    for (int i : indices) set.insert(photos[i].id);
    return set;
  }

  // The node with this id, anywhere in the tree.
  static const SelectionItem *find(const QList<QList<SelectionItem>> &sections, const QString &id) {
    // A std::function, because the search calls itself for the children. A node is tested before
    // its children, so the first match in menu order wins.
    std::function<const SelectionItem *(const QList<SelectionItem> &)> search =
        [&](const QList<SelectionItem> &items) -> const SelectionItem * {
      for (const SelectionItem &node : items) {
        // The result points into the caller's sections, which must outlive it.
        if (node.id == id) return &node;
        if (const SelectionItem *inner = search(node.children)) return inner;
      }
      return nullptr;
    };
    for (const QList<SelectionItem> &section : sections)
      if (const SelectionItem *found = search(section)) return found;
    return nullptr;
  }

  QList<LibraryPhoto> photos;
};

TEST_F(PhotoContextMenuTest, TitlesCountTheTargetsAndSyncNeedsTheOpenPhotoAmongThem) {
  struct Case {
    const char *name;
    std::initializer_list<int> targets;
    bool open;
    // When set, the sync title changes from the "Sync Settings to 3 Selected…" form to "Sync with
    // Last Scope (3)".
    bool option;
    QStringList titles;  // pick, paste, sync, export, delete
    bool syncEnabled;
  };
  // With one target the titles carry no count, except for sync, which spells out the 1.
  const Case cases[] = {
      {"one photo",
       {0},
       false,
       false,
       {"Flagged (Pick)", "Paste Settings", "Sync Settings to 1 Selected…", "Export…", "Move Photo to Trash…"},
       false},
      {"three, none open",
       {0, 1, 2},
       false,
       true,
       {"Flagged (Pick) (3)", "Paste Settings (3)", "Sync with Last Scope (3)", "Export 3 Photos…",
        "Move 3 Photos to Trash…"},
       false},
      {"three, the open one among them",
       {0, 1, 2},
       true,
       false,
       {"Flagged (Pick) (3)", "Paste Settings (3)", "Sync Settings to 3 Selected…", "Export 3 Photos…",
        "Move 3 Photos to Trash…"},
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing closes the photo again, so the cases that need no open photo must stand before the
    // first one that opens it.
    if (c.open && !store->session().photoId()) openPhoto(photos[0]);
    const auto sections = selectionSections(ids(c.targets), photos[0].id, *store, c.option);
    ASSERT_EQ(sections.size(), 8);
    QStringList titles;
    for (const char *id : {"cull.pick", "settings.paste", "settings.sync", "output.export", "file.delete"})
      titles.append(find(sections, id)->title);
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(find(sections, "settings.sync")->isEnabled, c.syncEnabled);
    EXPECT_EQ(find(sections, "reference.set")->isEnabled, c.open);
  }
}

TEST_F(PhotoContextMenuTest, AMissingFileDisablesWhatNeedsIt) {
  // With settings copied, paste has what it waits for, so it is absent from the disabled items
  // below.
  store->copySettings(photos[1].id);
  // The target is a listed photo and only the clicked path is missing. No photo is open either,
  // which by itself disables reference.set and settings.sync.
  const auto sections = selectionSections(ids({0}), dir.filePath("library/gone.jpg"), *store, false);
  QStringList disabled;
  // Only the top level is walked, so a disabled item inside a submenu would not show up in this
  // list.
  for (const QList<SelectionItem> &section : sections)
    for (const SelectionItem &node : section)
      if (!node.isEnabled) disabled.append(node.id);
  EXPECT_EQ(disabled, (QStringList{"photo.open", "reference.set", "settings.copy", "settings.sync", "file.reveal",
                                   "metadata.save", "metadata.read", "file.delete"}));
}

// Paste waits for copied settings, then writes them to the clicked photos
// only: the open photo is left alone unless it is among them.
TEST_F(PhotoContextMenuTest, PasteWritesTheCopiedSettingsToTheTargets) {
  openPhoto(photos[0]);
  const auto pasteItem = [&](std::initializer_list<int> targets, int clicked) {
    // Returned by value, because the tree that find points into is a temporary that ends with this
    // statement.
    return *find(selectionSections(ids(targets), photos[clicked].id, *store, false), "settings.paste");
  };
  EXPECT_FALSE(pasteItem({1}, 1).isEnabled) << "nothing copied yet";

  bridge::EditDoc edited = store->session().doc();
  edited.recipe[QStringLiteral("exposure")] = 0.6;
  store->session().setDoc(edited);
  store->session().commit();
  const auto sections = selectionSections(ids({0}), photos[0].id, *store, false);
  performSelectionAction(find(sections, "settings.copy")->action.value(), {photos[0].id, ids({0})}, *store, false);
  // Moves the open photo away from the copied value, so that the checks below can tell an
  // untouched document (-1.0) from a pasted one (0.6).
  bridge::EditDoc reverted = store->session().doc();
  reverted.recipe[QStringLiteral("exposure")] = -1.0;
  store->session().setDoc(reverted);
  store->session().commit();

  const SelectionItem paste = pasteItem({1, 2}, 2);
  ASSERT_TRUE(paste.isEnabled);
  EXPECT_EQ(paste.title, "Paste Settings (2)");
  performSelectionAction(paste.action.value(), {photos[2].id, ids({1, 2})}, *store, false);
  EXPECT_EQ(store->gridSelections(), ids({1, 2}));
  for (int target : {1, 2}) {
    // These two photos are not open, so the pasted settings are read from their sidecars and not
    // from the session.
    const std::optional<bridge::RecipeSidecar> sidecar = store->recipeStore().currentSidecar(photos[target].id);
    ASSERT_TRUE(sidecar) << target;
    EXPECT_EQ(sidecar->toEditDoc().recipe.value(QStringLiteral("exposure")), 0.6) << target;
  }
  EXPECT_EQ(store->session().doc().recipe.value(QStringLiteral("exposure")), -1.0) << "the open photo was not a target";

  // Photo 0 is the open one, so this paste must reach the session's live document and take its
  // exposure from -1.0 to 0.6.
  performSelectionAction(pasteItem({0, 1}, 0).action.value(), {photos[0].id, ids({0, 1})}, *store, false);
  EXPECT_EQ(store->session().doc().recipe.value(QStringLiteral("exposure")), 0.6) << "the open photo was a target";
  EXPECT_TRUE(store->session().canUndo());
  store->recipeStore().flush();
}

TEST_F(PhotoContextMenuTest, PresetsListTheUsersThenTheBuiltInsByCodePoint) {
  // Builds the menu anew on each call, so the second check sees the preset saved in between. The
  // separator becomes a dash so that its position can be compared along with the titles.
  const auto titles = [&] {
    QStringList texts;
    const auto sections = selectionSections(ids({0}), photos[0].id, *store, false);
    for (const SelectionItem &node : find(sections, "preset.apply")->children)
      texts.append(node.id == presetSeparatorId ? QStringLiteral("—") : node.title);
    return texts;
  };
  // Capitals have lower code points than small letters, so "Zebra" comes before "apple"; ignoring
  // case would put "apple" first. With no user presets there is no separator.
  EXPECT_EQ(titles(), (QStringList{"Mono", "Zebra", "apple"}));
  store->presetStore().save("Mine", {}, {}, presets::PresetProvenance::User, std::nullopt);
  EXPECT_EQ(titles(), (QStringList{"Mine", "—", "Mono", "Zebra", "apple"}));
}

TEST_F(PhotoContextMenuTest, ReferenceItemFollowsTheClickedPhoto) {
  // A photo has to be open first, since reference.set is disabled without one.
  openPhoto(photos[0]);
  const auto before = selectionSections(ids({1}), photos[1].id, *store, false);
  ASSERT_NE(find(before, "reference.set"), nullptr);
  performSelectionAction(find(before, "reference.set")->action.value(), {photos[1].id, ids({1})}, *store, false);
  EXPECT_EQ(store->session().referencePath(), photos[1].id);
  // The same photo is clicked again, but it is now the reference, so the new tree offers
  // reference.clear.
  const auto after = selectionSections(ids({1}), photos[1].id, *store, false);
  ASSERT_NE(find(after, "reference.clear"), nullptr);
  EXPECT_EQ(find(after, "reference.clear")->title, "Clear Reference");
}

// An action makes its targets the selection first, so a right click outside
// the selection acts on that photo alone.
TEST_F(PhotoContextMenuTest, AnActionSelectsItsTargetsAndActsOnThemOnly) {
  // Starts with photos 0 and 1 selected, so that the action on photo 2 has a selection to replace.
  store->activatePhotoCommandContext(photos[0].id, ids({0, 1}));
  const auto sections = selectionSections(ids({2}), photos[2].id, *store, false);
  performSelectionAction(find(sections, "rating.4")->action.value(), {photos[2].id, ids({2})}, *store, false);
  EXPECT_EQ(store->gridSelections(), ids({2}));
  EXPECT_EQ(store->gridSelection(), photos[2].id);
  EXPECT_EQ(store->cullStore().state(photos[2].id).rating, 4);
  // Photo 0 was in the old selection, so its rating of 0 shows that the action did not reach it.
  EXPECT_EQ(store->cullStore().state(photos[0].id).rating, 0);

  // The item comes from the tree built for photo 2, yet it rejects photos 0 and 1: the targets are
  // those passed with the action, not those the tree was built for.
  performSelectionAction(find(sections, "cull.reject")->action.value(), {photos[0].id, ids({0, 1})}, *store, false);
  EXPECT_EQ(store->cullStore().state(photos[0].id).flag, library::CullFlag::reject);
  EXPECT_EQ(store->cullStore().state(photos[1].id).flag, library::CullFlag::reject);
  // Photo 2 keeps its rating of 4 and gains no flag, although it was the selection until this
  // action replaced it.
  EXPECT_EQ(store->cullStore().state(photos[2].id), library::PhotoCullState(4, library::CullFlag::none));
  // Waits for the cull writer, so that no write is still under way when the fixture is torn down.
  store->cullWriter().waitForDone();
}

}  // namespace
}  // namespace vornel::shell
