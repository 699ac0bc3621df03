/*
 * Checks how edit settings travel from the open photo to others: through the clipboard, by a sync
 * to the selection, or by auto sync at a commit. The session holds the open photo's edit, while
 * the other photos' edits go through the recipe store, whose writes are delayed; tests therefore
 * flush before they read a sidecar back. The selection decides the targets, and the results are
 * read from the sidecars, the session, the status message and the marks for photos synced today.
 */
#include "session/edit_session.h"
#include "store_fixture.h"

#include <QImage>

namespace vornel::library::test {
namespace {

using bridge::EditDoc;

EditDoc withExposure(double exposure) {
  EditDoc doc;
  doc.recipe["exposure"] = exposure;
  return doc;
}

// A version that is not automatic carries no flag at all, rather than one set to false.
bridge::PhotoVersionSidecar version(const QString &path, const EditDoc &doc, bool isAuto) {
  return bridge::PhotoVersionSidecar::fromVersion(
      bridge::PhotoVersion(QStringLiteral("v"), QStringLiteral("Mine"), doc, std::nullopt,
                           bridge::PhotoVersionKind::Named, isAuto ? std::optional<bool>(true) : std::nullopt),
      path);
}

// Four listed photos; "open.jpg" is open in Develop with exposure 1.
class LibraryStoreSettingsSyncTest : public StoreFixture {
 protected:
  void SetUp() override {
    makeStore();
    for (const char *name : {"open.jpg", "a.jpg", "b.jpg", "c.jpg"}) photos << photo(name, 10);
    listPhotos(photos);
    store->open(photos[0]);
    // The open stays unanswered until the test replies for the engine.
    engine->opens.last().answer(bridge::PhotoMeta{.id = "e0", .name = "open.jpg", .width = 60, .height = 40});
    ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == photos[0].id; }));
    // Set only once the session holds open.jpg, so that exposure 1 belongs to that photo. It is
    // not committed, so the history gains no step from here.
    store->session().setDoc(withExposure(1));
  }
  QString id(int i) const { return photos[i].id; }
  // The first position becomes the focused photo, so the list must not be empty; the order of the
  // rest does not matter.
  void select(std::initializer_list<int> positions) {
    QSet<QString> ids;
    for (int i : positions) ids.insert(id(i));
    store->activatePhotoCommandContext(id(*positions.begin()), ids);
  }
  std::optional<bridge::RecipeSidecar> onDisk(int i) {
    // Pushes delayed saves out first, so that a missing sidecar means nothing was saved and not
    // that a write is still waiting.
    store->recipeStore().flush();
    return store->recipeStore().load(id(i));
  }
  // The sidecar must hold a value; one without a history gives an empty list.
  QStringList labels(const std::optional<bridge::RecipeSidecar> &sidecar) {
    QStringList list;
    for (const auto &step : sidecar->history.value_or(QList<bridge::HistoryStepSidecar>())) list << step.label;
    return list;
  }

  QList<LibraryPhoto> photos;
};

TEST_F(LibraryStoreSettingsSyncTest, TheSheetOpensOnlyWithSomethingToActOn) {
  // The open photo is the source, so selected alone it leaves no target.
  select({0});
  store->presentSyncSettingsScope();
  EXPECT_FALSE(store->syncScopeSheet());
  EXPECT_FALSE(store->canSyncSettings());

  // Two photos are selected, but the open one is not among them, so there is no source to sync
  // from.
  select({1, 2});
  EXPECT_FALSE(store->canSyncSettings());
  select({0, 1});
  EXPECT_TRUE(store->canSyncSettings());
  store->presentSyncSettingsScope();
  ASSERT_TRUE(store->syncScopeSheet());
  EXPECT_EQ(store->syncScopeSheet()->action, SyncScopeAction::sync);
  EXPECT_EQ(store->syncScopeSheet()->scope, SyncScope::defaultValue());
  // Each showing of the sheet has its own id, which tells a sheet opened again from the one
  // cancelled.
  const QUuid first = store->syncScopeSheet()->id;
  store->cancelSyncScopeSheet();
  EXPECT_FALSE(store->syncScopeSheet());
  // Cancelling leaves the stored scope unwritten; only confirming saves it.
  EXPECT_FALSE(defaults->contains(shell::AppStorageKeys::syncScope));
  store->presentCopySettingsScope();
  EXPECT_NE(store->syncScopeSheet()->id, first);
}

