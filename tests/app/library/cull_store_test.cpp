/*
 * Tests the store that holds each photo's rating and flag, keyed by photo id. A load reads the
 * marks in the background and merges them in one step, announced by one statesChanged, so the
 * tests count signals and run the event loop until the count they expect. Some read real files
 * with sidecar or embedded XMP; others use a gated reader that holds reads back, which lets a test
 * act while a load is under way. What matters most is who wins when a file's marks meet newer ones
 * set in the program.
 */
#include "library/cull_store.h"

#include "library_fixtures.h"
#include "qt_event_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace vornel::library {
namespace {

using test::runEventLoopUntil;
using test::writeFiles;

constexpr int timeoutMs = 30'000;

// The id is the path itself, so the same string finds a photo in the store and in a gated reader's
// table.
LibraryPhoto photoAt(const QString &path, bool isRaw = false, std::optional<QString> sidecar = std::nullopt) {
  LibraryPhoto photo;
  photo.id = path;
  photo.url = QUrl::fromLocalFile(path);
  photo.isRaw = isRaw;
  if (sidecar) photo.pairedSidecarURL = QUrl::fromLocalFile(*sidecar);
  return photo;
}

// A reader that answers from a table, and holds every read until released.
class GatedReader {
 public:
  // The function returned keeps a pointer to this gate, so the gate must outlive the reads. The
  // tests declare it before the store, which is thus destroyed first.
  CullStore::Reader reader() {
    return [this](const LibraryPhoto &photo) {
      std::unique_lock lock(mutex);
      // Waiting gives up the mutex, so several reads can be held here at once and release() can
      // still take it.
      opened.wait(lock, [&] { return open; });
      // A photo missing from the table reads as unmarked, not as a failure.
      return MarksRead{answers.value(photo.id)};
    };
  }
  // The gate stays open afterwards: later reads pass without waiting.
  void release() {
    const std::lock_guard lock(mutex);
    open = true;
    opened.notify_all();
  }

  // Filled without the lock, so it has to be complete before a load starts to read it.
  QHash<QString, PhotoCullState> answers;

 private:
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
};

class CullStoreTest : public ::testing::Test {
 protected:
  // Results of a load arrive through the event loop, which needs an application object.
  void SetUp() override { test::ensureCoreApplication(); }
  QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }
  QTemporaryDir folder;
};

TEST_F(CullStoreTest, SettingAnEmptyStateRemovesTheEntry) {
  CullStore store;
  int changes = 0;
  QObject::connect(&store, &CullStore::statesChanged, [&] { ++changes; });
  store.set(PhotoCullState(3, CullFlag::pick), "/p/a.jpg");
  // No stars and no flag equals having no entry: the photo leaves states(), while state() still
  // answers with a default value for it.
  store.set(PhotoCullState(0, CullFlag::none), "/p/a.jpg");
  EXPECT_TRUE(store.states().isEmpty());
  EXPECT_EQ(store.state("/p/a.jpg"), PhotoCullState());
  EXPECT_EQ(changes, 2);
  // The store is already empty, so replacing its states with nothing must not signal: the count
  // stays at 2.
  store.setStates({});
  EXPECT_EQ(changes, 2);
}

