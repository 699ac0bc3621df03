#include "engine/base/system_call_seam.h"
#include "files/file_identity.h"
#include "files/xmp_sidecar_writer.h"
#include "library/cull_state_reading.h"
#include "library/store/develop_status_source.h"
#include "library_fixtures.h"
#include "session/edit_session.h"
#include "store_fixture.h"
#include "support/image_fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <string>

namespace vornel::library::test {
namespace {

struct Write {
  QString id;
  PhotoCullState state;
  bool operator==(const Write &) const = default;
};

// Five listed photos p0…p4 in grid order, with every XMP write recorded
// instead of stored, as the marks it leaves in a file that took every
// earlier write; a write may be held until released, and chosen files fail.
class LibraryStoreCullTest : public StoreFixture {
 protected:
  void SetUp() override {
    cullWrite = [this](const CullChange &change, const LibraryPhoto &photo) {
      ++started;
      gate.acquire();
      gate.release();
      const QMutexLocker lock(&mutex);
      const PhotoCullState state = change.appliedTo(held.value(photo.id));
      writes.append({photo.id, state});
      if (failing.contains(photo.filename) || failingRatings.contains(state.rating))
        return bridge::MarkWrite(failures.value(photo.filename, failure));
      held.insert(photo.id, state);
      return bridge::MarkWrite();
    };
    makeStore();
    for (int i = 0; i < 5; ++i) photos << photo(QStringLiteral("p%1.jpg").arg(i), 20 - i);
    listPhotos(photos);
  }
  // The recorder goes before the store.
  void TearDown() override { store->cullWriter().waitForDone(); }

  QString id(int i) const { return photos[i].id; }
  QList<Write> recordedWrites() {
    store->cullWriter().waitForDone();
    const QMutexLocker lock(&mutex);
    return writes;
  }
  // Folders are written side by side: only the order of each folder's
  // writes is kept.
  QHash<QString, QList<Write>> recordedWritesByFolder() {
    QHash<QString, QList<Write>> byFolder;
    for (const Write &write : recordedWrites()) byFolder[QFileInfo(write.id).path()].append(write);
    return byFolder;
  }
  void openInDevelop(int i) {
    store->open(photos[i]);
    engine->opens.last().answer(meta(QStringLiteral("e%1").arg(i)));
    ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == id(i); }));
  }

  QList<LibraryPhoto> photos;
  std::atomic<int> started = 0;
  QSemaphore gate{1};
  QMutex mutex;
  QList<Write> writes;
  // What each photo's file holds, by id.
  QHash<QString, PhotoCullState> held;
  QStringList failing;
  QSet<int> failingRatings;
  bridge::MarkWriteFailure failure = bridge::MarkWriteFailure::other;
  // A failing photo's own failure, where it is not `failure`.
  QHash<QString, bridge::MarkWriteFailure> failures;
};

