/*
 * Runs a FileSystemMonitor on real folders in a temporary directory and checks which folders it
 * reports, when, and on which thread. A test builds the monitor with makeMonitor, starts it with
 * startOn, and then changes the disk. Reports come in through callbacks while the test runs the
 * event loop; the fixture queues them in batches, which nextBatch takes in order and quiet checks
 * for leftovers. Mount changes are simulated by emitting the watch's signal by hand.
 */
#include "library/file_system_monitor.h"
#include "library/mount_table_watch.h"

#include "library_fixtures.h"
#include "qt_event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace vornel::library {
namespace {

using test::runEventLoopFor;
using test::runEventLoopUntil;
using test::writeFiles;

// Generous against a loaded machine: a report is awaited this long, and
// "nothing reported" means nothing within `quietMs`.
constexpr int reportTimeoutMs = 30'000;

class FileSystemMonitorTest : public ::testing::Test {
 protected:
  // The event loop waits and the thread check in the callbacks both need an application object.
  void SetUp() override { test::ensureCoreApplication(); }

  // Latency and debounce in seconds.
  void makeMonitor(double latency = 0.05, double debounce = 0.15) {
    // The monitor takes over the watch, so its address is noted before the move, which leaves the
    // local pointer empty.
    auto watch = std::make_unique<MountTableWatch>();
    mounts = watch.get();
    monitor = std::make_unique<FileSystemMonitor>(debounce, latency, std::move(watch));
    // Four times the longest regular wait plus a margin: the defaults give (0.05 + 0.15) s, so
    // about 200 × 4 + 300 = 1100 ms.
    quietMs = static_cast<int>((latency + debounce) * 1000) * 4 + 300;
    monitor->onChange = [this](const QSet<QString> &changed) {
      // Once false it stays false, so one check at the end of a test covers every earlier
      // callback.
      onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
      batches.append(changed);
    };
    monitor->onVolumesChanged = [this] {
      onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
      ++volumeChanges;
    };
  }

  // Waits for the worker after starting, so that changes a test makes next fall on folders already
  // watched. A second call restarts the same monitor with other roots.
  void startOn(const QStringList &relativeRoots) {
    QStringList roots;
    for (const QString &relative : relativeRoots) roots << path(relative);
    monitor->start(roots);
    monitor->waitForWorker();
  }

  QString path(const QString &relative) const { return QDir::cleanPath(QDir(folder.path()).filePath(relative)); }

  // The next batch, or nothing when none came in time.
  std::optional<QSet<QString>> nextBatch(int timeoutMs = reportTimeoutMs) {
    // Counts from the batches already taken, so one that arrived during an earlier wait is handed
    // out in turn and not lost.
    const qsizetype seen = consumed;
    if (!runEventLoopUntil([&] { return batches.size() > seen; }, timeoutMs)) return std::nullopt;
    return batches[consumed++];
  }
  // Also false when a batch from before the wait was never taken, so expected batches must be
  // consumed first.
  bool quiet() {
    runEventLoopFor(quietMs);
    return batches.size() == consumed;
  }

