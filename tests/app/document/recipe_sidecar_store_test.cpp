/*
 * Runs the store that keeps each photo's edits in a JSON file of their own, against real files in
 * temporary folders. A save waits in memory until its timer, the maximum wait or a flush hands it
 * to the writer; the tests then read back the file and the fingerprint index, through which a
 * moved photo finds its edits. Other tests damage, replace or block those files and check which
 * bytes survive and how often a failure is reported. The last two tests pick the folder through
 * the environment and check who may use it and what happens when it is moved.
 */
#include "document/recipe_sidecar_store.h"

#include "document/json_support.h"
#include "document/recipe_sidecar_io.h"
#include "files/xmp_sidecar_writer.h"
#include "../files/jpeg_fixture.h"
#include "../bridge/qt_event_loop.h"
#include "support/file_size_limit.h"
#include "../files/test_files.h"
#include "support/fifo_watch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vornel::bridge {
namespace {

using test::readFile;
using test::writeFile;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// The exposure tells one save from another: comparing a stored document with this one shows which
// save reached the disk.
EditDoc docWithExposure(double exposure) {
  EditDoc doc;
  doc.recipe = {{"exposure", exposure}};
  return doc;
}

class RecipeSidecarStoreTest : public ::testing::Test {
 protected:
  // The application object comes first because the store's timers depend on Qt's event loop.
  void SetUp() override {
    test::ensureCoreApplication();
    store = std::make_unique<RecipeSidecarStore>(sidecarFolder());
    // Reports are kept in the order they come, so that a test can count them as well as read them.
    QObject::connect(store.get(), &RecipeSidecarStore::saveFailed, [this](const QString &path, const QString &reason) {
      failures.append({path, reason});
    });
  }

  QString sidecarFolder() const { return root.filePath("recipes"); }
  QString photo(const QString &relativePath) const { return root.filePath("photos/" + relativePath); }
  // The name comes from the photo's path alone, so this also answers for a photo that has moved
  // away or never existed.
  QString sidecarFile(const QString &photoPath) const { return store->fileURL(photoPath).toLocalFile(); }

  // Reads the file without asking the store, so a save that is still waiting does not show here.
  std::optional<RecipeSidecar> onDisk(const QString &photoPath) const {
    return decodeRecipeSidecar(readFile(sidecarFile(photoPath)));
  }

  // A photo whose edits are saved and on disk.
  QString editedPhoto(const QString &relativePath, const QByteArray &bytes, double exposure) {
    const QString path = photo(relativePath);
    // The photo must exist before its edits are written, because the record carries a fingerprint
    // of the photo's content.
    writeFile(path, bytes);
    store->save(docWithExposure(exposure), std::nullopt, std::nullopt, std::nullopt, path);
    store->flush();
    return path;
  }

