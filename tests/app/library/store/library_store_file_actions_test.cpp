#include "store_fixture.h"

#include "files/xmp_sidecar_writer.h"
#include "session/edit_session.h"
#include "support/fifo_watch.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <ctime>
#include <string>

namespace vornel::library::test {
namespace {

class LibraryStoreFileActionsTest : public StoreFixture {
 protected:
  void SetUp() override {
    // A fixed time lets the backup test state the folder name in full: 09:26:53 UTC becomes
    // 09-26-53Z. It also puts two backups in a row into the same second.
    clock = [] { return QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC); };
    makeStore();
  }

  // Opens the photo in Develop with this document.
  void openWith(const LibraryPhoto &photo, const bridge::EditDoc &doc) {
    // Counted before the call because earlier opens stay in the list; only a larger size shows
    // that this request has arrived, and last() is then the one to answer.
    const qsizetype asked = engine->opens.size();
    store->open(photo);
    ASSERT_TRUE(waitFor([&] { return engine->opens.size() > asked; }));
    engine->opens.last().answer(bridge::PhotoMeta{
        .id = "engine-" + photo.filename, .name = photo.filename, .width = 600, .height = 400, .isRaw = false});
    ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == photo.id && store->session().photoId(); }));
    store->session().setDoc(doc);
  }

  // Hands the edit to the store without flushing. A test that touches the sidecar on disk flushes
  // first; the reveal test leaves the save pending.
  void saveSidecar(const QString &path) {
    bridge::EditDoc doc;
    doc.recipe = {{"exposure", 0.4}};
    store->recipeStore().save(doc, std::nullopt, std::nullopt, std::nullopt, path);
  }

  QString lastToast() const {
    return store->toasts().items().isEmpty() ? QString() : store->toasts().items().last().message;
  }
  // Needs at least one toast, as last() on an empty list is not allowed; lastToast returns an
  // empty string in that case.
  kit::ToastKind lastToastKind() const { return store->toasts().items().last().kind; }
};

TEST_F(LibraryStoreFileActionsTest, TheGradeIsSavedAsAPresetUnderTheNameGiven) {
  // An answer is ready, so an empty list of questions shows that the store stopped before asking.
  dialogs->name = QString("Anything");
  store->promptSaveCurrentAsPreset();
  EXPECT_TRUE(dialogs->asked.isEmpty()) << "no photo is open";

  bridge::EditDoc doc;
  doc.recipe = {{"exposure", 0.7}, {"contrast", 12.0}};
  doc.curves.rgb = {{0, 0}, {0.5, 0.6}, {1, 1}};
  doc.selectedPreset = "Warm Fade";
  doc.lutName = QString("Film.cube");
  openWith(photo("a.jpg", 10, true), doc);

  // The same answer is given twice, and the second save is stored as “Warm Fade 2”. The last part
  // of the recorded question is the proposed name, taken from the document's selected preset.
  dialogs->name = QString("Warm Fade");
  store->promptSaveCurrentAsPreset();
  store->promptSaveCurrentAsPreset();
  ASSERT_EQ(dialogs->asked.size(), 2);
  EXPECT_EQ(dialogs->asked.first(),
            "Save as Preset | Add the current grade to My Presets — reuse it on any photo. | Warm Fade");
  EXPECT_EQ(store->statusMessage(), "Saved preset “Warm Fade 2” to My Presets");
  EXPECT_EQ(lastToastKind(), kit::ToastKind::Success);
  const presets::PresetAsset &saved = store->presetStore().assets().last();
  EXPECT_EQ(saved.name, "Warm Fade 2");
  EXPECT_EQ(saved.global, doc.recipe);
  EXPECT_EQ(saved.curves, doc.curves);
  EXPECT_EQ(saved.provenance, presets::PresetProvenance::User);

  // A preset previewed under the pointer is not the grade saved.
  store->session().peekPreset(bridge::PresetInfo{.name = "Hover", .global = {{"exposure", -1.0}, {"grain", 0.22}}});
  // Makes sure the preview really has changed the session's document: exposure reads -1.0 here,
  // yet the preset saved next must hold 0.7 and no grain.
  ASSERT_EQ(store->session().doc().recipe.value("exposure"), -1.0);
  dialogs->name = QString("Under the pointer");
  store->promptSaveCurrentAsPreset();
  EXPECT_EQ(store->presetStore().assets().last().global, doc.recipe);
  store->session().endPeek();

  // Without an applied preset the prompt proposes a plain name, and an empty
  // answer takes it.
  doc.selectedPreset = bridge::noPresetName;
  store->session().setDoc(doc);
  dialogs->name = QString("");
  store->promptSaveCurrentAsPreset();
  EXPECT_TRUE(dialogs->asked.last().endsWith("| My Preset"));
  EXPECT_EQ(store->presetStore().assets().last().name, "My Preset");

  // Cancel saves nothing.
  const qsizetype count = store->presetStore().assets().size();
  // A missing value stands for Cancel. The empty string above is an answer and did save a preset,
  // so the two must be kept apart.
  dialogs->name.reset();
  store->promptSaveCurrentAsPreset();
  EXPECT_EQ(store->presetStore().assets().size(), count);
}