TEST_F(LibraryStoreCullTest, StatesMergeAndClamp) {
  struct Case {
    const char *name;
    PhotoCullState before;
    std::optional<int> rating;
    std::optional<CullFlag> flag;
    PhotoCullState after;
  };
  const Case cases[] = {
      {"rating above five", {}, 7, {}, {5, CullFlag::none}},
      {"rating below zero", {3, CullFlag::pick}, -1, {}, {0, CullFlag::pick}},
      {"flag keeps the rating", {4, CullFlag::none}, {}, CullFlag::reject, {4, CullFlag::reject}},
      {"rating keeps the flag", {1, CullFlag::pick}, 2, {}, {2, CullFlag::pick}},
      {"unflagging an unrated photo", {0, CullFlag::pick}, {}, CullFlag::none, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    store->cullStore().set(c.before, id(0));
    store->setCull(id(0), c.rating, c.flag);
    EXPECT_EQ(store->cullStore().state(id(0)), c.after);
    EXPECT_EQ(store->cullStore().states().contains(id(0)), !c.after.isEmpty());
  }
}

TEST_F(LibraryStoreCullTest, APhotoFromOutsideTheListingIsWrittenAsAListedOneIs) {
  const QString outside = dir.filePath(QStringLiteral("elsewhere/b.nef"));
  store->setCull(outside, 3, std::nullopt);
  store->setCull(id(2), 4, std::nullopt);
  EXPECT_EQ(store->cullStore().state(outside), PhotoCullState(3, CullFlag::none));
  EXPECT_EQ(recordedWritesByFolder(), (QHash<QString, QList<Write>>{
                                          {QFileInfo(outside).path(), {{outside, {3, CullFlag::none}}}},
                                          {QFileInfo(id(2)).path(), {{id(2), {4, CullFlag::none}}}},
                                      }));
}

TEST_F(LibraryStoreCullTest, AFailedWriteSaysWhy) {
  struct Case {
    const char *name;
    int photo;  // -1: a RAW photo, -2: a JPEG outside the listing
    std::optional<bridge::MarkWriteFailure> failure;
    QString message;  // empty: none
  };
  using bridge::MarkWriteFailure;
  // Where the user's settings place the journal of rewrites in place.
  const QString journal = QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Vornel/rewrites");
  const QString raw = dir.filePath(QStringLiteral("library/r.nef"));
  const QString large = dir.filePath(QStringLiteral("library/big.jpg"));
  const Case cases[] = {
      {"stored", 0, std::nullopt, {}},
      {"unreadable metadata", 1, MarkWriteFailure::unreadableMetadata,
       "Couldn’t save metadata for p1.jpg — its metadata can’t be read, so it was left unchanged"},
      {"unreadable sidecar", -1, MarkWriteFailure::unreadableMetadata,
       "Couldn’t save metadata for r.nef — its XMP sidecar can’t be read, so it was left unchanged"},
      {"format", 2, MarkWriteFailure::unsupportedFormat,
       "Couldn’t save metadata for p2.jpg — this format can’t hold ratings or flags"},
      {"permission", 3, MarkWriteFailure::noPermission,
       "Couldn’t save metadata for p3.jpg — Vornel isn’t allowed to write in its folder"},
      {"the photo's own permission", 2, MarkWriteFailure::fileNotWritable,
       "Couldn’t save metadata for p2.jpg — Vornel isn’t allowed to write this photo"},
      {"the sidecar's own permission", -1, MarkWriteFailure::fileNotWritable,
       "Couldn’t save metadata for r.nef — Vornel isn’t allowed to write its XMP sidecar"},
      {"full disk", 4, MarkWriteFailure::noSpace, "Couldn’t save metadata for p4.jpg — no space left on its disk"},
      {"another writer of the photo", 1, MarkWriteFailure::busy,
       "Couldn’t save metadata for p1.jpg — another Vornel is still writing this file"},
      {"another program holding the photo", 1, MarkWriteFailure::heldByAnotherProgram,
       "Couldn’t save metadata for p1.jpg — another program is holding this file"},
      {"a rewrite of the photo cut short", 3, MarkWriteFailure::cutShort,
       "Couldn’t save metadata for p3.jpg — a rewrite of it was cut short, so it may be half written; once it is as "
       "you want it, remove its mark with “setfattr -x user.vornel.rewrite”"},
      {"another user's rewrite of the photo cut short", 3, MarkWriteFailure::cutShortByAnotherUser,
       "Couldn’t save metadata for p3.jpg — another user’s Vornel was cut short rewriting it and puts it right when "
       "it next starts; if it is already as you want it, remove its mark with “setfattr -x user.vornel.rewrite”"},
      {"a rewrite cut short that no Vornel can put right", 3, MarkWriteFailure::cutShortForGood,
       "Couldn’t save metadata for p3.jpg — this file is marked as cut short in a rewrite that no Vornel can put "
       "right, so it may be half written; once it is as you want it, remove its mark with “setfattr -x "
       "user.vornel.rewrite”"},
      {"a rewrite cut short whose journalled backup can't be used", 3, MarkWriteFailure::backupUnusable,
       "Couldn’t save metadata for p3.jpg — a rewrite of this file was cut short and its backup can’t be used, so it "
       "may be half written; once it is as you want it, delete the file naming it in " +
           journal},
      {"a full home", 4, MarkWriteFailure::homeFull,
       "Couldn’t save metadata for p4.jpg — no space left on the disk of your home folder"},
      {"a data folder not the user's alone", 4, MarkWriteFailure::dataFolderRefused,
       "Couldn’t save metadata for p4.jpg — Vornel can’t keep its record of this rewrite in " + journal +
           ", so it left this file as it was: " + journal +
           " isn’t yours alone; make it a folder of your own that only you may write in (or set XDG_DATA_HOME to "
           "one), then try again"},
      {"a photo too large to rewrite in place", 4, MarkWriteFailure::tooLarge,
       "Couldn’t save metadata for p4.jpg — it is too large for Vornel to rewrite in place"},
      {"metadata too large", -2, MarkWriteFailure::metadataTooLarge,
       "Couldn’t save metadata for big.jpg — its XMP metadata is too large to hold ratings or flags as well, so it was "
       "left unchanged"},
      {"anything else", 0, MarkWriteFailure::other,
       "Couldn’t save metadata for p0.jpg — check Vornel has access to its folder"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = c.photo == -1 ? raw : c.photo == -2 ? large : id(c.photo);
    failing = c.failure ? QStringList{QFileInfo(path).fileName()} : QStringList{};
    failure = c.failure.value_or(MarkWriteFailure::other);
    store->setCull(path, 2, CullFlag::pick);
    recordedWrites();
    if (c.message.isEmpty()) {
      vornel::test::runEventLoopFor(50);
      EXPECT_TRUE(store->toasts().items().isEmpty());
      EXPECT_EQ(store->cullStore().state(path), PhotoCullState(2, CullFlag::pick));
      continue;
    }
    ASSERT_TRUE(waitFor([&] { return store->statusMessage() == c.message; })) << store->statusMessage().toStdString();
    const auto &toasts = store->toasts().items();
    EXPECT_TRUE(std::any_of(toasts.cbegin(), toasts.cend(), [&](const kit::ToastItem &toast) {
      return toast.message == c.message && toast.kind == kit::ToastKind::Failure;
    }));
  }
}

TEST_F(LibraryStoreCullTest, WritesKeepTheirOrderAndAQueuedStateGivesWayToANewerOne) {
  gate.acquire();  // the first write waits
  store->setCull(id(0), 1, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return started == 1; }));
  for (int rating = 2; rating <= 5; ++rating) store->setCull(id(0), rating, std::nullopt);
  store->setCull(id(1), std::nullopt, CullFlag::pick);
  gate.release();
  // The first write was under way; 2…4 were replaced while queued.
  EXPECT_EQ(recordedWrites(),
            (QList<Write>{{id(0), {1, CullFlag::none}}, {id(0), {5, CullFlag::none}}, {id(1), {0, CullFlag::pick}}}));
}

TEST_F(LibraryStoreCullTest, AFailedWriteIsReportedEachTime) {
  failing << "p1.jpg";
  const QString text = QStringLiteral("Couldn’t save metadata for p1.jpg — check Vornel has access to its folder");
  const auto failureToasts = [&] {
    return std::count_if(store->toasts().items().cbegin(), store->toasts().items().cend(), [&](const auto &toast) {
      return toast.message == text && toast.kind == kit::ToastKind::Failure;
    });
  };
  for (int rating = 1; rating <= 3; ++rating) {
    store->setCull(id(1), rating, std::nullopt);
    recordedWrites();
    ASSERT_TRUE(waitFor([&] { return failureToasts() == rating; })) << "try " << rating;
  }
  EXPECT_EQ(store->statusMessage(), text);
}

