/*
 * Checks the two stores that scan saved edits in the background: one knows which photos are
 * edited, the other which had their edits synced today. A test writes photo files and saves edits
 * for them, hands the photos to a store and runs the event loop until the store signals a change.
 * Values set by hand take effect at once and outrank a scan that is still running. The recipe
 * store is shared by all scans of a test and lies with the photos in one temporary folder.
 */
#include "library/edited_state_store.h"
#include "library/synced_today_store.h"

#include "document/recipe_sidecar_store.h"
#include "library_fixtures.h"
#include "qt_event_loop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

using test::runEventLoopFor;
using test::runEventLoopUntil;

constexpr int timeoutMs = 30'000;
// The stores get this as their clock, so "today" does not depend on when the tests run.
const QDateTime noon(QDate(2024, 5, 10), QTime(12, 0));

class SidecarScanStoresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureCoreApplication();
    recipes = std::make_unique<bridge::RecipeSidecarStore>(root.filePath("recipes"));
  }

  // Makes the record alone; a photo that is not passed through edited() has neither file nor saved
  // edit.
  LibraryPhoto photo(const QString &name) const {
    const QString path = root.filePath("photos/" + name);
    LibraryPhoto p;
    p.id = path;
    p.url = QUrl::fromLocalFile(path);
    return p;
  }

  // A photo file with a saved edit of that exposure and sync time.
  LibraryPhoto edited(const QString &name, double exposure, std::optional<QDateTime> syncedAt = std::nullopt) {
    const LibraryPhoto p = photo(name);
    // The file must be there before the edit is saved, as a moved photo is later recognised by its
    // content. The name is part of the bytes, so that photos of different names do not share
    // content.
    EXPECT_TRUE(test::writeFiles(root.filePath("photos"), {name}, "photo bytes of " + name.toUtf8()));
    bridge::EditDoc doc;
    doc.recipe = {{"exposure", exposure}};
    recipes->save(doc, std::nullopt, std::nullopt, syncedAt, p.id);
    // The edit has to be written out before a scan looks for it.
    recipes->flush();
    return p;
  }

  QByteArray recipeFolderDigest() const {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(root.filePath("recipes"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext()) files << it.next();
    // A folder is listed in no fixed order, so the paths are sorted before hashing. They are
    // hashed along with the contents, so that a renamed, added or removed file shows too.
    files.sort();
    for (const QString &file : files) {
      QFile f(file);
      f.open(QIODevice::ReadOnly);
      hash.addData(file.toUtf8());
      hash.addData(f.readAll());
    }
    return hash.result();
  }

  QTemporaryDir root;
  // Declared after `root`, so that it is destroyed before the folder it writes to.
  std::unique_ptr<bridge::RecipeSidecarStore> recipes;
  const bridge::Recipe defaults{{"exposure", 0.0}};
};

TEST_F(SidecarScanStoresTest, SyncedTodayMeansSyncedOnTheClocksDay) {
  const LibraryPhoto morning = edited("morning.jpg", 0.5, noon.addSecs(-4 * 3600));
  // Only 12 hours and 1 minute before noon, yet on the day before: the calendar day counts, not
  // the last 24 hours. The morning photo was synced at 08:00 of the same day.
  const LibraryPhoto lastNight = edited("night.jpg", 0.5, QDateTime(QDate(2024, 5, 9), QTime(23, 59)));
  const LibraryPhoto never = edited("never.jpg", 0.5);
  const LibraryPhoto bare = photo("bare.jpg");
  SyncedTodayStore store([] { return noon; });
  int changes = 0;
  QObject::connect(&store, &SidecarScanStore::changed, [&] { ++changes; });
  store.ensureScored({morning, lastNight, never, bare}, *recipes);
  ASSERT_TRUE(runEventLoopUntil([&] { return changes == 1; }, timeoutMs));
  EXPECT_EQ(store.syncedTodayPaths(), QSet<QString>{morning.id});

  store.set(never.id, noon);
  store.set(morning.id, noon.addDays(-1));
  EXPECT_EQ(store.syncedTodayPaths(), QSet<QString>{never.id});
  store.set(never.id, std::nullopt);
  EXPECT_TRUE(store.syncedTodayPaths().isEmpty());
  // One signal for the whole scan and one for each of the three set() calls.
  EXPECT_EQ(changes, 4);
}