TEST_F(LibraryStoreFileActionsTest, RevealFindsTheFileOrSaysItIsMissing) {
  const LibraryPhoto there = photo("a.jpg", 10, true);
  store->revealInFinder(there.id);
  EXPECT_EQ(revealer->revealed, QStringList{there.id});

  store->revealInFinder(dir.filePath("x.jpg"));
  EXPECT_EQ(store->statusMessage(), "Couldn’t find x.jpg");
  EXPECT_EQ(lastToastKind(), kit::ToastKind::Failure);
  // Still the one entry from the first call: a missing file is not passed on to the file manager.
  EXPECT_EQ(revealer->revealed.size(), 1);
}

TEST_F(LibraryStoreFileActionsTest, RevealEditsWritesAPendingSaveFirst) {
  const LibraryPhoto edited = photo("a.jpg", 10, true);
  const LibraryPhoto untouched = photo("b.jpg", 9, true);
  saveSidecar(edited.id);
  store->revealEditsInFinder(edited.id);
  const QString sidecar = store->recipeStore().fileURL(edited.id).toLocalFile();
  EXPECT_EQ(revealer->revealed, QStringList{sidecar});
  // Nothing here flushed the save, so the reveal must have the sidecar on disk by the time it
  // passes on the path.
  EXPECT_TRUE(QFileInfo::exists(sidecar));

  store->revealEditsInFinder(untouched.id);
  EXPECT_EQ(store->statusMessage(), "No saved edits yet for this photo");
  EXPECT_EQ(lastToastKind(), kit::ToastKind::Warning);
}