// A mark given to a selection is one message, however many photos refuse it:
// how many, and why, the photos gathered by reason.
TEST_F(LibraryStoreCullTest, AFailedBatchSaysHowManyPhotosCouldNotTakeTheMarkAndWhy) {
  using bridge::MarkWriteFailure;
  struct Case {
    const char *name;
    QStringList failing;
    QHash<QString, MarkWriteFailure> failures;  // the others: MarkWriteFailure::other
    QString message;                            // empty: none
  };
  const Case cases[] = {
      {"all stored", {}, {}, {}},
      {"one refused: which and why",
       {"p2.jpg"},
       {},
       "Couldn’t save metadata for p2.jpg — check Vornel has access to its folder"},
      {"three refused alike",
       {"p1.jpg", "p2.jpg", "p4.jpg"},
       {},
       "Couldn’t save metadata for 3 of 6 photos — check Vornel has access to their folder"},
      {"all refused alike",
       {"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "r.nef"},
       {{"r.nef", MarkWriteFailure::other}},
       "Couldn’t save metadata for 6 photos — check Vornel has access to their folder"},
      {"two reasons",
       {"p1.jpg", "p2.jpg", "p4.jpg"},
       {{"p1.jpg", MarkWriteFailure::noSpace},
        {"p2.jpg", MarkWriteFailure::unreadableMetadata},
        {"p4.jpg", MarkWriteFailure::noSpace}},
       "Couldn’t save metadata for 3 of 6 photos — 2 photos: no space left on their disk; p2.jpg: its metadata can’t "
       "be read, so it was left unchanged"},
      {"a sidecar's words differ from a photo's",
       {"p0.jpg", "p3.jpg", "r.nef", "p4.jpg"},
       {{"p0.jpg", MarkWriteFailure::unreadableMetadata},
        {"p3.jpg", MarkWriteFailure::unreadableMetadata},
        {"r.nef", MarkWriteFailure::unreadableMetadata},
        {"p4.jpg", MarkWriteFailure::fileNotWritable}},
       "Couldn’t save metadata for 4 of 6 photos — 2 photos: their metadata can’t be read, so they were left "
       "unchanged; r.nef: its XMP sidecar can’t be read, so it was left unchanged; p4.jpg: Vornel isn’t allowed to "
       "write this photo"},
  };
  const QSet<QString> all{id(0), id(1), id(2), id(3), id(4), dir.filePath(QStringLiteral("library/r.nef"))};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    store->toasts().setItems({});
    failing = c.failing;
    failures = c.failures;
    store->setCull(all, 2, std::nullopt);
    recordedWrites();
    vornel::test::runEventLoopFor(50);
    QStringList messages;
    for (const kit::ToastItem &toast : store->toasts().items()) messages << toast.message;
    EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
}

// Marks replaced by newer ones before they were written are not waited for:
// each key press is told of the writes it made.
TEST_F(LibraryStoreCullTest, ABatchPartlyReplacedByANewerOneIsToldOfItsOwnWrites) {
  failing << "p0.jpg"
          << "p1.jpg"
          << "p2.jpg"
          << "p3.jpg"
          << "p4.jpg";
  gate.acquire();  // the first write waits
  store->setCull(QSet<QString>{id(0), id(1), id(2), id(3), id(4)}, 2, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return started == 1; }));
  store->setCull(QSet<QString>{id(3), id(4)}, 4, std::nullopt);
  gate.release();
  EXPECT_EQ(recordedWrites().size(), 5);
  QStringList messages;
  ASSERT_TRUE(waitFor([&] {
    messages.clear();
    for (const kit::ToastItem &toast : store->toasts().items()) messages << toast.message;
    return messages.size() == 2;
  }));
  EXPECT_EQ(messages, (QStringList{"Couldn’t save metadata for 3 photos — check Vornel has access to their folder",
                                   "Couldn’t save metadata for 2 photos — check Vornel has access to their folder"}));
}

TEST_F(LibraryStoreCullTest, AFailedWriteShowsTheMarksTheFileStillHolds) {
  failing << "p1.jpg";
  store->setCull(id(1), 5, CullFlag::pick);
  EXPECT_EQ(store->cullStore().state(id(1)), PhotoCullState(5, CullFlag::pick));
  ASSERT_TRUE(waitFor([&] { return store->cullStore().state(id(1)).isEmpty(); })) << "the photo has no marks on disk";
}

TEST_F(LibraryStoreCullTest, AFailedWriteLeavesALaterMarkShown) {
  failingRatings << 5;
  gate.acquire();
  store->setCull(id(1), 5, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return started == 1; }));
  store->setCull(id(1), 3, std::nullopt);
  gate.release();
  ASSERT_EQ(recordedWrites().size(), 2);
  ASSERT_TRUE(waitFor([&] { return store->statusMessage().startsWith("Couldn’t save metadata for p1.jpg"); }));
  vornel::test::runEventLoopFor(200);
  EXPECT_EQ(store->cullStore().state(id(1)), PhotoCullState(3, CullFlag::none));
}

// The user gives a refused mark again as soon as the refusal shows, while
// the file's own marks are read back: the mark given again stays on show,
// and the next one builds on it.
TEST_F(LibraryStoreCullTest, AMarkGivenAgainAfterARefusalOutlivesTheFilesMarks) {
  failing << "p1.jpg";
  const QObject listening;
  QObject::connect(&store->cullWriter(), &CullWriter::written, &listening,
                   [&](const LibraryPhoto &, const bridge::MarkWrite &outcome, bool) {
                     if (outcome.stored()) return;
                     gate.acquire();
                     {
                       const QMutexLocker lock(&mutex);
                       failing.clear();
                     }
                     store->setCull(id(1), 5, std::nullopt);
                   });
  store->setCull(id(1), 5, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return started == 2; }));
  vornel::test::runEventLoopFor(200);
  EXPECT_EQ(store->cullStore().state(id(1)), PhotoCullState(5, CullFlag::none));
  store->setCull(id(1), std::nullopt, CullFlag::pick);
  gate.release();
  EXPECT_EQ(recordedWrites().last(), (Write{id(1), PhotoCullState(5, CullFlag::pick)}));
}

// A photo from outside the library, opened again while its mark waits to be
// written, shows the mark rather than what its file still holds.
TEST_F(LibraryStoreCullTest, APhotoFromOutsideOpenedAgainWhileItsMarkIsWrittenShowsTheMark) {
  const QString lake = dir.filePath(QStringLiteral("elsewhere/Lake.jpg"));
  ASSERT_TRUE(vornel::test::writeFiles(dir.path(), {"elsewhere/Lake.jpg"}, vornel::test::makeExifJpeg(std::nullopt)));
  const auto openLake = [&] {
    store->openFile(QUrl::fromLocalFile(lake));
    engine->opens.last().answer(meta(QStringLiteral("Lake.jpg")));
    ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == lake; }));
  };
  openLake();
  gate.acquire();
  store->setCull(lake, 4, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return started == 1; }));
  openInDevelop(0);
  openLake();
  vornel::test::runEventLoopFor(200);
  EXPECT_EQ(store->cullStore().state(lake), PhotoCullState(4, CullFlag::none));
  store->setCull(lake, std::nullopt, CullFlag::pick);
  gate.release();
  EXPECT_EQ(recordedWrites().last(), (Write{lake, PhotoCullState(4, CullFlag::pick)}));
}

