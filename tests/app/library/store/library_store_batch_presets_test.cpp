/*
 * Applies a preset to the photos selected in the grid as one batch, then checks what applying,
 * undoing and redoing leave behind. The fixture makes a store listing three photos; a test selects
 * some by index and applies a preset, which acts on the selection standing at that moment, so
 * selecting comes first. Results are read from the saved sidecars and the store's messages, and
 * for a photo open in the editor from the session. One batch history is shared by the steps of a
 * test, so their order decides what undo and redo reach.
 */
#include "store_fixture.h"

#include "session/edit_session.h"

namespace vornel::library::test {
namespace {

class LibraryStoreBatchPresetTest : public StoreFixture {
 protected:
  void SetUp() override {
    makeStore();
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) photos.append(photo(name, 10, true));
    listPhotos(photos);
  }

  // Holds exposure as its only recipe key, so a test can tell replaced values from kept ones, and
  // a three-point curve that can be recognised by its size.
  static bridge::PresetInfo preset(const QString &name, double exposure, bool withStamp = false) {
    bridge::PresetInfo info;
    info.name = name;
    info.global = {{"exposure", exposure}};
    info.curves.rgb = {{0, 0}, {0.5, 0.55}, {1, 1}};
    info.withStamp = withStamp;
    return info;
  }

  // The first index becomes the context's lead photo, so the list must not be empty. The ids go
  // into a set, so a repeated index counts once.
  void select(std::initializer_list<int> indices) {
    QSet<QString> ids;
    for (int i : indices) ids.insert(photos[i].id);
    store->activatePhotoCommandContext(photos[*indices.begin()].id, ids);
  }

  // Plays the engine's part by answering the open request. Both waits look for any open at all, so
  // they hold only for the first photo opened in a test. A failed assertion leaves just this
  // helper, and the test goes on.
  void openPhoto(int index) {
    store->open(photos[index]);
    ASSERT_TRUE(waitFor([&] { return !engine->opens.isEmpty(); }));
    // The engine's id differs from the library id, under which sidecars are looked up.
    engine->opens.last().answer(bridge::PhotoMeta{
        .id = "engine-" + photos[index].filename, .name = photos[index].filename, .width = 600, .height = 400});
    ASSERT_TRUE(waitFor([&] { return store->session().photoId().has_value(); }));
  }

  std::optional<bridge::RecipeSidecar> sidecar(int index) {
    return store->recipeStore().currentSidecar(photos[index].id);
  }

  // A photo without a sidecar and one without history both give an empty list.
  QStringList historyLabels(int index) {
    QStringList labels;
    if (const auto saved = sidecar(index))
      for (const bridge::HistoryStepSidecar &step : saved->history.value_or(QList<bridge::HistoryStepSidecar>{}))
        labels.append(step.label);
    return labels;
  }

  QList<LibraryPhoto> photos;
};

TEST_F(LibraryStoreBatchPresetTest, ANeverEditedPhotoTakesTheLookAndUndoLeavesNoTrace) {
  store->applyPresetToGridSelection(preset("Warm Fade", 0.6));
  EXPECT_TRUE(store->libraryBatchHistory().isEmpty()) << "nothing selected";
  EXPECT_TRUE(store->toasts().items().isEmpty());

  select({0});
  // Set before the batch, so that the check after the undo has a mark to find gone.
  store->syncedTodayStore().set(photos[0].id, QDateTime::currentDateTimeUtc());
  store->applyPresetToGridSelection(preset("Warm Fade", 0.6));
  EXPECT_EQ(store->statusMessage(), "Applied Warm Fade → 1 photo");
  const auto saved = sidecar(0);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->toEditDoc().recipe.value("exposure"), 0.6);
  EXPECT_EQ(saved->toEditDoc().selectedPreset, "Warm Fade");
  EXPECT_EQ(historyLabels(0), (QStringList{"Open", "Preset: Warm Fade"}));
  // Absent and empty version lists both pass.
  EXPECT_FALSE(saved->versions.has_value() && !saved->versions->isEmpty()) << "no edits before: no safety version";
  EXPECT_TRUE(store->editedStateStore().hasEdits(photos[0].id));
  EXPECT_EQ(store->libraryUndoTitle(), "Undo Apply Preset Warm Fade");

  store->undoLibraryBatch();
  EXPECT_FALSE(sidecar(0).has_value());
  EXPECT_FALSE(store->editedStateStore().hasEdits(photos[0].id));
  EXPECT_FALSE(store->syncedTodayStore().isSyncedToday(photos[0].id));
  EXPECT_EQ(store->actionHUD().text(), QString("Undid · Apply Preset Warm Fade"));
  EXPECT_EQ(store->libraryRedoTitle(), "Redo Apply Preset Warm Fade");
  store->redoLibraryBatch();
  EXPECT_EQ(historyLabels(0), (QStringList{"Open", "Preset: Warm Fade"}));
  EXPECT_EQ(store->actionHUD().text(), QString("Redid · Apply Preset Warm Fade"));
}