TEST_F(LibraryStoreFileActionsTest, ABackupCopiesEveryEditIntoANewDatedFolder) {
  dialogs->folder = dir.filePath("backups");
  ASSERT_TRUE(QDir().mkpath(*dialogs->folder));
  store->backUpEdits();
  EXPECT_EQ(store->statusMessage(), "No saved edits yet to back up");
  EXPECT_EQ(lastToastKind(), kit::ToastKind::Warning);
  // The store looks for edits before it asks for a folder, so with none to copy the user sees no
  // question.
  EXPECT_TRUE(dialogs->asked.isEmpty());

  const LibraryPhoto edited = photo("a.jpg", 10, true);
  saveSidecar(edited.id);
  // The sidecar must be on disk before its mode, attribute and times can be changed below.
  store->recipeStore().flush();
  // The saved edits are the user's alone, carry a note of the desktop's and
  // were saved a day ago.
  const QByteArray saved = QFile::encodeName(store->recipeStore().fileURL(edited.id).toLocalFile());
  ASSERT_EQ(::chmod(saved.constData(), 0600), 0);
  // 18 is the length of the text without its closing zero. Not every file system takes user
  // attributes, so the check on the copy is made only if this call succeeded.
  const bool noted = ::setxattr(saved.constData(), "user.xdg.comment", "before the reshoot", 18, 0) == 0;
  // Access time first, then modification time, both 86400 seconds back. With a fresh time, a copy
  // that did not keep it could still match to the second.
  const struct timespec aDayAgo[2] = {{std::time(nullptr) - 86400, 0}, {std::time(nullptr) - 86400, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, saved.constData(), aDayAgo, 0), 0);
  // A pipe among the edits is no edit: the backup neither waits on it nor
  // stops at it.
  const QString edits = QFileInfo(QString::fromLocal8Bit(saved)).absolutePath();
  // Opening a pipe to read normally blocks until a writer comes, so a backup that opened this one
  // like a file could hang. It sits beside the sidecar and ends in .json, so neither place nor
  // name sets it apart.
  const vornel::test::FifoWatch pipe(QDir(edits).filePath("pipe.json").toStdString());
  store->backUpEdits();
  EXPECT_EQ(dialogs->asked, QStringList{"Choose a folder to copy your saved edits into. | Back Up"});
  // Right after the call the status only announces the work; the copy is looked for once the final
  // message is there.
  EXPECT_EQ(store->statusMessage(), "Backing up edits…");
  const QString done = "Backed up edits → Vornel Edits Backup 2025-03-14T09-26-53Z";
  ASSERT_TRUE(waitFor([&] { return store->statusMessage() == done; }));
  EXPECT_EQ(lastToast(), done);
  const QString copy =
      QDir(*dialogs->folder)
          .filePath("Vornel Edits Backup 2025-03-14T09-26-53Z/" + store->recipeStore().fileURL(edited.id).fileName());
  EXPECT_TRUE(QFileInfo::exists(copy)) << copy.toStdString();
  EXPECT_FALSE(pipe.readerWaited());
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).dir().filePath("pipe.json")));
  struct stat original {};
  struct stat copied {};
  ASSERT_EQ(::stat(saved.constData(), &original), 0);
  ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &copied), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions, which must be
  // exactly owner read and write.
  EXPECT_EQ(copied.st_mode & 07777, 0600u) << "nobody else reads the copy either";
  EXPECT_EQ(copied.st_mtim.tv_sec, original.st_mtim.tv_sec);
  if (noted) {
    char note[64] = {};
    const ssize_t length = ::getxattr(QFile::encodeName(copy).constData(), "user.xdg.comment", note, sizeof note);
    // getxattr returns -1 when the attribute is missing. Raised to 0, that gives an empty string
    // and a plain mismatch instead of a huge length.
    EXPECT_EQ(std::string(note, std::max<ssize_t>(length, 0)), "before the reshoot");
  }

  // The same second again: the folder exists, and nothing is mixed into it.
  store->backUpEdits();
  // Only the start is compared, as the reason after the colon is not fixed by this test.
  ASSERT_TRUE(waitFor([&] { return store->statusMessage().startsWith("Back up failed: "); }));
  EXPECT_EQ(lastToastKind(), kit::ToastKind::Failure);

  // A cancelled folder question ends it silently.
  dialogs->folder.reset();
  const QString before = store->statusMessage();
  store->backUpEdits();
  EXPECT_EQ(store->statusMessage(), before);
}

TEST_F(LibraryStoreFileActionsTest, MetadataIsSavedToAndReadFromThePhotoFile) {
  LibraryPhoto jpeg = photo("IMG_1.jpg", 10);
  // IMG_1.jpg needs real image data to take metadata. broken.jpg keeps what photo() put there,
  // which cannot be read as a photo's metadata.
  ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(jpeg.id, "JPG"));
  LibraryPhoto broken = photo("broken.jpg", 9, true);
  listPhotos({jpeg, broken});

  store->cullStore().set(PhotoCullState(4, CullFlag::pick), jpeg.id);
  store->saveMetadataToFile(jpeg.id);
  ASSERT_TRUE(waitFor([&] { return store->statusMessage() == "Saved metadata → IMG_1.jpg"; }));
  EXPECT_EQ(lastToastKind(), kit::ToastKind::Success);
  // Read straight from the photo's file, not from the cull store, which would hold these marks
  // even if nothing had been written.
  EXPECT_EQ(bridge::XmpSidecarWriter::readCullState(jpeg), PhotoCullState(4, CullFlag::pick));

  // The file's marks replace the library's.
  store->cullStore().set(PhotoCullState(1, CullFlag::reject), jpeg.id);
  store->readMetadataFromFile(jpeg.id);
  ASSERT_TRUE(waitFor([&] { return store->statusMessage() == "Read metadata ← IMG_1.jpg"; }));
  // The library held 1 and reject just before, so 4 and pick can only have come from the file.
  EXPECT_EQ(store->cullStore().state(jpeg.id), PhotoCullState(4, CullFlag::pick));

  // A file that cannot be read keeps the marks the library holds, and says so
  // each time it is asked.
  store->cullStore().set(PhotoCullState(3, CullFlag::none), broken.id);
  const QString unread = "Couldn’t read metadata for broken.jpg — check Vornel has access to its folder";
  store->readMetadataFromFile(broken.id);
  ASSERT_TRUE(waitFor([&] { return store->statusMessage() == unread; }));
  EXPECT_EQ(lastToastKind(), kit::ToastKind::Failure);
  EXPECT_EQ(store->cullStore().state(broken.id), PhotoCullState(3, CullFlag::none));

  const QString unsaved =
      "Couldn’t save metadata for broken.jpg — its metadata can’t be read, so it was left unchanged";
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Clears the status, or the second wait would be met at once by the message of the first
    // attempt.
    store->setTransient(QString());
    store->saveMetadataToFile(broken.id);
    ASSERT_TRUE(waitFor([&] { return store->statusMessage() == unsaved; })) << attempt;
  }
  // Lets the writer's background work end while the fixture and its files still exist.
  store->cullWriter().waitForDone();
}