TEST_F(LibraryStoreCullTest, ContextAndAdvance) {
  store->setAutoAdvance(true);

  // Several selected in the library: all rated, then the focus moves on.
  store->handleGridSelect(id(1), GridSelectionMode::replace);
  store->handleGridSelect(id(2), GridSelectionMode::additive);
  store->handleGridSelect(id(1), GridSelectionMode::additive);
  store->handleGridSelect(id(1), GridSelectionMode::additive);
  ASSERT_EQ(store->gridSelection(), id(1));
  store->setCullForContext(2, std::nullopt);
  EXPECT_EQ(store->cullStore().state(id(1)).rating, 2);
  EXPECT_EQ(store->cullStore().state(id(2)).rating, 2);
  EXPECT_EQ(store->gridSelections(), QSet<QString>{id(2)});

  // One selected in the library.
  store->setCullForContext(std::nullopt, CullFlag::pick);
  EXPECT_EQ(store->cullStore().state(id(2)), PhotoCullState(2, CullFlag::pick));
  EXPECT_EQ(store->gridSelection(), id(3));

  // Several selected in Develop: all rated, the open photo stays.
  openInDevelop(3);
  store->handleGridSelect(id(4), GridSelectionMode::additive);
  const qsizetype opens = engine->opens.size();
  store->setCullForContext(1, std::nullopt);
  EXPECT_EQ(store->cullStore().state(id(4)).rating, 1);
  EXPECT_EQ(store->cullStore().state(id(3)).rating, 1);
  EXPECT_EQ(engine->opens.size(), opens);

  // One selected in Develop: the open photo is rated, the next one opens.
  store->handleGridSelect(id(0), GridSelectionMode::replace);
  store->setCullForContext(4, std::nullopt);
  EXPECT_EQ(store->cullStore().state(id(3)).rating, 4);
  EXPECT_EQ(store->cullStore().state(id(0)).rating, 0);
  ASSERT_EQ(engine->opens.size(), opens + 1);
  EXPECT_EQ(engine->opens.last().request, id(4));
  engine->opens.last().answer(meta("e4"));
  ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == id(4); }));

  // The last photo: rated, nothing opens.
  store->setCullForContext(5, std::nullopt);
  EXPECT_EQ(store->cullStore().state(id(4)).rating, 5);
  EXPECT_EQ(engine->opens.size(), opens + 1);

  // A context menu on another photo in Develop: rated, nothing opens; on the
  // open photo alone, the next would open.
  store->setCull(QSet<QString>{id(0)}, 3, std::nullopt);
  EXPECT_EQ(store->cullStore().state(id(0)).rating, 3);
  EXPECT_EQ(engine->opens.size(), opens + 1);
}

// Stepping on through photos faster than they open (RAW photos on a busy
// machine; here opens the engine holds): each mark lands on the photo the
// window names, and the status shows that photo's marks at once, its size
// only once it has opened. The photos stepped past keep their own marks.
TEST_F(LibraryStoreCullTest, MarksGivenWhilePhotosOpenLandOnThePhotoNamed) {
  openInDevelop(0);
  store->setCull(id(0), 5, std::nullopt);
  const auto status = [&] { return developStatus(developStatusInputs(*store)); };
  EXPECT_EQ(status().marks, PhotoCullState(5, CullFlag::none));
  EXPECT_TRUE(status().pixelSize);

  const PhotoCullState given[] = {{1, CullFlag::pick}, {2, CullFlag::reject}, {3, CullFlag::pick}};
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    store->openAdjacent(+1);
    ASSERT_EQ(engine->opens.last().request, id(step));
    ASSERT_EQ(store->session().photoPath(), id(0));
    store->setCullForContext(given[step - 1].rating, std::nullopt);
    store->setCullForContext(std::nullopt, given[step - 1].flag);
    EXPECT_EQ(status().marks, given[step - 1]);
    EXPECT_FALSE(status().pixelSize);
  }
  const QList<Write> written = recordedWrites();
  for (int i = 0; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const PhotoCullState expected = i == 0 ? PhotoCullState(5, CullFlag::none) : given[i - 1];
    EXPECT_EQ(store->cullStore().state(id(i)), expected);
    QList<PhotoCullState> photoWrites;
    for (const Write &write : written)
      if (write.id == id(i)) photoWrites.append(write.state);
    ASSERT_FALSE(photoWrites.isEmpty());
    EXPECT_EQ(photoWrites.last(), expected);
  }
  EXPECT_TRUE(store->cullStore().state(id(4)).isEmpty());

  engine->opens.last().answer(meta(QStringLiteral("e3")));
  ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == id(3); }));
  EXPECT_EQ(status().marks, given[2]);
  EXPECT_TRUE(status().pixelSize);
}

TEST_F(LibraryStoreCullTest, NoContextChangesNothing) {
  store->setModule(shell::WorkspaceModule::Develop);
  store->setCullForContext(3, std::nullopt);
  store->setCull(QSet<QString>{}, 3, std::nullopt);
  EXPECT_TRUE(store->cullStore().states().isEmpty());
  EXPECT_TRUE(recordedWrites().isEmpty());
}

// Holds the first fsync of a file in the folder, on any thread, until
// letGo(): the first write into the folder stopped half-way, its file locked.
class HeldFolderWrite {
 public:
  explicit HeldFolderWrite(const QString &folder) {
    const std::string prefix = QFile::encodeName(folder + QLatin1Char('/')).toStdString();
    vornel::test::set_system_call_hook([state = state_, prefix](vornel::test::SystemCall call, int fd, const char *) {
      if (call != vornel::test::SystemCall::fsync) return true;
      char target[PATH_MAX];
      const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
      if (length <= 0 || std::string(target, std::size_t(length)).rfind(prefix, 0) != 0) return true;
      std::unique_lock lock(state->mutex);
      if (std::exchange(state->held, true)) return true;
      state->changed.notify_all();
      state->changed.wait(lock, [&] { return state->letGo; });
      return true;
    });
  }
  ~HeldFolderWrite() {
    letGo();
    vornel::test::set_system_call_hook({});
  }
  HeldFolderWrite(const HeldFolderWrite &) = delete;
  HeldFolderWrite &operator=(const HeldFolderWrite &) = delete;

  bool awaitHeld() {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::seconds(30), [&] { return state_->held; });
  }
  void letGo() {
    const std::lock_guard lock(state_->mutex);
    state_->letGo = true;
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool letGo = false;
  };
  // The hook keeps it: hooks are never freed.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The real XMP writer on real files.
