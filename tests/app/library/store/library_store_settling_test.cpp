#include "store_fixture.h"

#include "files/file_contents.h"
#include "files/xmp_sidecar_writer.h"
#include "library/cull_store.h"
#include "library_fixtures.h"
#include "session/edit_session.h"

#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace vornel::library::test {
namespace {

// Settles on whatever thread the store gives it, once the test lets it go,
// and tells the writer's listener of the photos the test names as put right.
class HeldSettling {
 public:
  HeldSettling(PutRightListener &listener, QStringList putRight)
      : listener_(listener), putRight_(std::move(putRight)) {}

  BackupSettling::Settle settle() {
    return [this] {
      onInterfaceThread = QThread::currentThread() == QCoreApplication::instance()->thread();
      entered_.release();
      // Settling on the interface thread would wait here for a word that
      // never comes: it goes on after a while, so that the test fails
      // instead of hanging.
      proceed_.tryAcquire(1, 5000);
      for (const QString &path : putRight_) listener_.tell(path);
      finished_.release();
    };
  }
  bool waitUntilEntered() { return entered_.tryAcquire(1, 30000); }
  // Lets it report and waits until it has.
  bool finish() {
    proceed_.release();
    return finished_.tryAcquire(1, 30000);
  }

  std::atomic<bool> onInterfaceThread = false;

 private:
  PutRightListener &listener_;
  const QStringList putRight_;
  QSemaphore entered_, proceed_, finished_;
};

class LibraryStoreSettlingTest : public StoreFixture {
 protected:
  // Makes the store over a settling that reports these paths, lists the
  // photos and records the paths the store says were put right.
  void makeSettlingStore(const QStringList &putRightAtStart, const QList<LibraryPhoto> &listed) {
    settling_ = std::make_unique<HeldSettling>(putRight, putRightAtStart);
    settleBackupsLeft = settling_->settle();
    makeStore();
    listPhotos(listed);
    QObject::connect(store.get(), &LibraryStore::photoFilePutRight, [this](const QString &path) {
      EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
      told.append(path);
    });
  }
  void makeSettlingStore(const QStringList &putRightAtStart = {}) { makeSettlingStore(putRightAtStart, {a, b}); }
  // Runs the settling to its end; the settling goes no further than its
  // reports, so nothing of it outlives the test.
  void settleAll() {
    store->settleBackupsLeft();
    ASSERT_TRUE(settling_->waitUntilEntered());
    EXPECT_FALSE(settling_->onInterfaceThread);
    ASSERT_TRUE(settling_->finish());
  }
  QStringList decodedSince(qsizetype count) const { return recorder.requests().mid(count); }
  void decodeEach(const QList<LibraryPhoto> &photos) {
    for (const LibraryPhoto &each : photos) provider->thumbnail(each.url, 320).waitForFinished();
  }
  // A JPEG whose XMP holds these marks.
  LibraryPhoto markedJpeg(const QString &name, int hour, const PhotoCullState &marks) {
    const LibraryPhoto made = photo(name, hour);
    EXPECT_TRUE(vornel::test::writeFiles(dir.filePath(QStringLiteral("library")), {name},
                                         vornel::test::makeExifJpeg(std::nullopt)));
    EXPECT_TRUE(bridge::XmpSidecarWriter::write(marks, made));
    return made;
  }
  // Another name of the file at `target`, a hard link in a folder of the
  // library's.
  LibraryPhoto linkTo(const LibraryPhoto &target, const QString &name, int hour) {
    LibraryPhoto link = photo(name, hour);
    QDir().mkpath(QFileInfo(link.id).path());
    EXPECT_EQ(::link(QFile::encodeName(target.id).constData(), QFile::encodeName(link.id).constData()), 0);
    return link;
  }
  QStringList sorted(QStringList paths) const {
    paths.sort();
    return paths;
  }