TEST_F(CullStoreTest, LoadsMarksFromSidecarsAndEmbeddedXmp) {
  ASSERT_TRUE(writeFiles(folder.path(), {"IMG_1.CR3", "IMG_2.CR3"}));
  ASSERT_TRUE(writeFiles(
      folder.path(), {"IMG_1.xmp"},
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
      R"(<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="4" xmp:Label="Pick"/>)"
      R"(</rdf:RDF></x:xmpmeta>)"));
  // The label differs from the first sidecar's only in its lower-case p. Labels match by exact
  // case, so this photo keeps its 2 stars but gets no flag.
  ASSERT_TRUE(writeFiles(
      folder.path(), {"IMG_2.xmp"},
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
      R"(<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="2" xmp:Label="pick"/>)"
      R"(</rdf:RDF></x:xmpmeta>)"));
  {
    QByteArray jpeg = test::makeExifJpeg(std::nullopt);
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(jpeg.constData()),
                                           static_cast<long>(jpeg.size()));
    image->readMetadata();
    // A rating above the scale is brought down to 5, as the check on IMG_3.JPG shows.
    image->xmpData()["Xmp.xmp.Rating"] = "7";
    image->xmpData()["Xmp.xmp.Label"] = "Rejected";
    image->writeMetadata();
    // The image was opened from memory, so the rewritten file exists only in its io object; it is
    // read back from there and saved to disk.
    Exiv2::BasicIo &io = image->io();
    io.open();
    const Exiv2::DataBuf bytes = io.read(io.size());
    ASSERT_TRUE(writeFiles(folder.path(), {"IMG_3.JPG"},
                           QByteArray(reinterpret_cast<const char *>(bytes.pData_), bytes.size_)));
  }
  ASSERT_TRUE(writeFiles(folder.path(), {"IMG_4.JPG"}, test::makeExifJpeg(std::nullopt)));

  CullStore store;
  int changes = 0;
  QObject::connect(&store, &CullStore::statesChanged, [&] { ++changes; });
  // IMG_5.CR3 is not on disk at all: one absent file must not stop the others from loading.
  store.load({photoAt(path("IMG_1.CR3"), true, path("IMG_1.xmp")), photoAt(path("IMG_2.CR3"), true, path("IMG_2.xmp")),
              photoAt(path("IMG_3.JPG")), photoAt(path("IMG_4.JPG")), photoAt(path("IMG_5.CR3"), true)});
  ASSERT_TRUE(runEventLoopUntil([&] { return changes == 1; }, timeoutMs));
  EXPECT_EQ(store.state(path("IMG_1.CR3")), PhotoCullState(4, CullFlag::pick));
  EXPECT_EQ(store.state(path("IMG_2.CR3")), PhotoCullState(2, CullFlag::none));
  EXPECT_EQ(store.state(path("IMG_3.JPG")), PhotoCullState(5, CullFlag::reject));
  // IMG_1, IMG_2 and IMG_3 have entries; neither the unmarked IMG_4 nor the absent IMG_5 gets one.
  EXPECT_EQ(store.states().size(), 3);
}

// A photo whose sidecar cannot be read shows as such, not as unmarked, on
// a listing and on a read of its own, and stops once its file reads again.
TEST_F(CullStoreTest, APhotoWhoseMarksCannotBeReadIsToldFromAnUnmarkedOne) {
  const QByteArray readable =
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
      R"(<rdf:Description xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="3"/></rdf:RDF></x:xmpmeta>)";
  ASSERT_TRUE(writeFiles(folder.path(), {"IMG_1.CR3", "IMG_2.CR3", "IMG_3.CR3"}));
  // The document type declaration in front is the only difference from the readable sidecar, and
  // it is enough for the marks to be refused.
  ASSERT_TRUE(writeFiles(folder.path(), {"IMG_1.xmp"}, "<!DOCTYPE x:xmpmeta>" + readable));
  ASSERT_TRUE(writeFiles(folder.path(), {"IMG_2.xmp"}, readable));
  const LibraryPhoto unreadable = photoAt(path("IMG_1.CR3"), true, path("IMG_1.xmp"));
  CullStore store;
  int changes = 0;
  QObject::connect(&store, &CullStore::statesChanged, [&] { ++changes; });
  // Three outcomes in one load: marks that can't be read, marks that can, and a photo without a
  // sidecar, which counts as unmarked and must stay out of unreadable().
  store.load({unreadable, photoAt(path("IMG_2.CR3"), true, path("IMG_2.xmp")), photoAt(path("IMG_3.CR3"), true)});
  ASSERT_TRUE(runEventLoopUntil([&] { return changes == 1; }, timeoutMs));
  EXPECT_EQ(store.unreadable(),
            (QHash<QString, QString>{
                {path("IMG_1.CR3"), QStringLiteral("Its ratings and flags can’t be read from its XMP")}}));
  // state() gives the same default as for an unmarked photo, so only unreadable() tells the two
  // apart.
  EXPECT_EQ(store.state(path("IMG_1.CR3")), PhotoCullState());
  EXPECT_EQ(store.state(path("IMG_2.CR3")), PhotoCullState(3, CullFlag::none));

  ASSERT_TRUE(writeFiles(folder.path(), {"IMG_1.xmp"}, readable));
  // Reads this one photo again; success must both remove its message and bring in its rating, in a
  // second signal.
  store.reload(unreadable, {});
  ASSERT_TRUE(runEventLoopUntil([&] { return changes == 2; }, timeoutMs));
  EXPECT_TRUE(store.unreadable().isEmpty());
  EXPECT_EQ(store.state(path("IMG_1.CR3")), PhotoCullState(3, CullFlag::none));
}

