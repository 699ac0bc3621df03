#include "library/store/cull_writer.h"
#include "qt_event_loop.h"

#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>

#include <gtest/gtest.h>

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
  QList<std::pair<QString, PhotoCullState>> writes;
  // Writes into /hung wait here, as on a network folder that stopped
  // answering, until the test lets them go as it ends.
  QSemaphore hung;
  QSemaphore hungStarted;
};

CullWriter::Write recordingMarkWrites(const std::shared_ptr<RecordedMarkWrites> &record) {
  return [record](const PhotoCullState &state, const LibraryPhoto &photo) {
    if (photo.id.startsWith(QLatin1String("/hung/"))) {
      record->hungStarted.release();
      record->hung.acquire();
    }
    const QMutexLocker lock(&record->mutex);
    record->writes.append({photo.id, state});
    return MarkWrite();
  };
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
  QList<std::pair<QString, PhotoCullState>> expected;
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
  QHash<QString, PhotoCullState> newest;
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

  QHash<QString, PhotoCullState> last;
  {
    const QMutexLocker lock(&record->mutex);
    for (const auto &[id, state] : std::as_const(record->writes)) last.insert(id, state);
  }
  EXPECT_EQ(last, newest);
  for (auto it = newest.cbegin(); it != newest.cend(); ++it)
    EXPECT_EQ(newestTold.value(it.key()), 1) << it.key().toStdString();
}

}  // namespace
}  // namespace vornel::library::test