TEST_F(LibraryStoreSettingsSyncTest, ConfirmingACopyStoresTheScopeAndCopies) {
  store->presentCopySettingsScope();
  SyncScope scope;
  scope.curves = true;
  store->confirmSyncScope(scope);
  EXPECT_FALSE(store->syncScopeSheet());
  EXPECT_EQ(store->developClipboardScope(), scope);
  EXPECT_EQ(store->developClipboard(), withExposure(1));
  EXPECT_EQ(store->statusMessage(), "Copied settings");
  // Read through separate defaults on the same file, so the scope has left the store's memory.
  EXPECT_EQ(SyncScope::load(shell::AppDefaults(defaults->filePath())), scope);

  // The old store goes first; the new one can know the scope only from the defaults.
  store.reset();
  makeStore();
  EXPECT_EQ(store->developClipboardScope(), scope);
}

TEST_F(LibraryStoreSettingsSyncTest, CopyingAnotherPhotoReadsItsPendingSidecar) {
  // No flush follows, so the copy has to see a save that may not be on disk yet. The value -2
  // differs from the open photo's 1, which shows whose edit was copied.
  store->recipeStore().save(withExposure(-2), std::nullopt, std::nullopt, std::nullopt, id(1));
  store->copySettings(id(1));
  EXPECT_EQ(store->developClipboard(), withExposure(-2));
  EXPECT_EQ(store->statusMessage(), "Copied settings from a.jpg");
}

TEST_F(LibraryStoreSettingsSyncTest, SyncedTargetsGetOneSafetyVersionAndTheirHistory) {
  // a: edited, its last version automatic; b: edited, a named version that
  // differs; c: never edited.
  store->recipeStore().save(
      withExposure(0.5), QList{version(id(1), withExposure(0.2), true)},
      QList{bridge::HistoryStepSidecar::fromStep(bridge::HistoryStep("h", "Edit", withExposure(0.5)), id(1))},
      std::nullopt, id(1));
  store->recipeStore().save(withExposure(0.7), QList{version(id(2), withExposure(0.1), false)}, std::nullopt,
                            std::nullopt, id(2));
  store->gradedThumbCache().store(QImage(4, 4, QImage::Format_RGB32), id(2), "old");
  select({0, 1, 2, 3});
  SyncScope scope;
  // Given as Color, Light but announced as Light + Color: the message does not follow the order
  // given here.
  scope.groups = {"Color", "Light"};
  store->syncSettings(scope);

  // Four photos are selected; the open one is the source and is not counted.
  EXPECT_EQ(store->statusMessage(), "Synced settings → 3 photos");
  EXPECT_EQ(store->actionHUD().text(), "Synced 3 photos · Light + Color");
  const auto a = onDisk(1), b = onDisk(2), c = onDisk(3);
  ASSERT_TRUE(a && b && c);
  // The automatic last version already serves as the safety copy, so none is added, though its 0.2
  // differs from the edit's 0.5.
  EXPECT_EQ(a->versions->size(), 1);
  // The named version holds 0.1 and the edit 0.7, which the sync would otherwise lose, so 0.7 is
  // kept as a second version.
  ASSERT_EQ(b->versions->size(), 2);
  EXPECT_EQ(b->versions->last().name, "Before Sync");
  EXPECT_EQ(b->versions->last().toVersion().doc, withExposure(0.7));
  // Never edited, so there is nothing to keep.
  EXPECT_FALSE(c->versions.has_value() && !c->versions->isEmpty());
  // A photo with a history gains one step; one without gets an Open step first, as b and c show.
  EXPECT_EQ(labels(a), (QStringList{"Edit", "Synced Settings"}));
  EXPECT_EQ(labels(b), (QStringList{"Open", "Synced Settings"}));
  EXPECT_EQ(labels(c), (QStringList{"Open", "Synced Settings"}));
  // Without a contract every recipe value of the source travels.
  EXPECT_EQ(c->toEditDoc().recipe.value("exposure"), 1);
  for (int i : {1, 2, 3}) {
    EXPECT_TRUE(store->syncedTodayStore().isSyncedToday(id(i)));
    EXPECT_TRUE(store->editedStateStore().hasEdits(id(i)));
  }
  // The picture made before the sync no longer matches the edit, so it must be gone from the
  // cache.
  EXPECT_FALSE(store->gradedThumbCache().image(id(2)));

  select({0, 1});
  // A scope without groups leaves their names out of the message, and one target takes the
  // singular.
  store->syncSettings(SyncScope());
  EXPECT_EQ(store->statusMessage(), "Synced settings → 1 photo");
  EXPECT_EQ(store->actionHUD().text(), "Synced 1 photo");
}