  const LibraryPhoto a = photo(QStringLiteral("a.jpg"), 10, true);
  const LibraryPhoto b = photo(QStringLiteral("b.jpg"), 9, true);
  QStringList told;
  std::unique_ptr<HeldSettling> settling_;
};

TEST_F(LibraryStoreSettlingTest, SettlesBehindTheInterfaceAndDecodesEachPhotoPutRightAnew) {
  makeSettlingStore({a.id});
  decodeEach({a, b});
  const qsizetype decoded = recorder.requests().size();

  store->settleBackupsLeft();
  // The interface goes on while the settling waits.
  ASSERT_TRUE(settling_->waitUntilEntered());
  EXPECT_FALSE(settling_->onInterfaceThread);
  EXPECT_TRUE(told.isEmpty());
  ASSERT_TRUE(settling_->finish());
  ASSERT_TRUE(waitFor([&] { return told == QStringList{a.id}; }));

  decodeEach({a, b});
  EXPECT_EQ(decodedSince(decoded), QStringList{QStringLiteral("a.jpg@320")});
}

// A writer of the photo, or a sweep of its folder, settles it at any time
// on its own thread: the store hears of it as of one the start settled.
TEST_F(LibraryStoreSettlingTest, APhotoAWriterPutRightIsReadAnewToo) {
  makeSettlingStore();
  decodeEach({a, b});
  const qsizetype decoded = recorder.requests().size();

  std::thread([&] { putRight.tell(b.id); }).join();
  ASSERT_TRUE(waitFor([&] { return told == QStringList{b.id}; }));
  decodeEach({a, b});
  EXPECT_EQ(decodedSince(decoded), QStringList{QStringLiteral("b.jpg@320")});

  // Once the store is gone, a writer that settles a photo tells nobody.
  store.reset();
  std::thread([&] { putRight.tell(a.id); }).join();
  vornel::test::runEventLoopFor(50);
  EXPECT_EQ(told, QStringList{b.id});
}

// The photo has a name in each of three folders; two are listed (All
// Photos), the third's folder was shown before and its thumbnail is kept.
// Put right through one name, it is read anew under all three: their
// thumbnails, and the marks the torn bytes kept from showing.
TEST_F(LibraryStoreSettlingTest, EveryNameOfThePhotoPutRightIsReadAnew) {
  const LibraryPhoto first = markedJpeg(QStringLiteral("one/p1.jpg"), 8, PhotoCullState(4, CullFlag::pick));
  const LibraryPhoto other = markedJpeg(QStringLiteral("one/other.jpg"), 5, PhotoCullState(1, CullFlag::none));
  const LibraryPhoto second = linkTo(first, QStringLiteral("two/p2.jpg"), 7);
  const LibraryPhoto third = linkTo(first, QStringLiteral("three/p3.jpg"), 6);
  std::atomic<bool> torn = true;
  cutShortRewriteOf = [&](const QString &path) { return torn && path != other.id ? EOWNERDEAD : 0; };
  makeSettlingStore({}, {first, second, other});
  ASSERT_TRUE(waitFor([&] { return store->cullStore().unreadable().size() == 2; }));
  EXPECT_FALSE(store->cullStore().states().contains(first.id));
  decodeEach({first, second, third, other});
  const qsizetype decoded = recorder.requests().size();

  torn = false;
  std::thread([&] { putRight.tell(second.id); }).join();
  ASSERT_TRUE(waitFor([&] { return told.size() == 3; }));
  EXPECT_EQ(sorted(told), sorted({first.id, second.id, third.id}));
  ASSERT_TRUE(waitFor([&] { return store->cullStore().unreadable().isEmpty(); }));
  for (const LibraryPhoto &name : {first, second})
    EXPECT_EQ(store->cullStore().state(name.id), PhotoCullState(4, CullFlag::pick)) << name.filename.toStdString();
  EXPECT_EQ(store->cullStore().state(other.id), PhotoCullState(1, CullFlag::none));
  decodeEach({first, second, third, other});
  EXPECT_EQ(sorted(decodedSince(decoded)),
            sorted({QStringLiteral("p1.jpg@320"), QStringLiteral("p2.jpg@320"), QStringLiteral("p3.jpg@320")}));
}

// A file system that numbers each name of a file apart (FUSE ones) shows
// the names of the photo put right as other files: a file of its size with
// other names on its device is read anew too, and a file with one name is
// left alone.
TEST_F(LibraryStoreSettlingTest, ANameItsFileSystemNumbersApartIsReadAnewToo) {
  const LibraryPhoto first = markedJpeg(QStringLiteral("one/p1.jpg"), 8, PhotoCullState(4, CullFlag::pick));
  const LibraryPhoto apart = markedJpeg(QStringLiteral("two/p2.jpg"), 7, PhotoCullState(4, CullFlag::pick));
  const LibraryPhoto alone = markedJpeg(QStringLiteral("three/p3.jpg"), 6, PhotoCullState(4, CullFlag::pick));
  ASSERT_EQ(QFileInfo(first.id).size(), QFileInfo(apart.id).size());
  ASSERT_EQ(QFileInfo(first.id).size(), QFileInfo(alone.id).size());
  // Each has another name, as the two names of one file have where the file
  // system counts them.
  linkTo(first, QStringLiteral("one/p1 link.jpg"), 5);
  linkTo(apart, QStringLiteral("two/p2 link.jpg"), 4);
  makeSettlingStore({}, {first, apart, alone});

  std::thread([&] { putRight.tell(first.id); }).join();
  ASSERT_TRUE(waitFor([&] { return told.size() == 2; }));
  EXPECT_EQ(sorted(told), sorted({first.id, apart.id}));
}

// A RAW photo's marks are in its XMP sidecar: the sidecar put right is read
// anew as the photo's marks, though neither is listed.
TEST_F(LibraryStoreSettlingTest, ASidecarPutRightIsReadAnewAsItsPhotosMarks) {
  makeSettlingStore();
  LibraryPhoto raw = photo(QStringLiteral("r.nef"), 8, true);
  ASSERT_TRUE(bridge::XmpSidecarWriter::write(PhotoCullState(2, CullFlag::reject), raw));
  const QString sidecar = bridge::XmpSidecarWriter::marksFilePath(raw);
  ASSERT_TRUE(QFileInfo::exists(sidecar));

  std::thread([&] { putRight.tell(sidecar); }).join();
  ASSERT_TRUE(waitFor([&] { return store->cullStore().state(raw.id) == PhotoCullState(2, CullFlag::reject); }));
  // Its pictures were made from bytes that never changed.
  EXPECT_TRUE(told.isEmpty());
}

// Another user's Vornel was cut short rewriting the photo: the stars its
// torn bytes hold are not the user's, so none show, and the words say
// what the user can do.
TEST_F(LibraryStoreSettlingTest, APhotoLeftCutShortShowsNoStarsAndSaysWhatToDo) {
  const LibraryPhoto marked = markedJpeg(QStringLiteral("marked.jpg"), 8, PhotoCullState(5, CullFlag::none));
  const LibraryPhoto whole = markedJpeg(QStringLiteral("whole.jpg"), 7, PhotoCullState(3, CullFlag::none));
  cutShortRewriteOf = [&](const QString &path) { return path == marked.id ? EOWNERDEAD : 0; };
  makeSettlingStore({}, {marked, whole});
  ASSERT_TRUE(waitFor([&] { return store->cullStore().unreadable().contains(marked.id); }));
  EXPECT_EQ(store->cullStore().state(marked.id), PhotoCullState());
  EXPECT_EQ(store->cullStore().unreadable().value(marked.id),
            QStringLiteral("Its ratings and flags aren’t shown: ") + *bridge::refusalText(EOWNERDEAD));
  EXPECT_FALSE(store->cullStore().unreadable().contains(whole.id));
  EXPECT_EQ(store->cullStore().state(whole.id), PhotoCullState(3, CullFlag::none));

  // Read Metadata from File says the same, and keeps what the library holds.
  store->cullStore().set(PhotoCullState(2, CullFlag::none), marked.id);
  store->readMetadataFromFile(marked.id);
  ASSERT_TRUE(waitFor([&] { return store->statusMessage().startsWith(QStringLiteral("Couldn’t read")); }));
  EXPECT_EQ(store->statusMessage(),
            QStringLiteral("Couldn’t read metadata for marked.jpg — ") + *bridge::refusalText(EOWNERDEAD));
  EXPECT_EQ(store->cullStore().state(marked.id), PhotoCullState(2, CullFlag::none));
}

TEST_F(LibraryStoreSettlingTest, ThePhotoOpenInDevelopIsReadAnewInPlace) {
  makeSettlingStore({b.id, a.id});
  openAnswered(a.id, QStringLiteral("engine-a"));
  store->handleGridSelect(b.id, GridSelectionMode::additive);
  const QSet<QString> selected = store->gridSelections();
  const qsizetype opens = engine->opens.size();

  settleAll();
  ASSERT_TRUE(waitFor([&] { return told.size() == 2; }));
  // Only the open photo is opened again.
  ASSERT_EQ(engine->opens.size(), opens + 1);
  EXPECT_EQ(engine->opens.last().request, a.id);
  engine->opens.last().answer(meta(QStringLiteral("engine-a-anew")));
  ASSERT_TRUE(waitFor([&] { return store->session().photoId() == QStringLiteral("engine-a-anew"); }));
  EXPECT_EQ(store->session().photoPath(), a.id);
  EXPECT_TRUE(engine->closed.contains(QStringLiteral("engine-a")));
  // Reading it anew is no new open of the user's: the selection stays.
  EXPECT_EQ(store->gridSelections(), selected);
  EXPECT_EQ(store->module(), shell::WorkspaceModule::Develop);
}

// Thirty-one photos are selected, one of them open in Develop, and a Pick
// goes to them all; while the marks are written, the writer puts right a
// selected photo and, twice (through two of its names, say), the Develop
// photo. Each is read anew in place: the selection stays whole and the
// next mark goes to all of them again.
TEST_F(LibraryStoreSettlingTest, PhotosPutRightDuringABatchLeaveTheSelectionWhole) {
  QList<LibraryPhoto> photos;
  for (int i = 0; i < 31; ++i) photos << photo(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), i % 24, true);
  const LibraryPhoto &developed = photos[5];
  const LibraryPhoto &selected = photos[20];
  QMutex mutex;
  QHash<QString, PhotoCullState> written;
  cullWrite = [&](const CullChange &change, const LibraryPhoto &each) {
    if (each.id == photos[10].id) {
      putRight.tell(developed.id);
      putRight.tell(selected.id);
      putRight.tell(developed.id);
    }
    const QMutexLocker lock(&mutex);
    written.insert(each.id, change.appliedTo(written.value(each.id)));
    return bridge::MarkWrite();
  };
  makeSettlingStore({}, photos);
  openAnswered(developed.id, QStringLiteral("engine-developed"));
  store->selectAllGrid();
  const QSet<QString> all = store->gridSelections();
  ASSERT_EQ(all.size(), 31);
  const std::optional<QString> focus = store->gridSelection();
  const qsizetype opens = engine->opens.size();