class LibraryStoreCullFileTest : public StoreFixture {
 protected:
  void SetUp() override { makeStore(); }

  LibraryPhoto jpeg(const QString &relativePath) {
    LibraryPhoto p = photo(relativePath, 10);
    p.filename = QFileInfo(p.id).fileName();
    QDir().mkpath(QFileInfo(p.id).absolutePath());
    QFile file(p.id);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(vornel::test::makeExifJpeg(QStringLiteral("2024:03:01 10:00:00")));
    return p;
  }
  void settle() {
    store->cullWriter().waitForDone();
    vornel::test::runEventLoopFor(20);
  }
  // Gives the file at `path` another name, `otherName`, once its folder is
  // made; true once `path` tells the file has two: a user-space file system
  // (FUSE) tells the count it knew before for a while, and a photo read as
  // having no other name is not read again when another name is written.
  static bool linked(const QString &path, const QString &otherName) {
    if (!QDir().mkpath(QFileInfo(otherName).absolutePath()) ||
        ::link(QFile::encodeName(path).constData(), QFile::encodeName(otherName).constData()) != 0)
      return false;
    return waitFor([&] {
      struct stat status {};
      return ::stat(QFile::encodeName(path).constData(), &status) == 0 && status.st_nlink == 2;
    });
  }
  // Lists the photos: the store's first listing, or a scan anew.
  void listOrRescan(const QList<LibraryPhoto> &photos) {
    if (!std::exchange(listed_, true)) return listPhotos(photos);
    setScannedPhotos(photos);
    store->folders().showAllPhotos();
    ASSERT_TRUE(waitFor([&] { return store->folders().photos() == photos; }));
  }

 private:
  bool listed_ = false;
};

TEST_F(LibraryStoreCullFileTest, RapidRatingsLeaveThePixelsAndTheLastRating) {
  const LibraryPhoto p = jpeg("a.jpg");
  listPhotos({p});
  const QImage before(p.id);
  for (int i = 0; i < 20; ++i) store->setCull(p.id, i % 6, i % 2 ? CullFlag::pick : CullFlag::reject);
  settle();
  EXPECT_EQ(QImage(p.id), before);
  EXPECT_EQ(bridge::XmpSidecarWriter::readCullState(p), PhotoCullState(19 % 6, CullFlag::pick));
  EXPECT_TRUE(store->toasts().items().isEmpty());
}

// A slow write holds the queue while a selection is rated and then flagged,
// and the library is listed anew in between, as a file change does: the
// files of the photos still waiting hold their old marks, and the flag
// builds on the rating the user gave, not on those.
TEST_F(LibraryStoreCullFileTest, MarksQueuedBehindASlowWriteOutliveAListingThatReadsTheOldOnes) {
  QSemaphore held;
  std::atomic<int> begun = 0;
  cullWrite = [&](const CullChange &change, const LibraryPhoto &photo) {
    if (begun++ == 0) held.acquire();
    return bridge::XmpSidecarWriter::write(change, photo);
  };
  store.reset();
  makeStore();
  const PhotoCullState before(1, CullFlag::reject);
  QList<LibraryPhoto> photos;
  QSet<QString> ids;
  for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
    photos << jpeg(QString::fromLatin1(name));
    ASSERT_TRUE(bridge::XmpSidecarWriter::write(before, photos.last()));
    ids << photos.last().id;
  }
  listPhotos(photos);
  const auto allShow = [&](const PhotoCullState &state) {
    return std::all_of(photos.cbegin(), photos.cend(),
                       [&](const LibraryPhoto &p) { return store->cullStore().state(p.id) == state; });
  };
  ASSERT_TRUE(waitFor([&] { return allShow(before); }));

  store->setCull(ids, 3, std::nullopt);
  ASSERT_TRUE(waitFor([&] { return begun == 1; }));
  // Only a listing begun from here on merges what it reads.
  bool relisted = false;
  int merges = 0;
  const QObject listening;
  QObject::connect(&store->folders(), &FolderModel::isEnumeratingChanged, &listening,
                   [&] { relisted = relisted || !store->folders().isEnumerating(); });
  QObject::connect(&store->cullStore(), &CullStore::statesChanged, &listening, [&] { merges += relisted; });
  store->folders().showAllPhotos();
  ASSERT_TRUE(waitFor([&] { return merges > 0; }));
  EXPECT_TRUE(allShow(PhotoCullState(3, CullFlag::reject)));

  store->setCull(ids, std::nullopt, CullFlag::pick);
  held.release();
  settle();
  const PhotoCullState last(3, CullFlag::pick);
  for (const LibraryPhoto &p : photos)
    EXPECT_EQ(bridge::XmpSidecarWriter::readCullState(p), last) << p.filename.toStdString();
  EXPECT_TRUE(allShow(last));
  EXPECT_TRUE(store->toasts().items().isEmpty());
}

TEST_F(LibraryStoreCullFileTest, AnUnwritablePhotoIsReportedEachTimeItIsMarked) {
  const LibraryPhoto p = jpeg("locked/a.jpg");
  listPhotos({p});
  const QString folder = QFileInfo(p.id).absolutePath();
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
  QFile::setPermissions(p.id, QFile::ReadOwner);
  // With rights that ignore permissions, a photo gone from its folder is
  // just as unwritable.
  const bool privileged = QFile(p.id).open(QIODevice::ReadWrite);
  if (privileged) QFile::remove(p.id);
  store->setCull(p.id, 2, std::nullopt);
  settle();
  store->setCull(p.id, 3, std::nullopt);
  settle();
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_TRUE(waitFor([&] { return store->toasts().items().size() == 2; }));
  for (const kit::ToastItem &toast : store->toasts().items())
    EXPECT_EQ(toast.message, privileged
                                 ? "Couldn’t save metadata for a.jpg — check Vornel has access to its folder"
                                 : "Couldn’t save metadata for a.jpg — Vornel isn’t allowed to write in its folder");
  // The mark that could not be written is not shown as the photo's.
  EXPECT_TRUE(waitFor([&] { return store->cullStore().state(p.id).isEmpty(); }));
}

