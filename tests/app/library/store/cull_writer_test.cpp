#include "library/store/cull_writer.h"
#include "qt_event_loop.h"
#include "engine/base/system_call_seam.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <linux/magic.h>
#include <unistd.h>

#include <array>
#include <initializer_list>
#include <memory>

namespace vornel::library::test {
namespace {

using bridge::MarkWrite;
using bridge::MarkWriteFailure;

LibraryPhoto photoAtPath(const QString &path) {
  LibraryPhoto photo;
  photo.id = path;
  photo.url = QUrl::fromLocalFile(path);
  photo.filename = QFileInfo(path).fileName();
  return photo;
}

// What the write seam saw, shared with the workers, which may outlive the
// test's writer.
struct RecordedMarkWrites {
  QMutex mutex;
  QList<std::pair<QString, CullChange>> writes;
  // Writes into /hung wait here, as on a network folder that stopped
  // answering, until the test lets them go as it ends.
  QSemaphore hung;
  QSemaphore hungStarted;
};

CullWriter::Write recordingMarkWrites(const std::shared_ptr<RecordedMarkWrites> &record) {
  return [record](const CullChange &change, const LibraryPhoto &photo) {
    if (photo.id.startsWith(QLatin1String("/hung/"))) {
      record->hungStarted.release();
      record->hung.acquire();
    }
    const QMutexLocker lock(&record->mutex);
    record->writes.append({photo.id, change});
    return MarkWrite();
  };
}

// Writes that wait until the test lets each go, counting how many are under
// way at once. Writes into /hung never return until the test ends.
struct HeldMarkWrites {
  // Waits, for long enough to mean a fault, until the condition holds.
  bool waitUntil(const std::function<bool()> &condition) {
    const QDeadlineTimer fault(30000);
    while (!condition())
      if (!changed.wait(&mutex, fault)) return condition();
    return true;
  }

  QMutex mutex;
  QWaitCondition changed;
  int underWay = 0;
  int most = 0;
  int letGo = 0;
  QStringList written;
  QSemaphore hung;
};

CullWriter::Write heldMarkWrites(const std::shared_ptr<HeldMarkWrites> &held) {
  return [held](const CullChange &, const LibraryPhoto &photo) {
    if (photo.id.startsWith(QLatin1String("/hung/"))) {
      held->hung.acquire();
      return MarkWrite();
    }
    const QMutexLocker lock(&held->mutex);
    held->most = std::max(held->most, ++held->underWay);
    held->changed.wakeAll();
    held->waitUntil([&] { return held->letGo > 0; });
    --held->letGo;
    --held->underWay;
    held->written.append(photo.id);
    held->changed.wakeAll();
    return MarkWrite();
  };
}

QList<CullWriter::Mark> onePhotoInEachOf(const QString &prefix, int folders) {
  QList<CullWriter::Mark> marks;
  for (int i = 0; i < folders; ++i)
    marks.append({PhotoCullState(4, CullFlag::pick), photoAtPath(QStringLiteral("%1%2/a.jpg").arg(prefix).arg(i))});
  return marks;
}

// The photo answered for each `written`, and the writes of each batch.
struct CullWriterAnswers {
  explicit CullWriterAnswers(CullWriter &writer) {
    QObject::connect(&writer, &CullWriter::written, [this](const LibraryPhoto &photo, const MarkWrite &outcome, bool) {
      written.append({photo.id, outcome});
    });
    QObject::connect(&writer, &CullWriter::batchWritten,
                     [this](const QList<FailedMark> &, int writes) { batches.append(writes); });
  }
  QList<std::pair<QString, MarkWrite>> written;
  QList<int> batches;
};

// A write into one folder that never returns holds up no other folder's
// marks, and Quit Now still answers it at once.
TEST(CullWriterLanes, AHungFolderHoldsUpOnlyItsOwnPhotos) {
  vornel::test::ensureCoreApplication();
  const auto record = std::make_shared<RecordedMarkWrites>();
  auto *writer = new CullWriter(recordingMarkWrites(record));
  CullWriterAnswers answers(*writer);
  const PhotoCullState mark(3, CullFlag::pick);

  writer->enqueue({{mark, photoAtPath(QStringLiteral("/hung/a.jpg"))}});
  ASSERT_TRUE(record->hungStarted.tryAcquire(1, 10000));
  QList<CullWriter::Mark> others;
  QList<std::pair<QString, CullChange>> expected;
  for (int i = 0; i < 20; ++i) {
    others.append({mark, photoAtPath(QStringLiteral("/other/b%1.jpg").arg(i))});
    expected.append({others.last().photo.id, mark});
  }
  writer->enqueue(others);

  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return answers.batches.size() == 1; }, 10000))
      << "the other folder's marks waited for the hung one";
  EXPECT_EQ(answers.batches, QList<int>{20});
  {
    const QMutexLocker lock(&record->mutex);
    EXPECT_EQ(record->writes, expected);
  }
  EXPECT_EQ(writer->unwritten(), QSet<QString>{QStringLiteral("/hung/a.jpg")});

  writer->abandon();
  EXPECT_EQ(answers.written.size(), 21);
  EXPECT_EQ(answers.written.last(),
            std::make_pair(QStringLiteral("/hung/a.jpg"), MarkWrite(MarkWriteFailure::abandoned)));
  EXPECT_EQ(answers.batches, (QList<int>{20, 1}));
  EXPECT_TRUE(writer->unwritten().isEmpty());
  // Waits for nothing, the write still hanging.
  delete writer;
  record->hung.release();
}