  store->setCullForContext(std::nullopt, CullFlag::pick);
  store->cullWriter().waitForDone();
  ASSERT_TRUE(waitFor([&] { return told.size() == 3; }));
  ASSERT_TRUE(waitFor([&] { return engine->opens.size() == opens + 2; }));
  for (qsizetype i = opens; i < engine->opens.size(); ++i) {
    EXPECT_EQ(engine->opens[i].request, developed.id);
    engine->opens[i].answer(meta(QStringLiteral("engine-anew-%1").arg(i)));
  }
  ASSERT_TRUE(waitFor([&] { return !store->session().pendingPhotoPath(); }));
  EXPECT_EQ(store->session().photoPath(), developed.id);
  // Sets of paths print unreadably: their sizes and a yes or no say it.
  EXPECT_EQ(store->gridSelections().size(), all.size());
  EXPECT_TRUE(store->gridSelections() == all);
  EXPECT_TRUE(store->gridSelection() == focus);
  EXPECT_EQ(store->module(), shell::WorkspaceModule::Develop);

  store->setCullForContext(3, std::nullopt);
  store->cullWriter().waitForDone();
  const QMutexLocker lock(&mutex);
  for (const LibraryPhoto &each : photos)
    EXPECT_EQ(written.value(each.id), PhotoCullState(3, CullFlag::pick)) << each.filename.toStdString();
}