// A photo with a second name is rewritten in place, its backup signed with
// the user's key from the data folder: a data folder others may write cannot
// hold that key, and the window says so once, whatever is marked after.
class BackupKeyNoticeTest : public LibraryStoreCullFileTest {
 protected:
  void SetUp() override {
    dataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    LibraryStoreCullFileTest::SetUp();
  }
  void TearDown() override {
    store->cullWriter().waitForDone();
    if (dataHome_.isEmpty())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", dataHome_);
  }

  QByteArray dataHome_;
};

TEST_F(BackupKeyNoticeTest, AKeyTheWriterCannotUseIsToldOnceInTheWindow) {
  // A key others may read, in a data folder of the user's.
  const QString data = dir.filePath(QStringLiteral("data/Vornel"));
  ASSERT_TRUE(QDir().mkpath(data));
  ASSERT_TRUE(vornel::test::writeFiles(data, {"backup-key"}, QByteArray(32, 'k')));
  ASSERT_EQ(::chmod(QFile::encodeName(data + "/backup-key").constData(), 0644), 0);
  const LibraryPhoto p = jpeg("a.jpg");
  ASSERT_EQ(::link(QFile::encodeName(p.id).constData(), QFile::encodeName(dir.filePath("b.jpg")).constData()), 0);
  listPhotos({p});

  store->setCull(p.id, 2, std::nullopt);
  settle();
  ASSERT_TRUE(waitFor([&] { return !store->toasts().items().isEmpty(); }));
  store->setCull(p.id, 3, std::nullopt);
  settle();

  EXPECT_EQ(bridge::XmpSidecarWriter::readCullState(p), PhotoCullState(3, CullFlag::none));
  ASSERT_EQ(store->toasts().items().size(), 1);
  EXPECT_EQ(store->toasts().items().first().message,
            "Vornel can’t use its backup key in " + data +
                " — others may read or write it. Until that is mended, a photo interrupted while being rewritten "
                "in place isn’t put right on its own.");
  EXPECT_EQ(store->toasts().items().first().kind, kit::ToastKind::Warning);
}

// A data folder that is a link into a folder others may write is not the
// user's alone: a photo rewritten in place would have no record there, so
// it is left as it was, and the window says why and what to do.
TEST_F(BackupKeyNoticeTest, ARewriteInPlaceWithoutARecordIsRefusedInTheWindow) {
  const QString shared = dir.filePath(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkpath(shared + "/elsewhere"));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
  // In place of the one the store's presets were looked for in.
  QDir(dir.filePath(QStringLiteral("data/Vornel"))).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
  ASSERT_TRUE(QFile::link(shared + "/elsewhere", dir.filePath(QStringLiteral("data/Vornel"))));
  const LibraryPhoto p = jpeg("a.jpg");
  const auto bytes = [](const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QByteArray before = bytes(p.id);
  ASSERT_EQ(::link(QFile::encodeName(p.id).constData(), QFile::encodeName(dir.filePath("b.jpg")).constData()), 0);
  listPhotos({p});

  store->setCull(p.id, 2, std::nullopt);
  settle();

  // The folder at fault named, and the journal where the settings place it.
  const QString refused = QStringLiteral(
                              "Couldn’t save metadata for a.jpg — Vornel can’t keep its record of this "
                              "rewrite in ") +
                          dir.filePath(QStringLiteral("data/Vornel/rewrites")) +
                          QStringLiteral(", so it left this file as it was: others may write in ") + shared +
                          QStringLiteral(
                              "; make it a folder of your own that only you may write in (or set "
                              "XDG_DATA_HOME to one), then try again");
  ASSERT_TRUE(waitFor([&] { return store->statusMessage() == refused; })) << store->statusMessage().toStdString();
  EXPECT_EQ(bytes(p.id), before);
  EXPECT_EQ(QDir(shared + "/elsewhere").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
}

// `vornel /elsewhere/Lake.jpg`: a photo of no library folder, marked in
// Develop, keeps its marks as a listed one does, and shows them again when it
// opens after a relaunch, also once the library is listed anew.
TEST_F(LibraryStoreCullFileTest, MarksOnPhotosFromOutsideTheLibraryOutliveARelaunch) {
  const LibraryPhoto listed = jpeg("library/in.jpg");
  listPhotos({listed});
  const QString lake = dir.filePath(QStringLiteral("elsewhere/Lake.jpg"));
  const QString shore = dir.filePath(QStringLiteral("elsewhere/Shore.nef"));
  ASSERT_TRUE(vornel::test::writeFiles(dir.path(), {"elsewhere/Lake.jpg"}, vornel::test::makeExifJpeg(std::nullopt)));
  ASSERT_TRUE(vornel::test::writeFiles(dir.path(), {"elsewhere/Shore.nef"}, "raw bytes"));
  const PhotoCullState marks(3, CullFlag::pick);
  const auto openOutside = [&](const QString &path) {
    store->openFile(QUrl::fromLocalFile(path));
    engine->opens.last().answer(meta(QFileInfo(path).fileName(), path.endsWith(".nef")));
    ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == path; }));
  };
  for (const QString &path : {lake, shore}) {
    SCOPED_TRACE(path.toStdString());
    openOutside(path);
    store->setCullForContext(marks.rating, marks.flag);
    settle();
    EXPECT_EQ(bridge::XmpSidecarWriter::readCullState(LibraryPhoto::ofFile(path)), marks);
  }
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("elsewhere/Shore.xmp"))));
  EXPECT_TRUE(store->toasts().items().isEmpty());
  // The listed photo's marks tell when a listing's marks have been read.
  store->setCull(listed.id, 1, std::nullopt);
  settle();

  store.reset();
  makeStore();
  ASSERT_TRUE(waitFor([&] { return store->cullStore().state(listed.id).rating == 1; }));
  for (const QString &path : {lake, shore}) {
    SCOPED_TRACE(path.toStdString());
    openOutside(path);
    EXPECT_TRUE(waitFor([&] { return store->cullStore().state(path) == marks; }));
  }
  // The library listed anew: the open photo's marks stay on show.
  ASSERT_TRUE(bridge::XmpSidecarWriter::write(PhotoCullState(2, CullFlag::none), listed));
  forgetCachedCullState(listed.id);
  store->folders().showAllPhotos();
  ASSERT_TRUE(waitFor([&] { return store->cullStore().state(listed.id).rating == 2; }));
  EXPECT_EQ(store->cullStore().state(shore), marks);
}