// Marks given quickly in a row to photos of several folders, each photo
// many times: every photo's last write is its newest mark, and only that
// one is told as the newest.
TEST(CullWriterLanes, EachPhotosNewestMarkIsWrittenLast) {
  vornel::test::ensureCoreApplication();
  const auto record = std::make_shared<RecordedMarkWrites>();
  CullWriter writer(recordingMarkWrites(record));
  QHash<QString, int> newestTold;
  QObject::connect(&writer, &CullWriter::written,
                   [&](const LibraryPhoto &photo, const MarkWrite &, bool newest) { newestTold[photo.id] += newest; });
  QHash<QString, CullChange> newest;
  for (int round = 0; round < 30; ++round)
    for (int folder = 0; folder < 4; ++folder)
      for (int i = 0; i < 3; ++i) {
        const LibraryPhoto photo = photoAtPath(QStringLiteral("/f%1/p%2.jpg").arg(folder).arg(i));
        const PhotoCullState state((round + i) % 6, round % 2 ? CullFlag::pick : CullFlag::reject);
        newest.insert(photo.id, state);
        writer.enqueue({{state, photo}});
      }
  writer.waitForDone();
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return writer.unwritten().isEmpty(); }, 10000));

  QHash<QString, CullChange> last;
  {
    const QMutexLocker lock(&record->mutex);
    for (const auto &[id, change] : std::as_const(record->writes)) last.insert(id, change);
  }
  EXPECT_EQ(last, newest);
  for (auto it = newest.cbegin(); it != newest.cend(); ++it)
    EXPECT_EQ(newestTold.value(it.key()), 1) << it.key().toStdString();
}

// A mark on each of many folders at once: no more writes are under way, and
// so no more photos held in memory, than the writer has places, and every
// folder is written.
TEST(CullWriterLanes, MarksOfManyFoldersAreWrittenAFewAtATime) {
  struct Case {
    int places;
    int folders;
  };
  const Case cases[] = {{1, 5}, {2, 12}, {4, 40}};
  vornel::test::ensureCoreApplication();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.places);
    const auto held = std::make_shared<HeldMarkWrites>();
    CullWriter writer(heldMarkWrites(held), {c.places, std::chrono::hours(1)});
    CullWriterAnswers answers(writer);
    writer.enqueue(onePhotoInEachOf(QStringLiteral("/f"), c.folders));
    {
      QMutexLocker lock(&held->mutex);
      for (int done = 0; done < c.folders; ++done) {
        // Every place taken (or every folder left), then one write let go.
        const int full = std::min(c.places, c.folders - done);
        ASSERT_TRUE(held->waitUntil([&] { return held->underWay >= full; }));
        ++held->letGo;
        held->changed.wakeAll();
        ASSERT_TRUE(held->waitUntil([&] { return held->written.size() == done + 1; }));
      }
      EXPECT_EQ(held->most, c.places);
    }
    writer.waitForDone();
    ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return !answers.batches.isEmpty(); }, 10000));
    EXPECT_EQ(answers.batches, QList<int>{c.folders});
  }
}