  QTemporaryDir folder;
  // Not owned; usable only while the monitor lives.
  MountTableWatch *mounts = nullptr;
  std::unique_ptr<FileSystemMonitor> monitor;
  QList<QSet<QString>> batches;
  qsizetype consumed = 0;
  int volumeChanges = 0;
  bool onGuiThread = true;
  int quietMs = 0;
};

TEST_F(FileSystemMonitorTest, ABurstOfCopiedPhotosGivesOneBatchOfTheirFolder) {
  // A long debounce: the copy's events must all fall within it, however
  // loaded the machine.
  makeMonitor(0.05, 1.0);
  ASSERT_TRUE(writeFiles(folder.path(), {"lib/keep.txt", "staging/keep.txt"}));
  startOn({"lib"});
  QStringList names;
  for (int i = 0; i < 500; ++i) names << QStringLiteral("IMG_%1.JPG").arg(i);
  // The photos are written outside the watched root, so only the renames that follow touch lib.
  ASSERT_TRUE(writeFiles(path("staging"), names, "jpeg"));
  for (const QString &name : names) ASSERT_TRUE(QFile::rename(path("staging/" + name), path("lib/" + name)));
  // A batch is a set of folders, so 500 arrivals in lib make one entry; the quiet check then rules
  // out a second batch.
  EXPECT_EQ(nextBatch(), QSet<QString>{path("lib")});
  EXPECT_TRUE(quiet());
  EXPECT_TRUE(onGuiThread);
}

TEST_F(FileSystemMonitorTest, CountsPhotoAndSidecarFilesOnly) {
  makeMonitor();
  ASSERT_TRUE(QDir().mkpath(path("lib")));
  startOn({"lib"});
  // The extension counts in any case, as x.Cr3 shows, but a leading dot rules a file out even with
  // a photo's extension.
  const struct {
    const char *name;
    bool counts;
  } cases[] = {{"x.JPG", true}, {"x.txt", false}, {"x.xmp", true}, {"x.acr", true}, {"x.Cr3", true}, {".x.jpg", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFiles(path("lib"), {QString::fromLatin1(c.name)}));
    if (c.counts)
      EXPECT_EQ(nextBatch(), QSet<QString>{path("lib")});
    else
      EXPECT_TRUE(quiet());
  }
}

TEST_F(FileSystemMonitorTest, TouchingAPhotoCountsButAFolderAttributeChangeDoesNot) {
  makeMonitor();
  ASSERT_TRUE(writeFiles(folder.path(), {"lib/IMG_1.JPG", "lib/sub/IMG_2.JPG"}));
  startOn({"lib"});
  const QByteArray photo = QFile::encodeName(path("lib/IMG_1.JPG"));
  const QByteArray sub = QFile::encodeName(path("lib/sub"));
  const utimbuf past{1'000'000'000, 1'000'000'000};

  // Both calls change only the folder's own attributes, not its entries, while the same utime call
  // on a photo below must count.
  ASSERT_EQ(::utime(sub.constData(), &past), 0);
  ASSERT_EQ(::chmod(sub.constData(), 0700), 0);
  EXPECT_TRUE(quiet());

  ASSERT_EQ(::utime(photo.constData(), &past), 0);
  EXPECT_EQ(nextBatch(), QSet<QString>{path("lib")});
}

TEST_F(FileSystemMonitorTest, NewSubfoldersAreReportedByTheirParentAndThenWatched) {
  makeMonitor();
  ASSERT_TRUE(QDir().mkpath(path("lib")));
  startOn({"lib"});
  ASSERT_TRUE(QDir().mkdir(path("lib/sub")));
  EXPECT_EQ(nextBatch(), QSet<QString>{path("lib")});
  ASSERT_TRUE(writeFiles(path("lib/sub"), {"IMG_1.JPG"}));
  EXPECT_EQ(nextBatch(), QSet<QString>{path("lib/sub")});
  // A removed photo is reported by its folder, while the removed folder itself is reported by its
  // parent.
  ASSERT_TRUE(QFile::remove(path("lib/sub/IMG_1.JPG")));
  EXPECT_EQ(nextBatch(), QSet<QString>{path("lib/sub")});
  ASSERT_TRUE(QDir().rmdir(path("lib/sub")));
  EXPECT_EQ(nextBatch(), QSet<QString>{path("lib")});
  // Hidden folders are no folders of the library.
  ASSERT_TRUE(QDir().mkdir(path("lib/.cache")));
  EXPECT_TRUE(quiet());
}

TEST_F(FileSystemMonitorTest, AFolderCopiedInIsReportedWithItsPhotos) {
  makeMonitor();
  ASSERT_TRUE(writeFiles(folder.path(), {"staging/trip/IMG_1.JPG", "staging/trip/day/IMG_2.CR3"}));
  ASSERT_TRUE(QDir().mkpath(path("lib")));
  startOn({"lib"});
  // One rename brings in the whole tree, yet the batch must name the nested folders too; the photo
  // written afterwards shows that the deepest one is watched as well.
  ASSERT_TRUE(QDir().rename(path("staging/trip"), path("lib/trip")));
  EXPECT_EQ(nextBatch(), (QSet<QString>{path("lib"), path("lib/trip"), path("lib/trip/day")}));
  ASSERT_TRUE(writeFiles(path("lib/trip/day"), {"IMG_3.JPG"}));
  EXPECT_EQ(nextBatch(), QSet<QString>{path("lib/trip/day")});
}

TEST_F(FileSystemMonitorTest, ARenamedOrRemovedRootReportsItsParent) {
  makeMonitor();
  ASSERT_TRUE(writeFiles(folder.path(), {"parent/lib/IMG_1.JPG", "parent/other/x.txt"}));
  startOn({"parent/lib"});
  ASSERT_TRUE(QDir().rename(path("parent/lib"), path("parent/moved")));
  EXPECT_EQ(nextBatch(), QSet<QString>{path("parent")});
  // Moving the root back is noticed as well, although its path did not exist in between.
  ASSERT_TRUE(QDir().rename(path("parent/moved"), path("parent/lib")));
  EXPECT_EQ(nextBatch(), QSet<QString>{path("parent")});
  // The parent's other entries are not the library's.
  ASSERT_TRUE(writeFiles(path("parent"), {"IMG_9.JPG"}));
  ASSERT_TRUE(QDir().mkdir(path("parent/new")));
  EXPECT_TRUE(quiet());
  ASSERT_TRUE(QDir(path("parent/lib")).removeRecursively());
  // Checked by membership, as the removal may report other folders too; the root itself must be
  // missing, since it no longer exists.
  const auto batch = nextBatch();
  ASSERT_TRUE(batch);
  EXPECT_TRUE(batch->contains(path("parent")));
  EXPECT_FALSE(batch->contains(path("parent/lib")));
}

TEST_F(FileSystemMonitorTest, ChangesThatDoNotCountNeverDelayAPendingBatch) {
  makeMonitor(0.05, 0.3);
  ASSERT_TRUE(QDir().mkpath(path("lib")));
  startOn({"lib"});
  ASSERT_TRUE(writeFiles(path("lib"), {"IMG_1.JPG"}));
  // Text files churn for far longer than latency and debounce together; the
  // batch must arrive while they still do.
  bool churning = true;
  bool arrivedDuringChurn = false;
  // Replaces the fixture's callback, so batches stays empty here. It copies churning at the moment
  // of arrival, which tells a batch during the churn from a later one.
  monitor->onChange = [&](const QSet<QString> &) { arrivedDuringChurn = churning; };
  // Each round takes 30 ms at least: the churn may go on for 30 s.
  for (int i = 0; i < 1000 && !arrivedDuringChurn; ++i) {
    ASSERT_TRUE(writeFiles(path("lib"), {QStringLiteral("note-%1.txt").arg(i)}));
    // Far shorter than the 0.3 s debounce: if text files restarted it, the batch would be held up
    // for as long as the churn goes on.
    runEventLoopFor(30);
  }
  churning = false;
  EXPECT_TRUE(arrivedDuringChurn);
}

TEST_F(FileSystemMonitorTest, MountChangesAreReportedUntilStopped) {
  makeMonitor();
  // Mount changes must come through even with no roots to watch.
  startOn({});
  EXPECT_TRUE(monitor->watchedPaths().isEmpty());
  emit mounts->changed();
  EXPECT_TRUE(runEventLoopUntil([&] { return volumeChanges == 1; }, reportTimeoutMs));

  ASSERT_TRUE(QDir().mkpath(path("lib")));
  startOn({"lib"});
  monitor->stop();
  monitor->waitForWorker();
  EXPECT_TRUE(monitor->watchedPaths().isEmpty());
  emit mounts->changed();
  ASSERT_TRUE(writeFiles(path("lib"), {"IMG_1.JPG"}));
  // This wait gives both the mount signal and the new photo time to show up, so the unchanged
  // count below means something.
  EXPECT_TRUE(quiet());
  EXPECT_EQ(volumeChanges, 1);
  EXPECT_TRUE(onGuiThread);
}

TEST_F(FileSystemMonitorTest, ABatchWithoutAReceiverIsDropped) {
  makeMonitor();
  ASSERT_TRUE(writeFiles(folder.path(), {"lib/a/keep.txt", "lib/b/keep.txt"}));
  // Taken out before the start, so the batch for lib/a finds no receiver; put back later, it must
  // see lib/b alone.
  const auto onChange = std::exchange(monitor->onChange, nullptr);
  startOn({"lib"});
  ASSERT_TRUE(writeFiles(path("lib/a"), {"IMG_1.JPG"}));
  runEventLoopFor(quietMs);
  monitor->onChange = onChange;
  ASSERT_TRUE(writeFiles(path("lib/b"), {"IMG_1.JPG"}));
  EXPECT_EQ(nextBatch(), QSet<QString>{path("lib/b")});
}

TEST_F(FileSystemMonitorTest, RestartingKeepsWhatWasCollectedUnderTheRootsThatStay) {
  // A long debounce holds the collected folders while the roots restart.
  makeMonitor(0.05, 3.0);
  ASSERT_TRUE(writeFiles(folder.path(), {"a/keep.txt", "b/keep.txt"}));
  startOn({"a", "b"});
  ASSERT_TRUE(writeFiles(folder.path(), {"a/IMG_1.JPG", "b/IMG_1.JPG"}));
  // Well past the latency and as far before the debounce ends: both folders
  // are collected, none reported yet, with room for a loaded machine on
  // either side.
  runEventLoopFor(1500);
  ASSERT_EQ(batches.size(), 0);
  // The same roots again must lose nothing; dropping b next must discard what was collected there
  // and still report a, with no further change on disk.
  startOn({"a", "b"});
  startOn({"a"});
  EXPECT_EQ(nextBatch(), QSet<QString>{path("a")});
}

}  // namespace
}  // namespace vornel::library