// A photo from outside the library whose file cannot take the marks: they go
// off the screen and the user hears why, each time.
TEST_F(LibraryStoreCullFileTest, MarksAPhotoFromOutsideCannotTakeGoOffTheScreen) {
  const QString dune = dir.filePath(QStringLiteral("elsewhere/Dune.heic"));
  const vornel::test::Bytes heicStart = vornel::test::heic_file_start();
  const QByteArray heif(reinterpret_cast<const char *>(heicStart.data()), qsizetype(heicStart.size()));
  ASSERT_TRUE(vornel::test::writeFiles(dir.path(), {"elsewhere/Dune.heic"}, heif));
  store->openFile(QUrl::fromLocalFile(dune));
  engine->opens.last().answer(meta(QStringLiteral("Dune.heic")));
  ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == dune; }));
  store->setCullForContext(4, std::nullopt);
  settle();
  store->setCullForContext(std::nullopt, CullFlag::pick);
  settle();
  EXPECT_TRUE(waitFor([&] { return store->cullStore().state(dune).isEmpty(); }));
  ASSERT_EQ(store->toasts().items().size(), 2);
  for (const kit::ToastItem &toast : store->toasts().items())
    EXPECT_EQ(toast.message, "Couldn’t save metadata for Dune.heic — this format can’t hold ratings or flags");
  QFile file(dune);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), heif);
}

TEST_F(LibraryStoreCullFileTest, ARatedJpegKeepsItsEditsWhenItMoves) {
  const LibraryPhoto p = jpeg("b.jpg");
  listPhotos({p});
  bridge::EditDoc doc;
  doc.recipe["exposure"] = 0.75;
  store->recipeStore().save(doc, std::nullopt, std::nullopt, std::nullopt, p.id);
  store->recipeStore().flush();

  store->setCull(p.id, 3, CullFlag::pick);
  settle();
  store->recipeStore().flush();

  const QString moved = dir.filePath(QStringLiteral("library/moved/b.jpg"));
  QDir().mkpath(QFileInfo(moved).absolutePath());
  ASSERT_TRUE(QFile::rename(p.id, moved));
  const auto recovered = store->recipeStore().load(moved);
  ASSERT_TRUE(recovered);
  EXPECT_EQ(recovered->toEditDoc().recipe.value("exposure"), 0.75);
}

TEST_F(LibraryStoreCullFileTest, ARatingKeepsThePhotosTimeAndPlaceAndIsReadBack) {
  // Photos without a capture date are dated by their files.
  const QString folder = dir.filePath(QStringLiteral("library/undated"));
  QDir().mkpath(folder);
  for (int i = 0; i < 3; ++i) {
    const QString path = folder + QStringLiteral("/u%1.jpg").arg(i);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(vornel::test::makeExifJpeg(std::nullopt));
    file.close();
    const struct timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000 + i * 3600, 250'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
  }
  const QList<LibraryPhoto> listed = LibraryPhoto::photos(QUrl::fromLocalFile(folder));
  ASSERT_EQ(listed.size(), 3);
  listPhotos(listed);
  const LibraryPhoto &oldest = listed[0];

  store->setCull(oldest.id, 3, CullFlag::pick);
  settle();
  EXPECT_EQ(readMarks(oldest).marks, PhotoCullState(3, CullFlag::pick));
  // The same number of bytes at the same time: only being told shows the
  // library's reader that the file changed.
  store->setCull(oldest.id, 4, std::nullopt);
  settle();
  EXPECT_EQ(readMarks(oldest).marks, PhotoCullState(4, CullFlag::pick));

  const QList<LibraryPhoto> relisted = LibraryPhoto::photos(QUrl::fromLocalFile(folder));
  ASSERT_EQ(relisted.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(relisted[i].id, listed[i].id);
    EXPECT_EQ(relisted[i].fileModified, listed[i].fileModified);
    EXPECT_EQ(relisted[i].sortDate(), listed[i].sortDate());
  }
}