// More folders hang than the writer has places: their writes give their
// places up once they have gone on too long, and every other folder's mark
// is written; Quit Now answers the hung ones at once.
TEST(CullWriterLanes, FoldersBeyondTheHungOnesAreWrittenWhateverTheirNumber) {
  vornel::test::ensureCoreApplication();
  const auto held = std::make_shared<HeldMarkWrites>();
  held->letGo = 1 << 20;
  auto *writer = new CullWriter(heldMarkWrites(held), {2, std::chrono::milliseconds(20)});
  CullWriterAnswers answers(*writer);
  writer->enqueue(onePhotoInEachOf(QStringLiteral("/hung/"), 3));
  writer->enqueue(onePhotoInEachOf(QStringLiteral("/other/"), 10));

  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return answers.batches.size() == 1; }, 30000))
      << "the other folders' marks waited for the hung ones";
  EXPECT_EQ(answers.batches, QList<int>{10});
  EXPECT_EQ(writer->unwritten().size(), 3);

  writer->abandon();
  EXPECT_EQ(answers.written.size(), 13);
  EXPECT_EQ(answers.batches, (QList<int>{10, 3}));
  delete writer;
  held->hung.release(3);
}

// Empty files at `files` in `dir`, and another name for each first of
// `links` at its second, their folders made; whether all were.
bool madeFiles(const QTemporaryDir &dir, std::initializer_list<const char *> files,
               std::initializer_list<std::pair<const char *, const char *>> links) {
  const auto path = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
  for (const char *name : files) {
    QFile file(path(name));
    if (!QDir().mkpath(QFileInfo(file).path()) || !file.open(QIODevice::WriteOnly)) return false;
  }
  for (const auto &[name, other] : links)
    if (!QDir().mkpath(QFileInfo(path(other)).path()) ||
        ::link(QFile::encodeName(path(name)).constData(), QFile::encodeName(path(other)).constData()) != 0)
      return false;
  return true;
}

// a/a1.jpg, a/p.jpg and b/q.jpg in `dir`.
std::array<LibraryPhoto, 3> a1PQ(const QTemporaryDir &dir) {
  return {photoAtPath(dir.filePath(QStringLiteral("a/a1.jpg"))), photoAtPath(dir.filePath(QStringLiteral("a/p.jpg"))),
          photoAtPath(dir.filePath(QStringLiteral("b/q.jpg")))};
}

// Marks written with folder a's lane held on a1 until the test lets it go,
// q's answered with `qOutcome`: the writes by file name, in the order made.
struct WritesHeldOnA1 {
  CullWriter::Write write(const MarkWrite &qOutcome) {
    return [this, qOutcome](const CullChange &change, const LibraryPhoto &photo) {
      {
        const QMutexLocker lock(&mutex);
        writes.append({photo.filename, change});
      }
      if (photo.filename == QLatin1String("a1.jpg")) {
        a1Started.release();
        a1Held.acquire();
      }
      return photo.filename == QLatin1String("q.jpg") ? qOutcome : MarkWrite();
    };
  }

  QSemaphore a1Started;
  QSemaphore a1Held;
  QMutex mutex;
  QList<std::pair<QString, CullChange>> writes;
};

