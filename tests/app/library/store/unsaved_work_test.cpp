/*
 * Checks what the user is asked before quitting when edits can't be written. The first test
 * compares the wording made from plain UnsavedWork values. The others run a whole store in a
 * temporary folder, where saveBeforeQuit() writes what is pending and returns what still fails;
 * they read the sidecars from disk, because the store's own memory would hide a failed write.
 */
#include "document/recipe_sidecar_io.h"
#include "library/store/unsaved_work.h"
#include "session/edit_session.h"
#include "store_fixture.h"
#include "support/file_size_limit.h"

#include <QFile>

namespace vornel::library::test {
namespace {

TEST(UnsavedWorkTest, TheQuestionNamesWhatWouldBeLost) {
  // An empty message also stands for work that is empty, and the loop checks the two against each
  // other.
  struct Case {
    const char *name;
    UnsavedWork work;
    QString message;
    QString informativeText;
  };
  const QString quitting = QStringLiteral(
      "If you quit now, these changes are lost. To keep them, don’t quit: once Vornel’s data folder can be written "
      "again, quitting saves them.");
  QStringList twelve;
  // Pads the number to two digits, IMG_01 to IMG_12, so that name order is also number order.
  for (int i = 1; i <= 12; ++i) twelve.append(QStringLiteral("/p/IMG_%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
  // Photos are sorted by file name and not by path, so /c/Lake.jpg comes before /a/Sea.jpg. Eight
  // names are listed at most here: of twelve, 12 - 8 = 4 are only counted. A single photo is named
  // in the message and so not listed again below it.
  const Case cases[] = {
      {"nothing", {}, {}, {}},
      {"one photo",
       {{"/photos/Lake.jpg"}, "No space left on device", false},
       "Edits to Lake.jpg couldn’t be saved",
       "Writing them failed: No space left on device.\n" + quitting},
      {"photos in name order",
       {{"/b/Tree.jpg", "/a/Sea.jpg", "/c/Lake.jpg"}, std::nullopt, false},
       "Edits to 3 photos couldn’t be saved",
       "Lake.jpg, Sea.jpg and Tree.jpg.\n" + quitting},
      {"many photos are counted",
       {twelve, std::nullopt, false},
       "Edits to 12 photos couldn’t be saved",
       "IMG_01.jpg, IMG_02.jpg, IMG_03.jpg, IMG_04.jpg, IMG_05.jpg, IMG_06.jpg, IMG_07.jpg, IMG_08.jpg and 4 more.\n" +
           quitting},
      {"presets", {{}, std::nullopt, true}, "Your presets couldn’t be saved", quitting},
      {"a photo and presets",
       {{"/photos/Lake.jpg"}, "File too large", true},
       "Edits to Lake.jpg and your presets couldn’t be saved",
       "Writing them failed: File too large.\n" + quitting},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.work.isEmpty(), c.message.isEmpty()) << c.name;
    if (c.work.isEmpty()) continue;
    EXPECT_EQ(c.work.message(), c.message) << c.name;
    EXPECT_EQ(c.work.informativeText(), c.informativeText) << c.name;
  }
}

class SaveBeforeQuitTest : public StoreFixture {
 protected:
  void SetUp() override { makeStore(); }

  void saveEdits(const QString &photo, double exposure) {
    store->recipeStore().save(bridge::EditDoc{.recipe = {{"exposure", exposure}}}, std::nullopt, std::nullopt,
                              std::nullopt, photo);
  }
  // Gives nullopt both when there is no sidecar file and when it can't be decoded.
  std::optional<double> exposureOnDisk(const QString &photo) const {
    QFile file(store->recipeStore().fileURL(photo).toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const auto sidecar = bridge::decodeRecipeSidecar(file.readAll());
    return sidecar ? sidecar->recipe.value("exposure") : std::optional<double>();
  }
};

// With the data folder full the writes fail again, and the question names
// every photo whose edits would be lost; once there is room, the same call
// writes them and nothing needs asking.
TEST_F(SaveBeforeQuitTest, WhatStillFailsIsNamedAndWhatSucceedsIsOnDisk) {
  const QString lake = dir.filePath("library/Lake.jpg");
  const QString tree = dir.filePath("library/Tree.jpg");
  {
    // No sidecar or preset file fits in 16 bytes, so each write fails until this object goes out
    // of scope.
    const vornel::test::FileSizeLimit full(16);
    saveEdits(lake, 1);
    saveEdits(tree, 2);
    store->presetStore().save("Warm", {{"temperature", 0.2}}, bridge::CurvesM::identity,
                              presets::PresetProvenance::User, std::nullopt);
    // Makes the first attempt fail now, so that saveBeforeQuit() has to try again edits that have
    // already failed once.
    store->recipeStore().flush();  // the first failures, as the toasts report them

    const UnsavedWork work = store->saveBeforeQuit();
    QStringList paths = work.photoPaths;
    // Sorted so that the test doesn't depend on the order in which the failures are reported.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{lake, tree}));
    EXPECT_EQ(work.reason, QStringLiteral("File too large"));
    EXPECT_TRUE(work.presets);
    EXPECT_EQ(work.message(), QStringLiteral("Edits to 2 photos and your presets couldn’t be saved"));
  }
  EXPECT_EQ(exposureOnDisk(lake), std::nullopt);

  // Nothing is edited again in between, so this passes only if the store kept the edits and the
  // preset after both failures.
  const UnsavedWork work = store->saveBeforeQuit();
  EXPECT_TRUE(work.isEmpty()) << work.message().toStdString();
  EXPECT_EQ(exposureOnDisk(lake), 1);
  EXPECT_EQ(exposureOnDisk(tree), 2);
  QFile presets(store->presetStore().filePath());
  ASSERT_TRUE(presets.open(QIODevice::ReadOnly));
  EXPECT_TRUE(presets.readAll().contains("Warm"));
}

// A slider burst still going when the user quits is saved before the
// question is asked.
TEST_F(SaveBeforeQuitTest, TheOpenPhotosBurstIsSavedFirst) {
  const QString photo = dir.filePath("library/a.jpg");
  openAnswered(photo, "engine-a");
  bridge::EditDoc doc = store->session().doc();
  doc.recipe["exposure"] = 0.5;
  store->session().setDoc(doc);
  // The event loop doesn't run between this and the next call, so a commit waiting for it has to
  // be finished by saveBeforeQuit() itself.
  store->session().commitSoon("Exposure", std::nullopt);

  EXPECT_TRUE(store->saveBeforeQuit().isEmpty());
  // The sidecar is found by the photo's path, not by the id the engine gave it.
  EXPECT_EQ(exposureOnDisk(photo), 0.5);
}

}  // namespace
}  // namespace vornel::library::test