// Folder a holds a1 and p, folder b holds q, another name of p's file (a
// hard link). All of a is rated 5, and its first write held half-way; then q
// is given a mark, and the hold let go. Whether a's lane was held on a1 (q's
// mark written meanwhile, p's older one still to come) or on p itself (q's
// mark given while p's is written), the file keeps the rating given last and
// the flag given last, and both of its names show them from q's mark on. A
// mark q's file refuses leaves p's rating, which it wrote over, unwritten
// too: both are told as refused, and both names show what the file holds.
// Where the file system numbers each name apart (FUSE, or the library's
// folder shown so), p and q may be two files: q's mark shows on q alone, and
// waits while a's write holds their device; p's rating is written, not left
// out for q's, so a refusal of q's leaves it in the file. Once the writes
// end, both names show what the file holds.
TEST_F(LibraryStoreCullFileTest, MarksOfOneFileThroughTwoNamesLandInTheOrderGiven) {
  struct Case {
    const char *name;
    bool otherPhotoFirst;
    std::optional<int> rating;
    std::optional<CullFlag> flag;
    bool refused;
    PhotoCullState shown;  // from q's mark until the writes end
    PhotoCullState kept;   // in the file once they have
  };
  const PhotoCullState before(1, CullFlag::none);
  const PhotoCullState rated(5, CullFlag::none);
  const Case cases[] = {
      {"rated, a held on another photo", true, 3, {}, false, {3, CullFlag::none}, {3, CullFlag::none}},
      {"rated, a held on the shared file", false, 3, {}, false, {3, CullFlag::none}, {3, CullFlag::none}},
      {"picked, a held on another photo", true, {}, CullFlag::pick, false, {5, CullFlag::pick}, {5, CullFlag::pick}},
      {"picked, a held on the shared file", false, {}, CullFlag::pick, false, {5, CullFlag::pick}, {5, CullFlag::pick}},
      {"rated and refused", true, 3, {}, true, {3, CullFlag::none}, before},
  };
  std::atomic<bool> refusing = false;
  cullWrite = [&](const CullChange &change, const LibraryPhoto &photo) {
    if (refusing && photo.filename == QLatin1String("q.jpg"))
      return bridge::MarkWrite(bridge::MarkWriteFailure::noSpace);
    return bridge::XmpSidecarWriter::write(change, photo);
  };
  store.reset();
  makeStore();
  const std::string library = QFile::encodeName(dir.filePath(QStringLiteral("library"))).toStdString();
  const auto numberedAsTheyAre = qScopeGuard([] { vornel::test::number_names_apart({}, 0); });
  int caseNumber = 0;
  for (const bool numberedApart : {false, true}) {
    if (numberedApart) vornel::test::number_names_apart(library, 1);
    const bool apart = numberedApart || bridge::namesToldApart(dir.path());
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (numberedApart ? ", names numbered apart" : ""));
      store->toasts().setItems({});
      refusing = c.refused;
      const QString folder = QStringLiteral("case%1").arg(++caseNumber);
      const LibraryPhoto a1 = jpeg(folder + QStringLiteral("/a/a1.jpg"));
      const LibraryPhoto p = jpeg(folder + QStringLiteral("/a/p.jpg"));
      // Marks from before: the new ones take their place, the file keeping
      // its size and time, so only being told shows the reader that it
      // changed.
      ASSERT_TRUE(bridge::XmpSidecarWriter::write(before, p));
      LibraryPhoto q = photo(folder + QStringLiteral("/b/q.jpg"), 10);
      q.filename = QStringLiteral("q.jpg");
      ASSERT_TRUE(linked(p.id, q.id));
      listOrRescan({a1, p, q});
      const auto show = [&](const PhotoCullState &onP, const PhotoCullState &onQ) {
        return store->cullStore().state(p.id) == onP && store->cullStore().state(q.id) == onQ;
      };
      const auto bothShow = [&](const PhotoCullState &state) { return show(state, state); };
      const auto shown = [&] {
        const PhotoCullState onP = store->cullStore().state(p.id), onQ = store->cullStore().state(q.id);
        return "p shows " + std::to_string(onP.rating) + "/" + rawValue(onP.flag).toStdString() + ", q " +
               std::to_string(onQ.rating) + "/" + rawValue(onQ.flag).toStdString();
      };
      ASSERT_TRUE(waitFor([&] { return bothShow(before); }));

      HeldFolderWrite held(QFileInfo(p.id).absolutePath());
      QSet<QString> inA{p.id};
      if (c.otherPhotoFirst) inA.insert(a1.id);
      store->setCull(inA, 5, std::nullopt);
      ASSERT_TRUE(held.awaitHeld());
      store->setCull(q.id, c.rating, c.flag);
      if (apart) {
        EXPECT_TRUE(show(rated, CullChange(c.rating, c.flag).appliedTo(before))) << shown();
        vornel::test::runEventLoopFor(100);
        EXPECT_TRUE(store->cullWriter().unwritten().contains(q.id));
      } else {
        EXPECT_TRUE(bothShow(c.shown)) << shown();
      }
      if (c.otherPhotoFirst && !apart) {
        ASSERT_TRUE(waitFor([&] { return !store->cullWriter().unwritten().contains(q.id); }));
        // What q's write left in the file is older than what shows: p's
        // rating is still to come.
        if (!c.refused) {
          vornel::test::runEventLoopFor(100);
          EXPECT_TRUE(bothShow(c.shown)) << shown();
        }
      }
      held.letGo();
      settle();

      const PhotoCullState kept = apart && c.refused ? rated : c.kept;
      EXPECT_EQ(bridge::XmpSidecarWriter::readCullState(p), kept);
      EXPECT_TRUE(waitFor([&] { return bothShow(kept); })) << shown();
      EXPECT_EQ(store->cullWriter().refused().contains(p.id), c.refused && !apart);
      EXPECT_EQ(store->cullWriter().refused().contains(q.id), c.refused);
      if (!c.refused)
        EXPECT_TRUE(store->toasts().items().isEmpty()) << store->toasts().items().first().message.toStdString();
    }
  }
}

// A mark written through one name of a file is shown on its other name,
// though the file kept its size and time and that name's marks were read
// since its own last write. Where the file system numbers each name apart
// (FUSE), both names look like files of their own: the other name is read
// again, as is r, another file with another name, which keeps its own marks.
TEST_F(LibraryStoreCullFileTest, AMarkWrittenThroughOneNameShowsOnTheOther) {
  const struct {
    const char *name;
    bool numberedApart;
  } cases[] = {{"on a disk", false}, {"on a file system that numbers names apart", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = QString::fromLatin1(c.name);
    const LibraryPhoto p = jpeg(folder + QStringLiteral("/a/p.jpg"));
    const LibraryPhoto r = jpeg(folder + QStringLiteral("/a/r.jpg"));
    ASSERT_TRUE(bridge::XmpSidecarWriter::write(PhotoCullState(1, CullFlag::none), p));
    ASSERT_TRUE(bridge::XmpSidecarWriter::write(PhotoCullState(2, CullFlag::reject), r));
    LibraryPhoto q = photo(folder + QStringLiteral("/b/q.jpg"), 10);
    q.filename = QStringLiteral("q.jpg");
    ASSERT_TRUE(linked(p.id, q.id));
    ASSERT_TRUE(linked(r.id, r.id + QStringLiteral(".link")));
    const std::string library = QFile::encodeName(dir.filePath(QStringLiteral("library"))).toStdString();
    if (c.numberedApart) vornel::test::number_names_apart(library, 1);
    const auto numberedAsTheyAre = qScopeGuard([] { vornel::test::number_names_apart({}, 0); });
    listOrRescan({p, q, r});
    const auto bothShow = [&](const PhotoCullState &state) {
      return store->cullStore().state(p.id) == state && store->cullStore().state(q.id) == state;
    };

    store->setCull(p.id, 5, std::nullopt);
    settle();
    ASSERT_TRUE(waitFor([&] { return bothShow(PhotoCullState(5, CullFlag::none)); }))
        << "q shows " << store->cullStore().state(q.id).rating;
    // As a listing of the library reads it.
    ASSERT_EQ(readMarks(p).marks, PhotoCullState(5, CullFlag::none));
    store->setCull(q.id, 3, std::nullopt);
    settle();
    EXPECT_TRUE(waitFor([&] { return bothShow(PhotoCullState(3, CullFlag::none)); }))
        << "p shows " << store->cullStore().state(p.id).rating;
    EXPECT_EQ(readMarks(p).marks, PhotoCullState(3, CullFlag::none));
    EXPECT_EQ(store->cullStore().state(r.id), PhotoCullState(2, CullFlag::reject));
    EXPECT_EQ(readMarks(r).marks, PhotoCullState(2, CullFlag::reject));
  }
}

}  // namespace
}  // namespace vornel::library::test