TEST_F(LibraryStoreBatchPresetTest, ANewBatchAfterAnUndoDropsTheRedoTail) {
  select({0});
  store->applyPresetToGridSelection(preset("A", 0.1));
  store->applyPresetToGridSelection(preset("B", 0.2));
  store->undoLibraryBatch();
  // A and B are applied and B is undone, so C takes B's place: the history is A, C with the index
  // at 2, its end, and nothing is left to redo.
  store->applyPresetToGridSelection(preset("C", 0.3));
  QStringList labels;
  for (const LibraryBatchTransaction &step : store->libraryBatchHistory()) labels.append(step.label);
  EXPECT_EQ(labels, (QStringList{"Apply Preset A", "Apply Preset C"}));
  EXPECT_EQ(store->libraryBatchHistoryIndex(), 2);
  EXPECT_FALSE(store->canRedoLibraryBatch());
}

TEST_F(LibraryStoreBatchPresetTest, AStamplessPresetTurnsTheStampOffAndKeepsItsText) {
  bridge::EditDoc stamped;
  stamped.recipe = {{"exposure", 0.2}, {"contrast", 10.0}};
  stamped.stamp.on = true;
  stamped.stamp.text = "’24 3 1";
  // Saved straight to the store with no versions, so the one found at the end comes from the
  // batch.
  store->recipeStore().save(stamped, std::nullopt, std::nullopt, std::nullopt, photos[1].id);
  select({1});
  store->applyPresetToGridSelection(preset("Plain", 0.5, false));
  const bridge::EditDoc doc = sidecar(1)->toEditDoc();
  EXPECT_FALSE(doc.stamp.on);
  EXPECT_EQ(doc.stamp.text, "’24 3 1");
  EXPECT_EQ(doc.recipe.value("exposure"), 0.5);
  EXPECT_EQ(doc.recipe.value("contrast"), 10.0) << "keys the preset does not hold stay";
  EXPECT_EQ(doc.curves.rgb.size(), 3);
  ASSERT_TRUE(sidecar(1)->versions.has_value());
  EXPECT_EQ(sidecar(1)->versions->last().name, "Before Preset");
}

// Writing the whole snapshot back would lose what was done to a photo after
// the batch: such a photo keeps its state, and the user is told.
TEST_F(LibraryStoreBatchPresetTest, UndoKeepsWorkDoneAfterTheBatch) {
  select({0, 1});
  store->applyPresetToGridSelection(preset("Warm Fade", 0.6));
  bridge::EditDoc later = sidecar(1)->toEditDoc();
  later.recipe["contrast"] = 25.0;
  // The history is saved back unchanged, so only the contrast tells this later work from what the
  // batch wrote.
  const auto history = sidecar(1)->history;
  store->recipeStore().save(later, sidecar(1)->versions, history, std::nullopt, photos[1].id);

  store->undoLibraryBatch();
  EXPECT_FALSE(sidecar(0).has_value()) << "untouched since: restored";
  ASSERT_TRUE(sidecar(1).has_value());
  EXPECT_EQ(sidecar(1)->toEditDoc(), later);
  EXPECT_EQ(sidecar(1)->history, history);
  EXPECT_EQ(store->statusMessage(), "Kept later edits on 1 photo");
  EXPECT_EQ(store->toasts().items().last().kind, kit::ToastKind::Warning);
  // Keeping one photo's later edits does not stop the batch from counting as undone.
  EXPECT_EQ(store->actionHUD().text(), QString("Undid · Apply Preset Warm Fade"));
}

TEST_F(LibraryStoreBatchPresetTest, TheOpenPhotoChangesThroughTheSessionBothWays) {
  openPhoto(0);
  const bridge::EditDoc opened = store->session().doc();
  select({0, 1, 2});
  store->applyPresetToGridSelection(preset("Warm Fade", 0.6));
  EXPECT_EQ(store->statusMessage(), "Applied Warm Fade → 3 photos");
  EXPECT_EQ(store->session().doc().recipe.value("exposure"), 0.6);
  EXPECT_EQ(store->session().history().last().label(), "Preset: Warm Fade");

  store->undoLibraryBatch();
  EXPECT_EQ(store->session().doc().recipe, opened.recipe);
  // Undo adds a step of its own to the open photo's history, so the last label names the undo.
  EXPECT_EQ(store->session().history().last().label(), "Undo Apply Preset Warm Fade");
  EXPECT_FALSE(store->session().activePresetTarget().has_value());

  // The undo's own step is no later edit: redo restores the look.
  store->redoLibraryBatch();
  EXPECT_EQ(store->session().doc().recipe.value("exposure"), 0.6);
  EXPECT_EQ(store->session().history().last().label(), "Redo Apply Preset Warm Fade");
  EXPECT_NE(store->statusMessage(), "Kept later edits on 1 photo");
}

}  // namespace
}  // namespace vornel::library::test