// Shares the helpers of the file action tests. HOME and XDG_DATA_HOME belong to the whole process,
// so they are changed before the store is made and put back after each test.
class LibraryStoreTrashTest : public LibraryStoreFileActionsTest {
 protected:
  void SetUp() override {
    // The trash goes to the test's own home and data folders: with the
    // photos on the home's file system, no trash is made at a mount's top.
    home_ = qgetenv("HOME");
    dataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", QFile::encodeName(dir.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    // The trash is made only inside an existing data folder.
    ASSERT_TRUE(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    LibraryStoreFileActionsTest::SetUp();
  }
  void TearDown() override {
    qputenv("HOME", home_);
    // qgetenv gives an empty value for an unset variable too, so empty is restored as unset.
    if (dataHome_.isEmpty())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", dataHome_);
  }

  QByteArray home_;
  QByteArray dataHome_;

  // Texts of the toasts from this index on. A caller notes the list's size before it acts, so
  // older toasts stay out; with none added, the list is empty.
  QStringList toastsFrom(qsizetype first) const {
    QStringList texts;
    for (qsizetype i = first; i < store->toasts().items().size(); ++i) texts.append(store->toasts().items()[i].message);
    return texts;
  }
};

TEST_F(LibraryStoreTrashTest, TheQuestionNamesOnePhotoOrCountsThem) {
  const LibraryPhoto raw = photo("IMG_1.CR3", 10, true);
  const LibraryPhoto b = photo("b.jpg", 9, true);
  const LibraryPhoto c = photo("c.jpg", 8, true);
  listPhotos({raw, b, c});

  store->deleteRejectedPhotos();
  EXPECT_EQ(store->statusMessage(), "No rejected photos to delete");
  EXPECT_EQ(lastToastKind(), kit::ToastKind::Warning);

  store->handleGridSelect(raw.id, GridSelectionMode::replace);
  store->deleteContextPhotos();
  store->selectAllGrid();
  store->deleteContextPhotos();
  // All three photos are still selected, yet the question below counts 1: this action goes by the
  // reject flag, not by the selection. It also gives a count even for a single photo, where the
  // selection action gives the name.
  store->cullStore().set(PhotoCullState(0, CullFlag::reject), b.id);
  EXPECT_EQ(store->rejectedPhotoCount(), 1);
  store->deleteRejectedPhotos();
  const QString one =
      "The file move to the file manager’s Trash. Your saved edits stay in Vornel and return if you "
      "put the file back.";
  const QString many =
      "The files move to the file manager’s Trash. Your saved edits stay in Vornel and return if "
      "you put the file back.";
  EXPECT_EQ(dialogs->asked,
            (QStringList{"Move “IMG_1.CR3” to the Trash? | " + one, "Move 3 photos to the Trash? | " + many,
                         "Move 1 rejected photo to the Trash? | " + one}));
  // Declined: every file stays.
  for (const LibraryPhoto &p : {raw, b, c}) EXPECT_TRUE(QFileInfo::exists(p.url.toLocalFile()));
}

TEST_F(LibraryStoreTrashTest, OnlyThePhotoFileLeavesAndFailuresAreCountedApart) {
  const LibraryPhoto raw = photo("IMG_1.CR3", 10, true);
  const QString jpeg = dir.filePath("IMG_1.JPG");
  const QString xmp = dir.filePath("IMG_1.xmp");
  // Both share the base name IMG_1 with the raw file but are not listed as photos, so trashing the
  // raw file must leave them alone.
  for (const QString &companion : {jpeg, xmp}) {
    QFile file(companion);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // Without the third argument no file is made, so these two are listed but moving them to the
  // trash fails.
  const LibraryPhoto gone1 = photo("gone1.jpg", 9);
  const LibraryPhoto gone2 = photo("gone2.jpg", 8);
  listPhotos({raw, gone1, gone2});
  saveSidecar(raw.id);
  // Puts the sidecar on disk before the deletion, so that the later check shows it was left there.
  store->recipeStore().flush();

  dialogs->confirm = true;
  store->selectAllGrid();
  const qsizetype before = store->toasts().items().size();
  store->deleteContextPhotos();
  EXPECT_FALSE(QFileInfo::exists(raw.url.toLocalFile()));
  EXPECT_TRUE(QFileInfo::exists(jpeg));
  EXPECT_TRUE(QFileInfo::exists(xmp));
  EXPECT_TRUE(QFileInfo::exists(store->recipeStore().fileURL(raw.id).toLocalFile()));
  const QStringList shown = toastsFrom(before);
  // Each failure has its own toast and the success comes last, counting only the one file that
  // moved: 3 selected, 2 failed, 1 moved.
  ASSERT_EQ(shown.size(), 3);
  EXPECT_TRUE(shown[0].startsWith("Couldn’t trash gone1.jpg: ")) << shown[0].toStdString();
  EXPECT_TRUE(shown[1].startsWith("Couldn’t trash gone2.jpg: ")) << shown[1].toStdString();
  EXPECT_EQ(shown[2], "Moved 1 photo to Trash");
  // The trashed photo leaves the selection, while one that failed stays selected.
  EXPECT_FALSE(store->gridSelections().contains(raw.id));
  EXPECT_TRUE(store->gridSelections().contains(gone1.id));
}

TEST_F(LibraryStoreTrashTest, TheOpenPhotoGivesWayToTheNextOneLeft) {
  struct Case {
    const char *name;
    QStringList trashed;
    std::optional<QString> opensNext;  // none: back to Library
  };
  const Case cases[] = {
      {"the next one", {"b.jpg"}, "c.jpg"},
      {"else the nearest earlier", {"b.jpg", "c.jpg"}, "a.jpg"},
      {"else the library", {"a.jpg", "b.jpg", "c.jpg"}, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QList<LibraryPhoto> photos;
    int hour = 10;
    // Made anew for each case, since the one before trashed some of them. The hours run 10, 9, 8,
    // and b.jpg, in the middle, is the photo opened each time.
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) photos.append(photo(name, hour--, true));
    listPhotos(photos);
    openWith(photos[1], bridge::EditDoc{});
    const qsizetype opens = engine->opens.size();

    QSet<QString> paths;
    for (const LibraryPhoto &p : photos)
      if (c.trashed.contains(p.filename)) paths.insert(p.id);
    dialogs->confirm = true;
    // A set carries no order, so the next photo has to come from the list. With b.jpg gone that is
    // c.jpg; with c.jpg gone too, nothing follows and the search turns back to a.jpg.
    store->deletePhotos(paths);
    if (c.opensNext) {
      ASSERT_EQ(engine->opens.size(), opens + 1);
      EXPECT_EQ(QFileInfo(engine->opens.last().request).fileName(), *c.opensNext);
      // Answers the open so that the session settles on the new photo and no request is left
      // waiting when the next case starts.
      engine->opens.last().answer(
          bridge::PhotoMeta{.id = "engine-next", .name = "next", .width = 600, .height = 400, .isRaw = false});
      ASSERT_TRUE(waitFor([&] { return store->session().photoId() == QString("engine-next"); }));
    } else {
      // With no photo left, nothing more is asked of the engine and the store returns to the
      // library.
      EXPECT_EQ(engine->opens.size(), opens);
      EXPECT_EQ(store->module(), shell::WorkspaceModule::Library);
    }
  }
}

}  // namespace
}  // namespace vornel::library::test