// Folder a holds a1 and p, folder b holds q, another name of p's file (a
// hard link). a1 and p are rated 5, a's lane held on a1 while q is given its
// mark and written; then p's rating is written only if q's mark did not write
// over it, and a p left with nothing to write is told as q's write went.
TEST(CullWriterLanes, AMarkWrittenOverThroughAnotherNameIsToldAsThatWriteWent) {
  struct Case {
    const char *name;
    CullChange q;
    MarkWrite qOutcome;
    QList<std::pair<QString, CullChange>> writes;
    MarkWrite pTold;
  };
  const CullChange five(5, std::nullopt);
  const CullChange three(3, std::nullopt);
  const CullChange pick(std::nullopt, CullFlag::pick);
  const MarkWrite noSpace(MarkWriteFailure::noSpace);
  const Case cases[] = {
      {"rated over", three, {}, {{"a1.jpg", five}, {"q.jpg", three}}, {}},
      {"rated over and refused", three, noSpace, {{"a1.jpg", five}, {"q.jpg", three}}, noSpace},
      {"flagged", pick, {}, {{"a1.jpg", five}, {"q.jpg", pick}, {"p.jpg", five}}, {}},
      {"flagged and refused", pick, noSpace, {{"a1.jpg", five}, {"q.jpg", pick}, {"p.jpg", five}}, {}},
  };
  vornel::test::ensureCoreApplication();
  const QTemporaryDir dir;
  ASSERT_TRUE(madeFiles(dir, {"a/a1.jpg", "a/p.jpg"}, {{"a/p.jpg", "b/q.jpg"}}));
  const std::array<LibraryPhoto, 3> photos = a1PQ(dir);
  const LibraryPhoto &a1 = photos[0], &p = photos[1], &q = photos[2];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WritesHeldOnA1 held;
    CullWriter writer(held.write(c.qOutcome));
    CullWriterAnswers answers(writer);
    writer.enqueue({{five, a1}, {five, p}});
    ASSERT_TRUE(held.a1Started.tryAcquire(1, 30000));
    writer.enqueue({{c.q, q}});
    ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return !writer.unwritten().contains(q.id); }, 30000));
    held.a1Held.release();
    writer.waitForDone();
    ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return writer.unwritten().isEmpty(); }, 30000));

    const QMutexLocker lock(&held.mutex);
    EXPECT_EQ(held.writes, c.writes);
    EXPECT_TRUE(answers.written.contains(std::make_pair(p.id, c.pTold)));
    EXPECT_EQ(writer.refused().contains(p.id), !c.pTold.stored());
  }
}

// On a file system that numbers a file's names apart (FUSE), p in folder a
// and q in folder b may be one file though their identities differ, each
// with another name. a1 and p are rated 5, a's lane held on a1 while q is
// given its mark: a rating through q waits for p's, given before it, and a
// flag, which nothing given before waits ahead of, is written at once; no
// change is left out for another's, since p and q may be two files. The
// hold is let go after a while, which only a q that does not wait can use.
TEST(CullWriterLanes, MarksThroughNamesNumberedApartAreWrittenInTheOrderGiven) {
  struct Case {
    const char *name;
    CullChange q;
    QList<std::pair<QString, CullChange>> writes;
  };
  const CullChange five(5, std::nullopt);
  const CullChange three(3, std::nullopt);
  const CullChange pick(std::nullopt, CullFlag::pick);
  const Case cases[] = {
      {"rated", three, {{"a1.jpg", five}, {"p.jpg", five}, {"q.jpg", three}}},
      {"rated and picked",
       CullChange(3, CullFlag::pick),
       {{"a1.jpg", five}, {"q.jpg", pick}, {"p.jpg", five}, {"q.jpg", three}}},
  };
  vornel::test::ensureCoreApplication();
  const QTemporaryDir dir;
  // Each its own file here, with a second name, as the two names of one file
  // look there.
  ASSERT_TRUE(madeFiles(dir, {"a/a1.jpg", "a/p.jpg", "b/q.jpg"}, {{"a/p.jpg", "c/p.jpg"}, {"b/q.jpg", "c/q.jpg"}}));
  vornel::test::show_file_systems_as(FUSE_SUPER_MAGIC);
  const std::array<LibraryPhoto, 3> photos = a1PQ(dir);
  const LibraryPhoto &a1 = photos[0], &p = photos[1], &q = photos[2];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WritesHeldOnA1 held;
    CullWriter writer(held.write({}));
    CullWriterAnswers answers(writer);
    writer.enqueue({{five, a1}, {five, p}});
    ASSERT_TRUE(held.a1Started.tryAcquire(1, 30000));
    writer.enqueue({{c.q, q}});
    vornel::test::runEventLoopFor(300);
    held.a1Held.release();
    writer.waitForDone();
    ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return writer.unwritten().isEmpty(); }, 30000));

    const QMutexLocker lock(&held.mutex);
    EXPECT_EQ(held.writes, c.writes);
    EXPECT_EQ(answers.written.size(), 3);
    EXPECT_TRUE(writer.refused().isEmpty());
  }
  vornel::test::show_file_systems_as(std::nullopt);
}

}  // namespace
}  // namespace vornel::library::test
