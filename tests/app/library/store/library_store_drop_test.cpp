/*
 * Drops real folders and files on the library store and checks where each kind ends up: a folder
 * becomes a root, a supported photo goes to the engine, and an unsupported format brings a failure
 * toast and a tally kept in the defaults. The tests compare the store's status, toasts and module
 * with the opens the engine recorded. A true result from handleDrop means something in the drop
 * was used.
 */
#include "library/recent_items_store.h"
#include "basics/app_storage_keys.h"
#include "store_fixture.h"

#include <QDir>
#include <QFile>

namespace vornel::library::test {
namespace {

class LibraryStoreDropTest : public StoreFixture {
 protected:
  void SetUp() override { makeStore(); }

  // May be called again for the same name, since mkpath succeeds on a folder that exists; the root
  // test drops “one” twice this way.
  QUrl folder(const QString &name) {
    QDir(dir.path()).mkpath(name);
    return QUrl::fromLocalFile(dir.filePath(name));
  }
  // Leaves an empty file, closed when f goes out of scope. With no content to inspect, its format
  // can be told only from its name.
  QUrl file(const QString &name) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return QUrl::fromLocalFile(dir.filePath(name));
  }
  // Maps a lower-case extension to a count, so x.CR2 and y.cr2 share the key cr2.
  QVariantMap rejected() const { return defaults->dictionary(shell::AppStorageKeys::rejectedFormats); }
};

TEST_F(LibraryStoreDropTest, FoldersBecomeRootsAndAreCounted) {
  store->setModule(shell::WorkspaceModule::Develop);
  EXPECT_TRUE(store->handleDrop({folder("one")}));
  EXPECT_EQ(store->statusMessage(), "Added folder to library");
  EXPECT_EQ(store->module(), shell::WorkspaceModule::Library);
  ASSERT_EQ(store->toasts().items().size(), 1);
  EXPECT_EQ(store->toasts().items().first().kind, kit::ToastKind::Success);

  // A folder that already is a root counts as added.
  EXPECT_TRUE(store->handleDrop({folder("one"), folder("two"), folder("three")}));
  EXPECT_EQ(store->statusMessage(), "Added 3 folders to library");
  // The two drops held four folder URLs, but “one” came twice, so three roots and three recent
  // items remain.
  EXPECT_EQ(store->folders().rootURLs().size(), 3);
  EXPECT_EQ(store->recentItems().items().size(), 3);
}

TEST_F(LibraryStoreDropTest, TheFirstSupportedPhotoOpensAndFoldersAreAddedSilently) {
  EXPECT_TRUE(store->handleDrop({file("notes.txt"), folder("trip"), file("a.jpg"), file("b.jpg")}));
  // notes.txt comes first and is passed over, a.jpg opens and b.jpg does not. The status speaks of
  // the opening alone, though the folder did become a root.
  ASSERT_EQ(engine->opens.size(), 1);
  EXPECT_EQ(engine->opens.first().request, dir.filePath("a.jpg"));
  EXPECT_EQ(store->module(), shell::WorkspaceModule::Develop);
  EXPECT_EQ(store->statusMessage(), "Opening…");
  EXPECT_EQ(store->folders().rootURLs().size(), 1);
}

TEST_F(LibraryStoreDropTest, UnsupportedFormatsAreNamedAndCountedOncePerDrop) {
  struct Case {
    QList<QUrl> urls;
    QString message;
  };
  const Case cases[] = {
      {{file("x.CR2"), file("y.cr2")},
       "Canon CR2 isn't supported yet — Vornel reads DNG, Sony ARW, Canon CR3, and Nikon NEF RAW today."},
      {{file("scan.tiff")}, "TIFF isn't supported — Vornel opens JPEG, PNG, WebP, and HEIC."},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(store->handleDrop(c.urls));
    EXPECT_EQ(store->statusMessage(), c.message);
    EXPECT_EQ(store->toasts().items().last().kind, kit::ToastKind::Failure);
  }
  // Two CR2 files in one drop add 1, not 2; the drop below adds the second.
  EXPECT_EQ(rejected().value("cr2").toInt(), 1);
  EXPECT_EQ(rejected().value("tiff").toInt(), 1);
  EXPECT_FALSE(store->handleDrop({file("z.cr2")}));
  EXPECT_EQ(rejected().value("cr2").toInt(), 2);
}

// Added as a root, a camera card's folder of RAW files the library cannot
// read says how many of them stay out of the grid.
TEST_F(LibraryStoreDropTest, AnAddedFolderTellsHowManyRawFilesStayOut) {
  const QUrl card = folder("card");
  for (const char *name : {"card/IMG_0001.CR2", "card/IMG_0002.CR2", "card/IMG_0003.jpg"}) file(name);
  EXPECT_TRUE(store->handleDrop({card}));
  const QString text = QStringLiteral(
      "2 Canon CR2 files in “card” were left out — Vornel reads DNG, Sony ARW, Canon CR3, and Nikon NEF RAW today.");
  // The message may come after handleDrop has returned, so the test waits for it. Two of the three
  // files count, as the JPEG is readable. The folder itself was accepted, hence a warning and no
  // tally.
  ASSERT_TRUE(waitFor([&] { return store->statusMessage() == text; }));
  EXPECT_EQ(store->toasts().items().last().kind, kit::ToastKind::Warning);
  EXPECT_TRUE(rejected().isEmpty());
}

// The open panel takes a typed name past its filter, and a recent item or a
// file handed over at launch names any file: none reaches the engine unless
// the library supports it.
TEST_F(LibraryStoreDropTest, EveryRoadToDevelopRefusesAnUnsupportedFile) {
  struct Case {
    QString name;
    QString message;
  };
  const Case cases[] = {
      {"IMG_0001.CR2",
       "Canon CR2 isn't supported yet — Vornel reads DNG, Sony ARW, Canon CR3, and Nikon NEF RAW today."},
      {"scan.tif", "TIFF isn't supported — Vornel opens JPEG, PNG, WebP, and HEIC."},
      {"notes.txt", "TXT isn't supported — Vornel opens JPEG, PNG, WebP, and HEIC."},
  };
  for (const Case &c : cases) {
    const QUrl url = file(c.name);
    openPanel->choice = url;
    store->openPhoto();
    EXPECT_EQ(store->statusMessage(), c.message) << c.name.toStdString();
    store->openInDevelop(url.toLocalFile());
    EXPECT_EQ(store->statusMessage(), c.message) << c.name.toStdString();
  }
  EXPECT_TRUE(engine->opens.isEmpty());
  EXPECT_EQ(store->module(), shell::WorkspaceModule::Library);
  // One CR2 file refused on two roads, the panel and openInDevelop, counts twice.
  EXPECT_EQ(rejected().value("cr2").toInt(), 2);
  EXPECT_TRUE(store->recentItems().items().isEmpty());
}

TEST_F(LibraryStoreDropTest, NothingUsableChangesNothing) {
  const QString before = store->statusMessage();
  EXPECT_FALSE(store->handleDrop({}));
  // A text file in a drop draws no message, unlike one chosen in the open panel. gone.jpg has a
  // supported name but was never created, so the name alone is not enough.
  EXPECT_FALSE(store->handleDrop({file("notes.txt"), QUrl::fromLocalFile(dir.filePath("gone.jpg"))}));
  EXPECT_EQ(store->statusMessage(), before);
  EXPECT_TRUE(store->toasts().items().isEmpty());
  EXPECT_TRUE(engine->opens.isEmpty());

  // With a folder, an unsupported file is neither reported nor counted.
  EXPECT_TRUE(store->handleDrop({file("x.cr2"), folder("f")}));
  EXPECT_EQ(store->statusMessage(), "Added folder to library");
  EXPECT_TRUE(rejected().isEmpty());
}

}  // namespace
}  // namespace vornel::library::test