TEST_F(LibraryStoreSettingsSyncTest, TwoQuickSyncsKeepBothStepsAndTheFirstSafetyVersion) {
  store->recipeStore().save(withExposure(0.4), std::nullopt, std::nullopt, std::nullopt, id(1));
  store->recipeStore().flush();
  select({0, 1});
  store->syncSettings(SyncScope());
  // The source changes between the syncs, so the final 2 can only come from the second.
  store->session().setDoc(withExposure(2));
  // Well inside the sidecar store's write delay.
  store->syncSettings(SyncScope());
  const auto a = onDisk(1);
  ASSERT_TRUE(a);
  EXPECT_EQ(labels(a), (QStringList{"Open", "Synced Settings", "Synced Settings"}));
  ASSERT_TRUE(a->versions);
  // The second sync adds no version of its own: the one kept holds the user's 0.4 and not the 1
  // that the first sync wrote.
  ASSERT_EQ(a->versions->size(), 1);
  EXPECT_EQ(a->versions->first().toVersion().doc, withExposure(0.4));
  EXPECT_EQ(a->toEditDoc().recipe.value("exposure"), 2);
}

TEST_F(LibraryStoreSettingsSyncTest, PastingGoesToTheOpenPhotoOrTheSelection) {
  store->copySettings();
  EXPECT_EQ(store->statusMessage(), "Copied settings");
  // Moves the open photo away from the copied exposure, so that a return to 1 proves the paste.
  store->session().setDoc(withExposure(0));
  store->session().commit("Reset");

  store->setModule(shell::WorkspaceModule::Develop);
  select({2});
  store->pasteSettings();
  EXPECT_EQ(store->statusMessage(), "Pasted settings → open.jpg") << "one selected photo in Develop: the open one";
  EXPECT_EQ(store->session().doc().recipe.value("exposure"), 1);
  EXPECT_EQ(store->session().history().last().label(), "Paste Settings");
  EXPECT_FALSE(onDisk(2)) << "the selected photo is untouched";

  store->session().setDoc(withExposure(0));
  store->session().commit("Reset");
  // The sync time of zero is a marker: a paste that counted as a sync would replace it.
  store->recipeStore().save(withExposure(0.3), std::nullopt, std::nullopt, QDateTime::fromSecsSinceEpoch(0), id(1));
  select({0, 1, 2});
  store->pasteSettings();
  EXPECT_EQ(store->statusMessage(), "Pasted settings → 3 photos");
  EXPECT_EQ(store->session().doc().recipe.value("exposure"), 1);
  EXPECT_EQ(store->session().history().last().label(), "Paste Settings");
  EXPECT_TRUE(store->session().versions().isEmpty()) << "the open photo gets no safety version";
  const auto a = onDisk(1);
  ASSERT_TRUE(a);
  EXPECT_EQ(labels(a), (QStringList{"Open", "Pasted Settings"}));
  EXPECT_EQ(a->lastSyncedAt, QDateTime::fromSecsSinceEpoch(0)) << "a paste is no sync";
  EXPECT_FALSE(store->syncedTodayStore().isSyncedToday(id(2)));

  store->setModule(shell::WorkspaceModule::Library);
  // In the Library a single selected photo is the target itself, so the message counts it instead
  // of naming open.jpg.
  select({3});
  store->pasteSettings();
  EXPECT_EQ(store->statusMessage(), "Pasted settings → 1 photo");
}

