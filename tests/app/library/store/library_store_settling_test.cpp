#include "store_fixture.h"

#include "session/edit_session.h"

#include <QSemaphore>
#include <QThread>

#include <atomic>

namespace vornel::library::test {
namespace {

// Settles on whatever thread the store gives it, once the test lets it go,
// and reports the photos the test names as put right.
class HeldSettling {
 public:
  explicit HeldSettling(QStringList putRight) : putRight_(std::move(putRight)) {}

  BackupSettling::Settle settle() {
    return [this](const BackupSettling::PutRight &putRight) {
      onInterfaceThread = QThread::currentThread() == QCoreApplication::instance()->thread();
      entered_.release();
      // Settling on the interface thread would wait here for a word that
      // never comes: it goes on after a while, so that the test fails
      // instead of hanging.
      proceed_.tryAcquire(1, 5000);
      for (const QString &path : putRight_) putRight(path);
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
  const QStringList putRight_;
  QSemaphore entered_, proceed_, finished_;
};

class LibraryStoreSettlingTest : public StoreFixture {
 protected:
  // Makes the store over a settling that reports these paths, lists a.jpg
  // and b.jpg and records the paths the store says were put right.
  void makeSettlingStore(const QStringList &putRight) {
    settling_ = std::make_unique<HeldSettling>(putRight);
    settleBackupsLeft = settling_->settle();
    makeStore();
    listPhotos({a, b});
    QObject::connect(store.get(), &LibraryStore::photoFilePutRight, [this](const QString &path) {
      EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
      told.append(path);
    });
  }
  // Runs the settling to its end; the settling goes no further than its
  // reports, so nothing of it outlives the test.
  void settleAll() {
    store->settleBackupsLeft();
    ASSERT_TRUE(settling_->waitUntilEntered());
    EXPECT_FALSE(settling_->onInterfaceThread);
    ASSERT_TRUE(settling_->finish());
  }
  QStringList decodedSince(qsizetype count) const { return recorder.requests().mid(count); }

  const LibraryPhoto a = photo(QStringLiteral("a.jpg"), 10, true);
  const LibraryPhoto b = photo(QStringLiteral("b.jpg"), 9, true);
  QStringList told;
  std::unique_ptr<HeldSettling> settling_;
};

TEST_F(LibraryStoreSettlingTest, SettlesBehindTheInterfaceAndDecodesEachPhotoPutRightAnew) {
  makeSettlingStore({a.id});
  for (const LibraryPhoto &each : {a, b}) provider->thumbnail(each.url, 320).waitForFinished();
  const qsizetype decoded = recorder.requests().size();

  store->settleBackupsLeft();
  // The interface goes on while the settling waits.
  ASSERT_TRUE(settling_->waitUntilEntered());
  EXPECT_FALSE(settling_->onInterfaceThread);
  EXPECT_TRUE(told.isEmpty());
  ASSERT_TRUE(settling_->finish());
  ASSERT_TRUE(waitFor([&] { return told == QStringList{a.id}; }));

  for (const LibraryPhoto &each : {a, b}) provider->thumbnail(each.url, 320).waitForFinished();
  EXPECT_EQ(decodedSince(decoded), QStringList{QStringLiteral("a.jpg@320")});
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

// The program quits without waiting for the settling: its owner and the
// receiver go while it runs, and what it reports after that reaches nothing.
TEST(BackupSettling, ASettlingThatOutlivesItsOwnerTellsNothingMore) {
  vornel::test::ensureCoreApplication();
  QSemaphore entered, proceed, finished;
  auto receiver = std::make_unique<QObject>();
  int told = 0;
  {
    const BackupSettling settling(
        [&](const BackupSettling::PutRight &putRight) {
          entered.release();
          proceed.tryAcquire(1, 5000);
          putRight(QStringLiteral("/photos/a.jpg"));
          finished.release();
        },
        receiver.get(), [&](const QString &) { ++told; });
    ASSERT_TRUE(entered.tryAcquire(1, 30000));
    EXPECT_TRUE(BackupSettling::anyRunning());
  }
  receiver.reset();
  proceed.release();
  ASSERT_TRUE(finished.tryAcquire(1, 30000));
  ASSERT_TRUE(vornel::test::runEventLoopUntil([] { return !BackupSettling::anyRunning(); }, 30000));
  QCoreApplication::processEvents();
  EXPECT_EQ(told, 0);
}

}  // namespace
}  // namespace vornel::library::test