// The program quits without waiting for the settling: its owner and the
// receiver go while it runs, and what it, or any writer after it, reports
// after that reaches nothing.
TEST(BackupSettling, ASettlingThatOutlivesItsOwnerTellsNothingMore) {
  vornel::test::ensureCoreApplication();
  QSemaphore entered, proceed, finished;
  auto receiver = std::make_unique<QObject>();
  PutRightListener listener;
  int told = 0;
  {
    BackupSettling settling(
        listener.listen(),
        [&] {
          entered.release();
          proceed.tryAcquire(1, 5000);
          listener.tell(QStringLiteral("/photos/a.jpg"));
          finished.release();
        },
        receiver.get(), [&](const QString &) { ++told; });
    settling.start();
    ASSERT_TRUE(entered.tryAcquire(1, 30000));
    EXPECT_TRUE(BackupSettling::anyRunning());
  }
  receiver.reset();
  proceed.release();
  ASSERT_TRUE(finished.tryAcquire(1, 30000));
  ASSERT_TRUE(vornel::test::runEventLoopUntil([] { return !BackupSettling::anyRunning(); }, 30000));
  std::thread([&] { listener.tell(QStringLiteral("/photos/b.jpg")); }).join();
  QCoreApplication::processEvents();
  EXPECT_EQ(told, 0);
}