TEST_F(CullStoreTest, AnEmptyListClearsTheStatesAtOnce) {
  // The gate stays shut, so the states can only have been cleared by load() itself, without a read
  // or a turn of the event loop.
  GatedReader gate;
  CullStore store(gate.reader());
  store.set(PhotoCullState(2, CullFlag::none), "/p/a.jpg");
  store.load({});
  EXPECT_TRUE(store.states().isEmpty());
}

TEST_F(CullStoreTest, KeepsStatesOnShowUntilTheMergeAndTheUsersChangesThrough) {
  GatedReader gate;
  gate.answers = {{"/p/a", PhotoCullState(1, CullFlag::none)},
                  {"/p/b", PhotoCullState(2, CullFlag::none)},
                  {"/p/c", PhotoCullState(3, CullFlag::reject)}};
  CullStore store(gate.reader());
  // Each path plays a part: a has an older rating than its file, b is not shown yet, c agrees with
  // its file, and gone is not in the list about to load.
  store.setStates({{"/p/a", PhotoCullState(4, CullFlag::none)},
                   {"/p/c", PhotoCullState(3, CullFlag::reject)},
                   {"/p/gone", PhotoCullState(5, CullFlag::none)}});
  int changes = 0;
  QObject::connect(&store, &CullStore::statesChanged, [&] { ++changes; });
  store.load({photoAt("/p/a"), photoAt("/p/b"), photoAt("/p/c")});
  // Still reading: what was shown stays.
  EXPECT_EQ(store.state("/p/a").rating, 4);
  EXPECT_EQ(store.state("/p/gone").rating, 5);
  // The user flags b and clears c while the stale XMP is being read.
  store.set(PhotoCullState(0, CullFlag::pick), "/p/b");
  // Clearing a mark is a change like any other: the load must not bring back the reject flag the
  // file still holds.
  store.set(PhotoCullState(), "/p/c");
  // Counted after the user's two changes, which may signal too, so that one more signal means the
  // merge.
  const int before = changes;
  gate.release();
  ASSERT_TRUE(runEventLoopUntil([&] { return changes == before + 1; }, timeoutMs));
  // a takes its file's 1 star over the 4 shown. b keeps the user's flag with 0 stars, not the
  // file's 2, because the whole state wins and not single fields. c stays cleared, and gone drops
  // out as it is not in the loaded list.
  EXPECT_EQ(store.states(), (QHash<QString, PhotoCullState>{{"/p/a", PhotoCullState(1, CullFlag::none)},
                                                            {"/p/b", PhotoCullState(0, CullFlag::pick)}}));
}