TEST_F(LibraryStoreSettingsSyncTest, PastingThePreviousPhotoAndNothingWithoutAClipboard) {
  select({0, 1});
  store->pasteSettings();
  EXPECT_FALSE(onDisk(1)) << "an empty clipboard pastes nothing";
  store->pasteFromPreviousPhoto();
  EXPECT_TRUE(store->statusMessage().isEmpty()) << "no photo was open before this one";

  // Opening a.jpg makes open.jpg the previous photo, whose exposure 1 the paste then brings over.
  store->open(photos[1]);
  engine->opens.last().answer(bridge::PhotoMeta{.id = "e1", .name = "a.jpg", .width = 60, .height = 40});
  ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == id(1); }));
  store->pasteFromPreviousPhoto();
  EXPECT_EQ(store->statusMessage(), "Pasted previous settings → a.jpg");
  EXPECT_EQ(store->session().doc().recipe.value("exposure"), 1);
}

TEST_F(LibraryStoreSettingsSyncTest, AutoSyncSpreadsEachCommitsKeysToTheOtherSelectedPhotos) {
  bridge::EditDoc framed = withExposure(0.2);
  // The crop and stamp are set on the target alone; a broadcast of the whole edit instead of the
  // committed keys would overwrite them.
  framed.crop.w = 0.5;
  framed.stamp.on = true;
  store->recipeStore().save(framed, std::nullopt, std::nullopt, std::nullopt, id(1));
  store->recipeStore().flush();
  select({0, 1, 2});
  store->gradedThumbCache().store(QImage(4, 4, QImage::Format_RGB32), id(1), "old");

  store->session().binding("exposure", 0).write(1.5);
  store->session().commit("Exposure");
  EXPECT_FALSE(onDisk(2)) << "auto sync is off";

  store->setAutoSyncEnabled(true);
  // Exposure and contrast are committed apart, so the second broadcast must build on the first
  // one's unsaved result and not on the older file.
  store->session().binding("exposure", 0).write(1.6);
  store->session().commit("Exposure");
  store->session().binding("contrast", 0).write(0.4);
  store->session().commit("Contrast");  // well inside the write delay of the first
  const auto a = onDisk(1), b = onDisk(2);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->toEditDoc().recipe.value("exposure"), 1.6) << "the first broadcast's key survives the second";
  EXPECT_EQ(a->toEditDoc().recipe.value("contrast"), 0.4);
  EXPECT_EQ(a->toEditDoc().crop.w, 0.5);
  EXPECT_TRUE(a->toEditDoc().stamp.on);
  // Unlike a sync asked for by hand, a broadcast adds no history step, and below no safety
  // version, though it does set the sync time.
  EXPECT_FALSE(a->history.has_value() && !a->history->isEmpty());
  EXPECT_TRUE(a->lastSyncedAt);
  EXPECT_FALSE(store->gradedThumbCache().image(id(1)));
  EXPECT_EQ(b->toEditDoc().recipe.value("exposure"), 1.6);
  EXPECT_FALSE(b->versions.has_value() && !b->versions->isEmpty());
  EXPECT_TRUE(store->syncedTodayStore().isSyncedToday(id(2)));
  EXPECT_FALSE(onDisk(3)) << "not selected";

  // Auto sync is still on, but without a second selected photo the commit of 0.1 stays with
  // open.jpg and a.jpg keeps 1.6.
  select({0});
  store->session().binding("exposure", 0).write(0.1);
  store->session().commit("Exposure");
  EXPECT_EQ(onDisk(1)->toEditDoc().recipe.value("exposure"), 1.6) << "only the open photo selected";
}

}  // namespace
}  // namespace vornel::library::test