  // Members are destroyed in reverse order, so the store is gone before the folder it writes into
  // is removed.
  QTemporaryDir root;
  std::unique_ptr<RecipeSidecarStore> store;
  QList<QPair<QString, QString>> failures;
};

// A document whose file is far larger than a bare one.
EditDoc docWithManySpots(int count) {
  EditDoc doc = docWithExposure(2);
  for (int i = 0; i < count; ++i) doc.spots.append(SpotHealM{});
  return doc;
}

TEST_F(RecipeSidecarStoreTest, FileNameIsTheHashOfTheStandardisedPath) {
  const QString expected =
      QCryptographicHash::hash("/photos/2026/IMG_1.jpg", QCryptographicHash::Sha256).toHex() + ".json";
  EXPECT_EQ(recipeSidecarFileName("/photos/2026/IMG_1.jpg"), expected);
  // A SHA-256 hash is 64 hex digits, and \".json\" adds 5.
  EXPECT_EQ(expected.size(), 69);
  // The path is tidied before it is hashed, and a relative one is resolved against the current
  // folder. Otherwise one photo reached by two spellings would have two sets of edits.
  EXPECT_EQ(recipeSidecarFileName("/photos/./2026/x/../IMG_1.jpg"), expected);
  EXPECT_EQ(recipeSidecarFileName("IMG_1.jpg"), recipeSidecarFileName(QDir::current().filePath("IMG_1.jpg")));
}

TEST_F(RecipeSidecarStoreTest, FingerprintCoversTheFirst64KiBAndTheSize) {
  QByteArray bytes(70'000, 'x');
  bytes[69'999] = 'y';  // beyond the prefix: does not count, only the size does
  writeFile(photo("big.jpg"), bytes);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(bytes.first(65'536));
  // The size follows the prefix as decimal text, so files that begin alike but differ in length
  // get different fingerprints.
  hash.addData("70000");
  EXPECT_EQ(contentFingerprint(photo("big.jpg")), QString::fromLatin1(hash.result().toHex()));

  writeFile(photo("empty.jpg"), {});
  // An empty file has no fingerprint; with one, all empty files would pass for the same photo.
  EXPECT_EQ(contentFingerprint(photo("empty.jpg")), std::nullopt);
  EXPECT_EQ(contentFingerprint(photo("missing.jpg")), std::nullopt);
  // A pipe named like a photo has no content to take: reading it would wait
  // for a writer.
  const test::FifoWatch pipe(photo("fifo.jpg").toStdString());
  EXPECT_EQ(contentFingerprint(photo("fifo.jpg")), std::nullopt);
  EXPECT_FALSE(pipe.readerWaited());
}

TEST_F(RecipeSidecarStoreTest, SaveThenFlushWritesAtOnceAndOnlyOnce) {
  const QString path = photo("a.jpg");
  writeFile(path, "photo bytes");
  store->save(docWithExposure(1.5), std::nullopt, std::nullopt, std::nullopt, path);
  // Until the flush the record exists only in memory: load, which looks at the disk, finds
  // nothing, while currentSidecar already returns the waiting edit.
  EXPECT_FALSE(QFile::exists(sidecarFile(path)));
  EXPECT_EQ(store->load(path), std::nullopt);
  EXPECT_EQ(store->currentSidecar(path)->toEditDoc(), docWithExposure(1.5));

  store->flush();
  const auto stored = onDisk(path);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->toEditDoc(), docWithExposure(1.5));
  EXPECT_EQ(stored->contentFingerprint, contentFingerprint(path));
  EXPECT_FALSE(stored->versions);
  EXPECT_FALSE(stored->history);

  // The cancelled timer must not write the record again.
  QFile::remove(sidecarFile(path));
  // The wait outlasts the debounce time, so a timer that the flush had left running would fire
  // within it and bring the removed file back.
  test::runEventLoopFor(700);
  EXPECT_FALSE(QFile::exists(sidecarFile(path)));
}

TEST_F(RecipeSidecarStoreTest, ABurstOfSavesIsOneWriteOfTheLast) {
  const QString path = photo("a.jpg");
  writeFile(path, "photo bytes");
  store->save(docWithExposure(1), std::nullopt, std::nullopt, std::nullopt, path);
  // The GUI thread holds still, so the first timer cannot fire before the
  // second save however loaded the machine is; it falls due 200 ms after it.
  QThread::msleep(300);
  // Started before the second save, so the measured time includes that save's whole wait. Had the
  // first timer kept running, the file would appear after about 200 ms, far below the limit
  // checked here.
  QElapsedTimer sinceLast;
  sinceLast.start();
  store->save(docWithExposure(2), std::nullopt, std::nullopt, std::nullopt, path);
  ASSERT_TRUE(test::runEventLoopUntil([&] { return QFile::exists(sidecarFile(path)); }, 30000));
  // Timers fire late, never early by more than a few percent.
  EXPECT_GE(sinceLast.elapsed(), RecipeSidecarStore::debounceMilliseconds * 9 / 10)
      << "the first save's timer should have been restarted";
  EXPECT_EQ(onDisk(path)->toEditDoc(), docWithExposure(2));
}

// Saves every 250 ms never rest, yet each is handed to the writer within
// the maximum wait of being made. The clock is the test's, and no event loop
// runs during the stream, so no timer can help: the saves alone must do it.
TEST_F(RecipeSidecarStoreTest, AStreamOfSavesIsWrittenWithinTheMaximumWait) {
  using Clock = RecipeSidecarStore::Clock;
  // Time moves only when the loop adds a step, so the result does not depend on how fast the
  // machine is.
  Clock::time_point now{};
  store->setClock([&now] { return now; });
  const QString path = photo("a.jpg");
  writeFile(path, "photo bytes");
  const auto step = std::chrono::milliseconds(250);
  // Holds the time of the oldest save not yet handed over. It is cleared once the photo has left
  // unsavedPhotos, so the wait is measured anew for each batch and not from the latest save.
  std::optional<Clock::time_point> waitingSince;
  for (int i = 0; i < 20; ++i, now += step) {
    store->save(docWithExposure(i), std::nullopt, std::nullopt, std::nullopt, path);
    if (!store->unsavedPhotos().contains(path))
      waitingSince.reset();
    else if (!waitingSince)
      waitingSince = now;
    // With nothing waiting, value_or(now) makes the difference zero and the check passes.
    ASSERT_LT(now - waitingSince.value_or(now), RecipeSidecarStore::maxWait) << "save " << i;
  }
  // A save that already waited that long elsewhere goes at once.
  store->save(docWithExposure(20), std::nullopt, std::nullopt, std::nullopt, path, RecipeSidecarStore::maxWait);
  // This stands before the flush on purpose of order: the save call alone must have handed the
  // record over.
  EXPECT_FALSE(store->unsavedPhotos().contains(path));
  store->flush();
  EXPECT_EQ(onDisk(path)->toEditDoc(), docWithExposure(20));
}

TEST_F(RecipeSidecarStoreTest, EachPhotoHasItsOwnTimer) {
  writeFile(photo("a.jpg"), "a");
  writeFile(photo("b.jpg"), "b");
  store->save(docWithExposure(1), std::nullopt, std::nullopt, std::nullopt, photo("a.jpg"));
  // Shorter than the debounce time, so the first photo's save is still waiting when the second
  // photo's arrives. If they shared one timer and one waiting record, the second would push the
  // first out.
  test::runEventLoopFor(100);
  store->save(docWithExposure(2), std::nullopt, std::nullopt, std::nullopt, photo("b.jpg"));
  ASSERT_TRUE(test::runEventLoopUntil(
      [&] { return QFile::exists(sidecarFile(photo("a.jpg"))) && QFile::exists(sidecarFile(photo("b.jpg"))); }, 30000));
  EXPECT_EQ(onDisk(photo("a.jpg"))->toEditDoc(), docWithExposure(1));
  EXPECT_EQ(onDisk(photo("b.jpg"))->toEditDoc(), docWithExposure(2));
}

TEST_F(RecipeSidecarStoreTest, DeleteDropsTheWaitingSaveAndTheFile) {
  const QString path = editedPhoto("a.jpg", "a", 1);
  ASSERT_TRUE(QFile::exists(sidecarFile(path)));
  // Now there is both a file on disk and a newer save in memory, and the deletion has to remove
  // the two together.
  store->save(docWithExposure(2), std::nullopt, std::nullopt, std::nullopt, path);
  CaptureStderr();
  store->deleteSidecar(path);
  // Deleting the edits of a photo that has none is no error and must log nothing.
  store->deleteSidecar(photo("never-edited.jpg"));
  // Both ways of writing get their chance, first the timer and then the flush, since either could
  // bring the file back from a save that was not dropped.
  test::runEventLoopFor(700);
  store->flush();
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_FALSE(QFile::exists(sidecarFile(path)));
}

TEST_F(RecipeSidecarStoreTest, HistoryKeepsItsLast200Steps) {
  // Each step's id is its index, so the ids at both ends show which steps were kept.
  const auto steps = [](int count) {
    QList<HistoryStepSidecar> list;
    for (int i = 0; i < count; ++i)
      list.append(HistoryStepSidecar::fromStep(HistoryStep(QString::number(i), "Step", EditDoc{}), "/p.jpg"));
    return list;
  };
  // One count above the limit and one exactly at it. Of 250 steps, ids 50 to 249 remain, so the
  // oldest 50 go; of 200 steps, ids 0 to 199 all remain.
  for (const int count : {250, 200}) {
    const QString path = photo(QStringLiteral("h%1.jpg").arg(count));
    writeFile(path, "photo");
    store->save(EditDoc{}, QList<PhotoVersionSidecar>{}, steps(count), std::nullopt, path);
    store->flush();
    const auto stored = onDisk(path);
    ASSERT_TRUE(stored && stored->history);
    ASSERT_EQ(stored->history->size(), 200);
    EXPECT_EQ(stored->history->first().id, QString::number(count - 200));
    EXPECT_EQ(stored->history->last().id, QString::number(count - 1));
    // An empty list of versions is stored as an empty list. It stays distinct from std::nullopt,
    // which leaves the member out of the record.
    EXPECT_EQ(stored->versions, QList<PhotoVersionSidecar>{});
  }
}

TEST_F(RecipeSidecarStoreTest, AMovedPhotoFindsItsEditsAndTheirFileFollows) {
  const QString oldPath = editedPhoto("2025/IMG_7.jpg", "the photo's bytes", 0.5);
  const QString oldSidecar = sidecarFile(oldPath);
  const QString newPath = photo("archive/IMG_7 renamed.jpg");
  QDir().mkpath(QFileInfo(newPath).absolutePath());
  ASSERT_TRUE(QFile::rename(oldPath, newPath));

  // No file bears the new path's hash. The photo's unchanged content still has the old
  // fingerprint, and the index leads from that to the old file.
  const auto recovered = store->load(newPath);
  ASSERT_TRUE(recovered);
  EXPECT_TRUE(store->lastLoadWasRecovered());
  EXPECT_EQ(recovered->photoPath, newPath);
  EXPECT_EQ(recovered->toEditDoc(), docWithExposure(0.5));

  // The file's move to its new name is looked at after a flush, when the writer has finished: the
  // new file names the new path, the old file is gone and the index points to the new one.
  store->flush();
  EXPECT_EQ(onDisk(newPath)->photoPath, newPath);
  EXPECT_FALSE(QFile::exists(oldSidecar));
  EXPECT_EQ(readFingerprintIndex(sidecarFolder())->value(*contentFingerprint(newPath)), recipeSidecarFileName(newPath));

  // The edits now lie under the new path's own name, so this load needs no recovery. The flag
  // speaks of the latest load only.
  EXPECT_TRUE(store->load(newPath));
  EXPECT_FALSE(store->lastLoadWasRecovered());
}

TEST_F(RecipeSidecarStoreTest, ACopyBesideItsOriginalStartsWithoutEdits) {
  const QString original = editedPhoto("IMG_8.jpg", "bytes of IMG_8", 0.25);
  const QByteArray originalSidecar = readFile(sidecarFile(original));
  const QString copy = photo("backup/IMG_8 copy.jpg");
  QDir().mkpath(QFileInfo(copy).absolutePath());
  ASSERT_TRUE(QFile::copy(original, copy));

  // The copy has the same fingerprint as the original, but the original is still in its place, so
  // the edits stay with it. Taking them over would strip the original of its own.
  EXPECT_EQ(store->load(copy), std::nullopt);
  EXPECT_FALSE(store->lastLoadWasRecovered());
  store->flush();
  // Looking up the copy must leave no trace: it gets no file, the original's file keeps its bytes
  // and the index still names the original.
  EXPECT_FALSE(QFile::exists(sidecarFile(copy)));
  EXPECT_EQ(readFile(sidecarFile(original)), originalSidecar);
  EXPECT_EQ(readFingerprintIndex(sidecarFolder())->value(*contentFingerprint(original)),
            recipeSidecarFileName(original));
  EXPECT_EQ(store->load(original)->toEditDoc(), docWithExposure(0.25));

  // Once the original is gone, the copy is where the photo went.
  ASSERT_TRUE(QFile::remove(original));
  const auto moved = store->load(copy);
  ASSERT_TRUE(moved);
  EXPECT_TRUE(store->lastLoadWasRecovered());
  EXPECT_EQ(moved->toEditDoc(), docWithExposure(0.25));
}

TEST_F(RecipeSidecarStoreTest, AnUnreadableSidecarIsMovedAsideNotOverwritten) {
  const QString path = photo("a.jpg");
  writeFile(path, "a");
  // The text breaks off where the value of photoPath should begin, so it cannot be parsed.
  const QByteArray corrupt = R"({"schemaVersion":4,"photoPath":)";
  writeFile(sidecarFile(path), corrupt);

  CaptureStderr();
  EXPECT_EQ(store->load(path), std::nullopt);
  // The load has left the bad file in its place. The save needs that file's name, so it moves the
  // old bytes aside before its own record takes over.
  store->save(docWithExposure(3), std::nullopt, std::nullopt, std::nullopt, path);
  store->flush();
  const std::string log = GetCapturedStderr();
  EXPECT_NE(log.find("[vornel] recipe-sidecar: could not decode " + recipeSidecarFileName(path).toStdString()),
            std::string::npos);
  EXPECT_NE(log.find("moved it aside as"), std::string::npos) << log;

  EXPECT_EQ(onDisk(path)->toEditDoc(), docWithExposure(3));
  // What follows the hyphen is chosen by the store, so the file is found by a pattern, and there
  // must be exactly one.
  const QStringList kept =
      QDir(sidecarFolder()).entryList({recipeSidecarFileName(path) + ".unreadable-*"}, QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(readFile(QDir(sidecarFolder()).filePath(kept[0])), corrupt);
}

TEST_F(RecipeSidecarStoreTest, AWriteCutShortLeavesTheOldFileReportsOnceAndKeepsTheEdit) {
  const QString path = editedPhoto("a.jpg", "a", 1);
  const QByteArray before = readFile(sidecarFile(path));
  const QByteArray indexBefore = readFile(QDir(sidecarFolder()).filePath("fingerprints.json"));
  // The old file fits within the limit set below, so only the larger new record can run into it.
  ASSERT_LT(before.size(), 8'192);

  CaptureStderr();
  {
    // As on a full disk: the file can take 8 KiB and no more.
    const vornel::test::FileSizeLimit full(8'192);
    // Two failing saves in a row, each with its own flush: the second replaces the first in
    // memory, yet the failure is reported only once.
    store->save(docWithManySpots(200), std::nullopt, std::nullopt, std::nullopt, path);
    store->flush();
    store->save(docWithManySpots(300), std::nullopt, std::nullopt, std::nullopt, path);
    store->flush();
  }
  EXPECT_NE(GetCapturedStderr().find("[vornel] recipe-sidecar: save failed — File too large"), std::string::npos);
  EXPECT_EQ(readFile(sidecarFile(path)), before);
  EXPECT_EQ(readFile(QDir(sidecarFolder()).filePath("fingerprints.json")), indexBefore);
  // The two files are the sidecar and the fingerprint index. Hidden files are listed too, so that
  // a leftover temporary file with a leading dot would be counted.
  EXPECT_EQ(QDir(sidecarFolder()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
  ASSERT_EQ(failures.size(), 1) << "a failing photo is reported once";
  EXPECT_EQ(failures[0], qMakePair(path, QStringLiteral("File too large")));
  EXPECT_EQ(store->unsavedPhotos(), QStringList{path});
  EXPECT_EQ(store->failure(path), QStringLiteral("File too large"));

  // The edit waits in memory; once there is room it is written, and a later
  // failure is worth a new report.
  const auto waiting = store->currentSidecar(path);
  ASSERT_TRUE(waiting);
  EXPECT_EQ(waiting->toEditDoc(), docWithManySpots(300));
  // No new save is made here: the flush tries again with the record kept in memory, now that the
  // size limit is lifted.
  store->flush();
  const auto written = onDisk(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->toEditDoc(), docWithManySpots(300));
  EXPECT_TRUE(store->unsavedPhotos().isEmpty());
  EXPECT_EQ(store->failure(path), std::nullopt);
  {
    const vornel::test::FileSizeLimit full(8'192);
    // The successful write in between has cleared the failure, so this one is reported again and
    // brings the count from one to two.
    store->save(docWithManySpots(400), std::nullopt, std::nullopt, std::nullopt, path);
    store->flush();
  }
  EXPECT_EQ(failures.size(), 2);
}

TEST_F(RecipeSidecarStoreTest, ALoadTellsWhyTheFileOnDiskWasNotUsed) {
  const QString path = photo("a.jpg");
  writeFile(path, "a");
  // The rows below are made from this one valid record, so each differs from a readable file in a
  // single way.
  RecipeSidecar good = RecipeSidecar::fromEditDoc(docWithExposure(1), path);
  Json newer = Json::parse(encodeRecipeSidecar(good)->toStdString());
  newer["schemaVersion"] = 5;
  Json older = newer;
  older["schemaVersion"] = 0;
  struct Case {
    const char *name;
    std::function<void(const QString &)> make;
    StoredSidecar problem;
  };
  // Makes a step that writes the given bytes. The content is captured by value because the step
  // runs only later, in the loop.
  const auto bytes = [](QByteArray content) { return [content](const QString &file) { writeFile(file, content); }; };
  // A higher schema version is told apart from damage, since such a file must be left alone.
  // Version 0 counts as unreadable, and so do a cut-off text, an empty file and a folder standing
  // where the file should be.
  const Case cases[] = {
      {"none", [](const QString &) {}, StoredSidecar::none},
      {"readable", bytes(*encodeRecipeSidecar(good)), StoredSidecar::none},
      {"newer", bytes(QByteArray::fromStdString(newer.dump())), StoredSidecar::newerSchema},
      {"version 0", bytes(QByteArray::fromStdString(older.dump())), StoredSidecar::unreadable},
      {"cut off", bytes(encodeRecipeSidecar(good)->first(40)), StoredSidecar::unreadable},
      {"empty", bytes({}), StoredSidecar::unreadable},
      {"a folder", [](const QString &file) { QDir().mkpath(file); }, StoredSidecar::unreadable},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from an empty folder keeps one row's file, or the folder made in its place, from
    // reaching the next row.
    QDir(sidecarFolder()).removeRecursively();
    QDir().mkpath(sidecarFolder());
    c.make(sidecarFile(path));
    CaptureStderr();
    // Only the reason kept by the store matters here; log lines are captured to keep them out of
    // the test's output.
    store->load(path);
    GetCapturedStderr();
    EXPECT_EQ(store->lastLoadProblem(), c.problem);
    EXPECT_FALSE(store->lastLoadWasRecovered());
  }
}

TEST_F(RecipeSidecarStoreTest, AnUnreadableSidecarIsKeptAsideOnRequestUnderTheNameGiven) {
  const QString path = photo("a.jpg");
  writeFile(path, "a");
  const QByteArray corrupt = R"({"schemaVersion":4,"photoPath":)";
  writeFile(sidecarFile(path), corrupt);
  CaptureStderr();
  EXPECT_EQ(store->load(path), std::nullopt);
  const std::optional<QString> kept = store->keepUnreadableAside(path);
  GetCapturedStderr();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->startsWith(recipeSidecarFileName(path) + ".unreadable-")) << kept->toStdString();
  EXPECT_EQ(readFile(QDir(sidecarFolder()).filePath(*kept)), corrupt);
  // The file was renamed and not copied, so the sidecar's own name is free again.
  EXPECT_FALSE(QFile::exists(sidecarFile(path)));

  // With nothing left under the sidecar's name there is no problem to tell of, and a second
  // request finds nothing to move.
  EXPECT_EQ(store->load(path), std::nullopt);
  EXPECT_EQ(store->lastLoadProblem(), StoredSidecar::none) << "said once";
  EXPECT_EQ(store->keepUnreadableAside(path), std::nullopt);
}

TEST_F(RecipeSidecarStoreTest, ASidecarFromANewerVersionIsLeftUntouched) {
  const QString path = editedPhoto("a.jpg", "a", 1);
  // Only the version number changes in an otherwise valid record, so nothing else can be the
  // reason for leaving it alone.
  Json newer = Json::parse(readFile(sidecarFile(path)).toStdString());
  newer["schemaVersion"] = 5;
  const QByteArray newerBytes = QByteArray::fromStdString(newer.dump());
  writeFile(sidecarFile(path), newerBytes);

  CaptureStderr();
  // Loading such a file is silent. Only the attempt to save over it is logged and reported as a
  // failure.
  EXPECT_EQ(store->load(path), std::nullopt);
  EXPECT_EQ(GetCapturedStderr(), "");

  CaptureStderr();
  store->save(docWithExposure(2), std::nullopt, std::nullopt, std::nullopt, path);
  store->flush();
  EXPECT_NE(GetCapturedStderr().find("save skipped"), std::string::npos);
  EXPECT_EQ(readFile(sidecarFile(path)), newerBytes);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_EQ(failures[0].second, QStringLiteral("its saved edits come from a newer version of Vornel"));
}

TEST_F(RecipeSidecarStoreTest, BrokenJsonReachedTwiceIsReportedTwice) {
  const QString path = editedPhoto("a.jpg", "a", 1);
  writeFile(sidecarFile(path), "{not json");
  CaptureStderr();
  EXPECT_EQ(store->load(path), std::nullopt);
  // The file is met twice in one load: under the photo's own path, then through the index entry
  // left by editedPhoto, which leads from the fingerprint to the same file. Each attempt logs its
  // own line.
  const std::string line =
      "[vornel] recipe-sidecar: could not decode " + recipeSidecarFileName(path).toStdString() + "\n";
  EXPECT_EQ(GetCapturedStderr(), line + line);
}

TEST_F(RecipeSidecarStoreTest, AnUneditedPhotoFindsNothingAndWritesNothing) {
  writeFile(photo("new.jpg"), "never edited");
  // Another photo's edits give the index an entry, so the search runs against real content and
  // must still find no match.
  editedPhoto("other.jpg", "another photo", 1);
  const QStringList before = QDir(sidecarFolder()).entryList(QDir::Files);
  EXPECT_EQ(store->load(photo("new.jpg")), std::nullopt);
  EXPECT_FALSE(store->lastLoadWasRecovered());
  store->flush();
  EXPECT_EQ(QDir(sidecarFolder()).entryList(QDir::Files), before);
}

TEST_F(RecipeSidecarStoreTest, ARatingWrittenIntoThePhotoDoesNotLoseItsEditsOnAMove) {
  const QString path = editedPhoto("IMG_9.jpg", test::makeGradientJpeg(32, 24), 0.75);
  library::LibraryPhoto libraryPhoto;
  libraryPhoto.url = QUrl::fromLocalFile(path);
  // The rating goes into the JPEG itself, which changes its bytes and so its fingerprint. A real
  // JPEG is needed for that, not the short texts other tests use.
  ASSERT_TRUE(XmpSidecarWriter::write(library::PhotoCullState(4, library::CullFlag::pick), libraryPhoto));
  // Without this step the stored record and the index would know only the old fingerprint, and the
  // photo could not be recognised once it is moved.
  store->refreshFingerprint(path);
  store->flush();
  EXPECT_EQ(onDisk(path)->contentFingerprint, contentFingerprint(path));

  const QString movedPath = photo("moved/IMG_9.jpg");
  QDir().mkpath(QFileInfo(movedPath).absolutePath());
  ASSERT_TRUE(QFile::rename(path, movedPath));
  const auto recovered = store->load(movedPath);
  ASSERT_TRUE(recovered);
  EXPECT_EQ(recovered->toEditDoc(), docWithExposure(0.75));
}

TEST_F(RecipeSidecarStoreTest, AFailedEncodeLeavesTheFileAsItWas) {
  const QString path = editedPhoto("a.jpg", "a", 1);
  const QByteArray before = readFile(sidecarFile(path));
  CaptureStderr();
  // JSON has no number for infinity, so the record cannot be encoded. The failure has to come
  // before the existing file is touched.
  store->save(docWithExposure(std::numeric_limits<double>::infinity()), std::nullopt, std::nullopt, std::nullopt, path);
  store->flush();
  EXPECT_NE(GetCapturedStderr().find("[vornel] recipe-sidecar: save failed — "), std::string::npos);
  EXPECT_EQ(readFile(sidecarFile(path)), before);
}

// The edits are kept in the user's data folder only where it is the user's
// alone; elsewhere in a folder of the run's own, which nobody else may read,
// and the store says why once, with what to do.
TEST(RecipeSidecarFolder, EditsAreKeptOnlyWhereNobodyElseMayReadOrChangeThem) {
  enum class Made { missing, groupWritable, linkIntoAnOpenFolder, anotherUsers };
  struct Case {
    const char *name;
    Made made;
    bool used;
  };
  const Case cases[] = {
      {"no data folder yet", Made::missing, true},
      {"a data folder its group may write", Made::groupWritable, true},
      {"a data folder that is a link into a folder others may write", Made::linkIntoAnOpenFolder, false},
      {"a data folder made by another user", Made::anotherUsers, false},
  };
  test::ensureCoreApplication();
  // The variable is changed only around the store's construction, which is when the folder is
  // chosen, and then put back so that later code is not affected.
  const QByteArray kept = qgetenv("XDG_DATA_HOME");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Giving a folder to another user takes root's rights, so this row is passed over for other
    // users.
    if (c.made == Made::anotherUsers && ::geteuid() != 0) continue;
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    const QString data = home + QStringLiteral("/Vornel");
    const QString shared = root.filePath(QStringLiteral("shared"));
    QDir().mkpath(home);
    if (c.made == Made::groupWritable || c.made == Made::anotherUsers) QDir().mkpath(data);
    // Set explicitly, because the mode a new folder gets depends on the process's umask.
    if (c.made == Made::groupWritable) ::chmod(QFile::encodeName(data).constData(), 0770);
    if (c.made == Made::anotherUsers) ASSERT_EQ(::chown(QFile::encodeName(data).constData(), 65534, 65534), 0);
    if (c.made == Made::linkIntoAnOpenFolder) {
      // The link lies in the user's own home, but its target stands in a folder where anyone may
      // write and could put another in its place. So the whole way to the target counts, not just
      // the target itself.
      QDir().mkpath(shared + QStringLiteral("/Vornel"));
      ::chmod(QFile::encodeName(shared).constData(), 0777);
      ASSERT_TRUE(QFile::link(shared + QStringLiteral("/Vornel"), data));
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    // Held by pointer so that the store can be destroyed within the row, before its folder is
    // looked for again.
    auto store = std::make_unique<RecipeSidecarStore>();
    qputenv("XDG_DATA_HOME", kept);
    const QString photo = root.filePath(QStringLiteral("a.jpg"));
    writeFile(photo, "photo bytes");
    store->save(docWithExposure(1.5), std::nullopt, std::nullopt, std::nullopt, photo);
    store->flush();
    const QString folder = store->storageDirectory();
    EXPECT_TRUE(QFile::exists(store->fileURL(photo).toLocalFile())) << "the edits were not kept for the run";
    // Qt reports the owner's rights and those of the running user separately, and here they are
    // the same person. No flag for group or others may appear, even in the row whose data folder
    // the group may write.
    EXPECT_EQ(QFileInfo(folder).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                   QFileDevice::WriteUser | QFileDevice::ExeUser);
    if (c.used) {
      EXPECT_EQ(QFileInfo(folder).canonicalFilePath(), data + QStringLiteral("/recipes"));
      EXPECT_FALSE(store->folderRefusal());
      continue;
    }
    // The replacement folder must lie outside this test's own tree, so that nothing is kept near
    // the refused place.
    EXPECT_FALSE(folder.startsWith(root.path())) << folder.toStdString();
    ASSERT_TRUE(store->folderRefusal());
    EXPECT_TRUE(store->folderRefusal()->startsWith(QStringLiteral("Vornel can’t keep your edits in ") + data +
                                                   QStringLiteral("/recipes — ")))
        << store->folderRefusal()->toStdString();
    EXPECT_TRUE(store->folderRefusal()->endsWith(
        QStringLiteral(". Until that is mended, edits are kept only until Vornel quits: make it a folder of your "
                       "own that only you may write in (or set XDG_DATA_HOME to one), then start Vornel again.")))
        << store->folderRefusal()->toStdString();
    // Refusing also means leaving no trace: the folder that was turned down, or the one the link
    // leads to, stays empty, hidden files included.
    const QString target = c.made == Made::anotherUsers ? data : shared + QStringLiteral("/Vornel");
    EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    store.reset();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the run's own folder outlived it";
  }
}

// The edits go in through the folder the store judged, wherever that goes:
// moved while the store runs and another put in its place, the edits and
// the fingerprint index stay with the folder moved, and nothing goes into
// the other.
TEST(RecipeSidecarFolder, EditsGoIntoTheFolderJudgedWhereverItIsMoved) {
  test::ensureCoreApplication();
  QTemporaryDir root;
  const QString home = root.filePath(QStringLiteral("home"));
  QDir().mkpath(home);
  const QByteArray kept = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(home));
  // The store settles on its folder here, before the move, so the old path is already out of date
  // when the first save comes.
  RecipeSidecarStore store;
  qputenv("XDG_DATA_HOME", kept);
  ASSERT_FALSE(store.folderRefusal());
  const QString photo = root.filePath(QStringLiteral("a.jpg"));
  writeFile(photo, "photo bytes");
  const QString moved = home + QStringLiteral("/Vornel moved/recipes/");
  const QString placed = home + QStringLiteral("/Vornel/recipes");
  // The parent folder is renamed and recipes moves along inside it. A new, empty recipes folder
  // then takes over the old path, so a store that went by path would write there without any
  // error.
  ASSERT_TRUE(QDir().rename(home + QStringLiteral("/Vornel"), home + QStringLiteral("/Vornel moved")));
  ASSERT_TRUE(QDir().mkpath(placed));

  store.save(docWithExposure(1.5), std::nullopt, std::nullopt, std::nullopt, photo);
  store.flush();

  const QString name = recipeSidecarFileName(photo);
  EXPECT_TRUE(QFile::exists(moved + name));
  EXPECT_TRUE(QFile::exists(moved + QStringLiteral("fingerprints.json")));
  // Loading and deleting must follow the moved folder as well; if only writing did, edits would
  // seem lost or could not be removed.
  EXPECT_TRUE(store.load(photo));
  store.deleteSidecar(photo);
  store.flush();
  EXPECT_FALSE(QFile::exists(moved + name));
  EXPECT_EQ(QDir(placed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

}  // namespace
}  // namespace vornel::bridge