// Marks set before the load whose writes have not ended: the files still
// hold the old ones, or a write lands while the load reads.
TEST_F(CullStoreTest, PhotosWhoseMarksAreUnwrittenKeepThemThroughALoad) {
  GatedReader gate;
  gate.answers = {{"/p/a", PhotoCullState(1, CullFlag::reject)},
                  {"/p/b", PhotoCullState(1, CullFlag::reject)},
                  {"/p/c", PhotoCullState(1, CullFlag::reject)}};
  CullStore store(gate.reader());
  store.setEach({{"/p/a", PhotoCullState(3, CullFlag::pick)},
                 {"/p/b", PhotoCullState()},
                 {"/p/c", PhotoCullState(3, CullFlag::pick)}});
  // Connected after setEach(), so only the load is counted.
  int changes = 0;
  QObject::connect(&store, &CullStore::statesChanged, [&] { ++changes; });
  // The second argument names the photos whose marks are not on disk yet. a keeps its 3 stars and
  // b stays unmarked, though both files say 1 star and reject; c is not named, so its file
  // replaces what was set.
  store.load({photoAt("/p/a"), photoAt("/p/b"), photoAt("/p/c")}, {"/p/a", "/p/b"});
  gate.release();
  ASSERT_TRUE(runEventLoopUntil([&] { return changes == 1; }, timeoutMs));
  // c's write has ended: its file is the truth.
  EXPECT_EQ(store.states(), (QHash<QString, PhotoCullState>{{"/p/a", PhotoCullState(3, CullFlag::pick)},
                                                            {"/p/c", PhotoCullState(1, CullFlag::reject)}}));
}

TEST_F(CullStoreTest, TheNewerOfTwoLoadsWins) {
  GatedReader gate;
  gate.answers = {{"/p/a", PhotoCullState(1, CullFlag::none)}, {"/p/b", PhotoCullState(2, CullFlag::none)}};
  CullStore store(gate.reader());
  int changes = 0;
  QObject::connect(&store, &CullStore::statesChanged, [&] { ++changes; });
  store.load({photoAt("/p/a")});
  // The gate still holds the first load's read, so this one overtakes it before it can deliver
  // anything.
  store.load({photoAt("/p/b")});
  gate.release();
  ASSERT_TRUE(runEventLoopUntil([&] { return changes == 1; }, timeoutMs));
  // Leaves time for a late result of the first load, which would show as a second signal or as an
  // entry for a.
  test::runEventLoopFor(200);
  EXPECT_EQ(store.states(), (QHash<QString, PhotoCullState>{{"/p/b", PhotoCullState(2, CullFlag::none)}}));
  EXPECT_EQ(changes, 1);
}

// A two-core machine runs two loads at once, each holding a thread of the
// global pool: the readers a load spreads out must not need one of those.
TEST_F(CullStoreTest, ALoadHoldingEveryThreadOfTheGlobalPoolStillFinishes) {
  struct OneThread {
    QThreadPool *pool = QThreadPool::globalInstance();
    // Member initialisers run before the constructor's body, so this saves the old limit before it
    // is set to 1.
    int threads = pool->maxThreadCount();
    OneThread() { pool->setMaxThreadCount(1); }
    ~OneThread() { pool->setMaxThreadCount(threads); }
  } oneThread;
  GatedReader gate;
  gate.answers = {{"/p/a", PhotoCullState(3, CullFlag::none)}};
  // Opened in advance, so a lack of threads is the only thing left that could hold the load up.
  gate.release();
  CullStore store(gate.reader());
  bool changed = false;
  QObject::connect(&store, &CullStore::statesChanged, [&] { changed = true; });
  // The load takes the pool's only thread. If its readers waited for another from the same pool,
  // neither would ever go on and the wait below would time out.
  store.load({photoAt("/p/a")});
  ASSERT_TRUE(runEventLoopUntil([&] { return changed; }, timeoutMs));
  EXPECT_EQ(store.states(), (QHash<QString, PhotoCullState>{{"/p/a", PhotoCullState(3, CullFlag::none)}}));
}

}  // namespace
}  // namespace vornel::library