// What one settling could not reach (a folder renamed, a disk unmounted)
// is tried again when the library's folders change: asked while a settling
// runs, it runs once more when that one ends, however often it was asked.
TEST(BackupSettling, AskedAgainWhileItRunsItSettlesOnceMoreAfterwards) {
  vornel::test::ensureCoreApplication();
  QSemaphore entered, proceed;
  std::atomic<int> runs = 0;
  QObject receiver;
  BackupSettling settling(
      {},
      [&] {
        ++runs;
        entered.release();
        proceed.tryAcquire(1, 5000);
      },
      &receiver, [](const QString &) {});
  settling.start();
  ASSERT_TRUE(entered.tryAcquire(1, 30000));
  settling.start();
  settling.start();
  proceed.release();
  ASSERT_TRUE(entered.tryAcquire(1, 30000));
  proceed.release();
  ASSERT_TRUE(vornel::test::runEventLoopUntil([] { return !BackupSettling::anyRunning(); }, 30000));
  EXPECT_EQ(runs, 2);
  settling.start();
  ASSERT_TRUE(entered.tryAcquire(1, 30000));
  proceed.release();
  ASSERT_TRUE(vornel::test::runEventLoopUntil([] { return !BackupSettling::anyRunning(); }, 30000));
  EXPECT_EQ(runs, 3);
}

TEST_F(LibraryStoreSettlingTest, ALibraryFolderThatComesBackIsSettledAgain) {
  makeSettlingStore();
  settleAll();
  ASSERT_TRUE(vornel::test::runEventLoopUntil([] { return !BackupSettling::anyRunning(); }, 30000));
  emit store->folders().rootsChanged();
  ASSERT_TRUE(settling_->waitUntilEntered()) << "a folder that came back was not settled again";
  ASSERT_TRUE(settling_->finish());
}

// The card's folder was away when the program started; renamed back while
// it runs, it is among the library's folders again, and what an earlier run
// left half rewritten in it is settled then.
TEST_F(LibraryStoreSettlingTest, ALibraryFolderMissingAtTheStartIsSettledWhenItComesBack) {
  const QString card = dir.filePath(QStringLiteral("card"));
  ASSERT_TRUE(QDir().mkpath(card));
  makeSettlingStore();
  ASSERT_TRUE(store->folders().addRoot(QUrl::fromLocalFile(card)));
  ASSERT_TRUE(waitFor([&] { return store->folders().roots().size() == 2; }));
  store.reset();
  ASSERT_TRUE(QDir().rename(card, card + QStringLiteral("-away")));

  makeSettlingStore();
  settleAll();
  ASSERT_TRUE(vornel::test::runEventLoopUntil([] { return !BackupSettling::anyRunning(); }, 30000));
  EXPECT_EQ(store->folders().roots().size(), 1);
  ASSERT_TRUE(QDir().rename(card + QStringLiteral("-away"), card));
  ASSERT_TRUE(waitFor([&] { return store->folders().roots().size() == 2; }));
  ASSERT_TRUE(settling_->waitUntilEntered()) << "the folder that came back was not settled";
  ASSERT_TRUE(settling_->finish());
}

}  // namespace
}  // namespace vornel::library::test