TEST_F(SidecarScanStoresTest, EditedMeansDifferentFromTheDefaultLook) {
  // b has a saved edit, but its exposure equals the default; c has no edit at all. Neither counts
  // as edited.
  const QList<LibraryPhoto> photos{edited("a.jpg", 0.7), edited("b.jpg", 0.0), photo("c.jpg")};
  EditedStateStore store;
  int changes = 0;
  QObject::connect(&store, &SidecarScanStore::changed, [&] { ++changes; });
  store.ensureScored(photos, *recipes, defaults);
  // The same photos again: already claimed, no second scan.
  store.ensureScored(photos, *recipes, defaults);
  ASSERT_TRUE(runEventLoopUntil([&] { return changes >= 1; }, timeoutMs));
  // Leaves time for a second scan, had one been started, to signal.
  runEventLoopFor(200);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(store.hasEdits(photos[0].id));
  EXPECT_FALSE(store.hasEdits(photos[1].id));
  EXPECT_FALSE(store.hasEdits(photos[2].id));
}

TEST_F(SidecarScanStoresTest, AScanThatFindsNothingStaysSilent) {
  EditedStateStore store;
  int changes = 0;
  QObject::connect(&store, &SidecarScanStore::changed, [&] { ++changes; });
  // Neither photo differs from the default look, so this scan has nothing to report.
  store.ensureScored({edited("b.jpg", 0.0), photo("c.jpg")}, *recipes, defaults);
  // A later scan that does find something shows the first one has ended.
  store.ensureScored({edited("a.jpg", 1.0)}, *recipes, defaults);
  ASSERT_TRUE(runEventLoopUntil([&] { return changes == 1; }, timeoutMs));
  runEventLoopFor(200);
  EXPECT_EQ(changes, 1);
}

TEST_F(SidecarScanStoresTest, SetClaimsThePathAndWinsOverARunningScan) {
  const LibraryPhoto a = edited("a.jpg", 0.7);
  const LibraryPhoto b = edited("b.jpg", 0.8);
  const LibraryPhoto c = edited("c.jpg", 0.0);
  EditedStateStore store;
  int changes = 0;
  QObject::connect(&store, &SidecarScanStore::changed, [&] { ++changes; });
  // c is set before any scan: edited at once, and never read.
  store.set(c.id, true);
  EXPECT_TRUE(store.hasEdits(c.id));
  // a is cleared while the scan that will find it edited runs.
  store.ensureScored({a, b, c}, *recipes, defaults);
  store.set(a.id, false);
  // Two signals come from the set() calls and the third from the scan.
  ASSERT_TRUE(runEventLoopUntil([&] { return changes == 3; }, timeoutMs));
  // a stays out although its saved edit differs from the default, c stays in although its own does
  // not, and b comes from the scan.
  EXPECT_EQ(store.editedPaths(), (QSet<QString>{b.id, c.id}));
}

TEST_F(SidecarScanStoresTest, AStoreGoneBeforeItsScanEndsMergesNothing) {
  auto store = std::make_unique<EditedStateStore>();
  store->ensureScored({edited("a.jpg", 0.7)}, *recipes, defaults);
  store.reset();
  // Lets the scan end and its result arrive with the store already gone; the test passes when
  // nothing then touches the store.
  runEventLoopFor(300);
}

TEST_F(SidecarScanStoresTest, AMovedPhotoIsFoundByItsContentWithoutWriting) {
  const LibraryPhoto original = edited("a.jpg", 0.7, noon);
  const LibraryPhoto moved = photo("moved/a.jpg");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(moved.id).path()));
  // The content stays the same while the edit remains saved under the old path.
  ASSERT_TRUE(QFile::rename(original.id, moved.id));
  const QByteArray before = recipeFolderDigest();

  EditedStateStore edits;
  SyncedTodayStore synced([] { return noon; });
  edits.ensureScored({moved}, *recipes, defaults);
  synced.ensureScored({moved}, *recipes);
  // The two stores scan independently and may end in either order, so the wait is for both.
  ASSERT_TRUE(runEventLoopUntil([&] { return edits.hasEdits(moved.id) && synced.isSyncedToday(moved.id); }, timeoutMs));
  // Finding the edit by content must not save it again under the new path.
  EXPECT_EQ(recipeFolderDigest(), before);
}

TEST_F(SidecarScanStoresTest, ACopyOfAnEditedPhotoIsNotEditedWhileItsOriginalIs) {
  const LibraryPhoto original = edited("a.jpg", 0.7);
  const LibraryPhoto copy = photo("exports/a copy.jpg");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(copy.id).path()));
  ASSERT_TRUE(QFile::copy(original.id, copy.id));

  EditedStateStore edits;
  // The copy comes first, so that the order of the list cannot be what favours the original.
  edits.ensureScored({copy, original}, *recipes, defaults);
  ASSERT_TRUE(runEventLoopUntil([&] { return edits.hasEdits(original.id); }, timeoutMs));
  // One scan hands in its results together, so the copy has been judged by the time the original
  // is known to be edited.
  EXPECT_FALSE(edits.hasEdits(copy.id));
}

}  // namespace
}  // namespace vornel::library
