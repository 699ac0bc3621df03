/*
 * Follows a photo from the request to open it until it is installed, and checks what the session
 * takes from its sidecar on the way. beginOpen hands out a generation number that previews and
 * failures must quote, so late results of an older open are dropped. The sidecar tests write
 * through the library's store, flush, and sometimes alter the file on disk before installing the
 * photo, since installing is what reads it. Messages for the user are collected in
 * library.statuses.
 */
#include "session_fixture.h"

#include "document/json_support.h"
#include "document/recipe_sidecar_io.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace vornel::session::test {
namespace {

using namespace bridge;

class EditSessionOpenTest : public SessionFixture {};

TEST_F(EditSessionOpenTest, NewSessionStartsEmpty) {
  EXPECT_FALSE(session.compareAvailable());
  EXPECT_FALSE(session.canUndo());
  EXPECT_FALSE(session.canRedo());
  EXPECT_EQ(session.presetStrength(), 1.0);
  EXPECT_EQ(session.brushSize(), 0.18);
  EXPECT_EQ(session.spotRadius(), 0.03);
  // An index of -1 stands for a history without steps; the first opened photo moves it to 0.
  EXPECT_EQ(session.historyIndex(), -1);
  EXPECT_EQ(session.doc().recipe, defaults());
  EXPECT_EQ(session.viewportFitScale(), 1);
  // With no photo installed the request is dropped: the engine gets no pass and the session does
  // not count as rendering.
  session.enqueueRender(false, true);
  EXPECT_EQ(engine->passes(), 0);
  EXPECT_FALSE(session.isRendering());
}

TEST_F(EditSessionOpenTest, EqualDocumentNotifiesNothingButSamePresetTargetDoes) {
  int docSignals = 0, presetSignals = 0;
  QObject::connect(&session, &EditSession::docChanged, [&] { ++docSignals; });
  QObject::connect(&session, &EditSession::activePresetTargetChanged, [&] { ++presetSignals; });
  // setDoc compares with the held document and stays silent when they are equal. clearActivePreset
  // makes no such comparison, so the second call signals too, although the target is already
  // empty.
  session.setDoc(session.doc());
  EXPECT_EQ(docSignals, 0);
  session.clearActivePreset();
  session.clearActivePreset();
  EXPECT_EQ(presetSignals, 2);
}

TEST_F(EditSessionOpenTest, OnlyTheLatestOfTwoOpensIsInstalled) {
  const int first = session.beginOpen(QStringLiteral("/photos/a.jpg"));
  const int second = session.beginOpen(QStringLiteral("/photos/b.jpg"));
  // The second beginOpen has made this generation stale, so its preview is ignored.
  session.setOpeningPreview(QImage(8, 8, QImage::Format_RGB32), first);
  EXPECT_FALSE(session.openingPreview());
  EXPECT_FALSE(session.isCurrentOpen(first));
  // While an open is pending, the display name comes from the requested path, not from an
  // installed photo.
  EXPECT_EQ(session.displayPhotoName(), QStringLiteral("b.jpg"));
  EXPECT_TRUE(session.hasDisplayPhotoIdentity());

  session.setOpeningPreview(QImage(8, 8, QImage::Format_RGB32), second);
  EXPECT_TRUE(session.openingPreview());
  ASSERT_TRUE(session.isCurrentOpen(second));
  // Installing the photo ends the pending open, which clears the path that beginOpen had set.
  session.loadPhoto(photo(QStringLiteral("ffi-2")), QStringLiteral("/photos/b.jpg"), {});
  EXPECT_EQ(session.photoId(), QStringLiteral("ffi-2"));
  EXPECT_FALSE(session.pendingPhotoPath());
}

TEST_F(EditSessionOpenTest, FailedOpenKeepsThePreviousPhoto) {
  install(photo(QStringLiteral("ffi-1")));
  const int generation = session.beginOpen(QStringLiteral("/photos/broken.jpg"));
  session.failOpen(generation);
  EXPECT_EQ(session.photoId(), QStringLiteral("ffi-1"));
  // With the failed open gone, the display name falls back to the photo that is still installed.
  EXPECT_EQ(session.displayPhotoName(), QStringLiteral("ffi-1.jpg"));
  // Failing an open also retires its generation, so a preview that arrives afterwards has no
  // effect.
  session.setOpeningPreview(QImage(8, 8, QImage::Format_RGB32), generation);
  EXPECT_FALSE(session.openingPreview());
}

// The opened photo's first frame ends its opening (and its quick preview);
// a frame of the photo it replaces, landing while the open waits, does not.
TEST_F(EditSessionOpenTest, OnlyTheOpenedPhotosFirstFrameEndsItsOpening) {
  attach({1000, 800}, 1000, 800);
  install(photo(QStringLiteral("ffi-1")));
  // One pass for ffi-1 must already be under way here: its frame is the one that lands during the
  // next open and must not end it.
  ASSERT_EQ(engine->passes(), 1);
  const int generation = session.beginOpen(QStringLiteral("/photos/b.dng"));
  session.setOpeningPreview(QImage(8, 8, QImage::Format_RGB32), generation);
  settleRenders();
  // Gives a wrongly handled frame time to show itself before the checks that nothing has changed.
  vornel::test::runEventLoopFor(20);
  EXPECT_FALSE(session.openingFrameShown());
  EXPECT_TRUE(session.openingPreview());

  session.loadPhoto(photo(QStringLiteral("ffi-2")), QStringLiteral("/photos/b.dng"), {});
  // Loading the photo does not end the opening by itself; that takes a rendered frame of the new
  // photo.
  EXPECT_FALSE(session.openingFrameShown());
  settleRenders();
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return session.openingFrameShown(); }, 10000));
  EXPECT_FALSE(session.openingPreview());
}

TEST_F(EditSessionOpenTest, APhotoWithoutSidecarGetsOneOpenStepAndTheDateText) {
  install(photo(QStringLiteral("ffi-1")));
  ASSERT_EQ(session.history().size(), 1);
  EXPECT_EQ(session.history()[0].label(), QStringLiteral("Open"));
  // The opened state is itself a step, so there is a base to undo back to from the first edit.
  EXPECT_EQ(session.historyIndex(), 0);
  // No saved document supplies a stamp text here, so the library's date text is filled in.
  EXPECT_EQ(session.doc().stamp.text, QStringLiteral("2024 5 6"));
  EXPECT_EQ(engine->passes(), 1);  // the first render
}

TEST_F(EditSessionOpenTest, SavedHistoryIsInstalledWithoutANewStep) {
  const QString path = library.folder.filePath(QStringLiteral("five.jpg"));
  QList<HistoryStepSidecar> steps;
  EditDoc doc{.recipe = defaults()};
  for (int i = 0; i < 5; ++i) {
    // The steps differ in exposure, from 0 to 4, so the five of them hold distinct documents.
    doc.recipe[QStringLiteral("exposure")] = i;
    steps.append(HistoryStepSidecar::fromStep(HistoryStep(QString::number(i), QStringLiteral("Step"), doc), path));
  }
  // Set after the steps are built, so this text belongs to the saved document and not to the
  // history.
  doc.stamp.text = QStringLiteral("stored");
  library.store->save(doc, std::nullopt, steps, std::nullopt, path);
  library.store->flush();

  install(photo(QStringLiteral("ffi-1")), path);
  EXPECT_EQ(session.history().size(), 5);
  // Five steps came from the sidecar and opening added none, so the current one is the last, at
  // index 4.
  EXPECT_EQ(session.historyIndex(), 4);
  EXPECT_TRUE(session.canUndo());
  EXPECT_EQ(session.doc().stamp.text, QStringLiteral("stored"));  // the library's date text is not used
}

TEST_F(EditSessionOpenTest, RawWhiteBalanceFollowsTheKindOfPhoto) {
  RawWhiteBalanceMetaM meta;
  meta.asShot = {4800, 7};
  struct Case {
    bool isRaw;
    std::optional<RawWhiteBalanceM> stored;
    std::optional<RawWhiteBalanceM> expected;
  };
  const RawWhiteBalanceM custom{RawWhiteBalanceMode::Custom, 3000, 4};
  // The photo's kind decides first: a JPEG drops a stored RAW balance. A RAW photo without a
  // stored one takes the camera's as-shot values, and a stored custom balance wins over them.
  const Case cases[] = {
      {false, custom, std::nullopt},  // a JPEG whose sidecar held a RAW white balance
      {true, std::nullopt, RawWhiteBalanceM{RawWhiteBalanceMode::AsShot, 4800, 7}},
      {true, custom, custom},
  };
  int n = 0;
  for (const Case &c : cases) {
    // Each case gets its own path, so no case can pick up the sidecar of the one before.
    const QString path = library.folder.filePath(QStringLiteral("wb%1.file").arg(n++));
    library.store->save(EditDoc{.recipe = defaults(), .rawWhiteBalance = c.stored}, std::nullopt, std::nullopt,
                        std::nullopt, path);
    library.store->flush();
    PhotoMeta raw = photo(QStringLiteral("ffi-%1").arg(n), 6000, 4000, c.isRaw);
    if (c.isRaw) raw.rawWhiteBalance = meta;
    install(raw, path);
    EXPECT_EQ(session.doc().rawWhiteBalance, c.expected) << n;
  }
}

TEST_F(EditSessionOpenTest, RecoveredSidecarIsReportedOnceAsSuccess) {
  const QString before = library.folder.filePath(QStringLiteral("old/moved.jpg"));
  const QString after = library.folder.filePath(QStringLiteral("new/moved.jpg"));
  QDir().mkpath(QFileInfo(before).path());
  QDir().mkpath(QFileInfo(after).path());
  {
    // The photo has to be a real file with content, because the move below is a real rename on
    // disk.
    QFile file(before);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
  }
  EditDoc edited{.recipe = defaults()};
  edited.recipe[QStringLiteral("exposure")] = 1.5;
  // The edits are saved under the old path and flushed before the rename. Opening the photo under
  // its new path must still find them.
  library.store->save(edited, std::nullopt, std::nullopt, std::nullopt, before);
  library.store->flush();
  ASSERT_TRUE(QFile::rename(before, after));

  install(photo(QStringLiteral("ffi-1")), after);
  EXPECT_EQ(session.doc().recipe.value(QStringLiteral("exposure")), 1.5);
  ASSERT_EQ(library.statuses.size(), 1);
  EXPECT_EQ(library.statuses[0].first, QStringLiteral("Recovered edits for this photo after a move"));
  EXPECT_EQ(library.statuses[0].second, kit::ToastKind::Success);
}

TEST_F(EditSessionOpenTest, ASidecarFromANewerVersionIsToldAndItsEditsAreNotShownAsSaved) {
  const QString path = library.folder.filePath(QStringLiteral("newer.jpg"));
  const QString file = library.store->fileURL(path).toLocalFile();
  library.store->save(EditDoc{.recipe = defaults()}, std::nullopt, std::nullopt, std::nullopt, path);
  library.store->flush();
  QFile sidecar(file);
  ASSERT_TRUE(sidecar.open(QIODevice::ReadWrite));
  Json newer = Json::parse(sidecar.readAll().toStdString());
  // Turns a valid sidecar into one whose schema version is higher than this code accepts. The rest
  // of the file stays well formed, so the version alone causes the warning.
  newer["schemaVersion"] = 5;
  const QByteArray newerBytes = QByteArray::fromStdString(newer.dump());
  // Emptying the file first keeps the old text from remaining in front of the new bytes.
  sidecar.resize(0);
  sidecar.write(newerBytes);
  // Closing writes out what QFile still buffers, so that the install below reads the complete
  // file.
  sidecar.close();

  install(photo(QStringLiteral("ffi-1")), path);
  ASSERT_EQ(library.statuses.size(), 1);
  EXPECT_EQ(library.statuses[0].first,
            QStringLiteral("newer.jpg’s edits were saved by a newer version of Vornel; changes to it won’t be saved"));
  EXPECT_EQ(library.statuses[0].second, kit::ToastKind::Warning);
  // An edit, a commit and a flush give the store every occasion to write. The file must still
  // match byte for byte, and the library must not hear of a saved edit.
  setExposure(1);
  session.commit(QStringLiteral("Exposure"));
  library.store->flush();
  EXPECT_TRUE(library.edited.isEmpty()) << "the grid must not show the edit as kept";
  ASSERT_TRUE(sidecar.open(QIODevice::ReadOnly));
  EXPECT_EQ(sidecar.readAll(), newerBytes);

  // The block belongs to the one photo, not to the session, so edits to the next photo are saved
  // as usual.
  install(photo(QStringLiteral("ffi-2")));
  setExposure(1);
  session.commit(QStringLiteral("Exposure"));
  EXPECT_FALSE(library.edited.isEmpty()) << "another photo saves again";
}

TEST_F(EditSessionOpenTest, AnUnreadableSidecarIsToldOnceNamingTheFileKeptAside) {
  const QString path = library.folder.filePath(QStringLiteral("cut.jpg"));
  const QString file = library.store->fileURL(path).toLocalFile();
  QDir().mkpath(QFileInfo(file).path());
  {
    QFile sidecar(file);
    ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
    // The JSON breaks off after a key, so it cannot be parsed at all, unlike a sidecar that is
    // merely too new.
    sidecar.write(R"({"schemaVersion":4,"photoPath":)");
  }

  // Catches what the load prints to stderr; the text is thrown away, and the checks rely on the
  // status message instead.
  testing::internal::CaptureStderr();
  install(photo(QStringLiteral("ffi-1")), path);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(session.doc().recipe, defaults());
  // The damaged file is kept in the sidecar's own folder under a changed name. The message must
  // quote that name, so it is looked up here rather than assumed.
  const QStringList kept = QDir(QFileInfo(file).path()).entryList({QStringLiteral("*.unreadable-*")});
  ASSERT_EQ(kept.size(), 1);
  ASSERT_EQ(library.statuses.size(), 1);
  EXPECT_EQ(library.statuses[0].first,
            QStringLiteral("cut.jpg’s saved edits couldn’t be read and were kept aside as ") + kept[0] +
                QStringLiteral("; the photo opens without them"));
  EXPECT_EQ(library.statuses[0].second, kit::ToastKind::Warning);

  library.store->flush();
  install(photo(QStringLiteral("ffi-2")));
  // The damaged file is no longer in the sidecar's place, so opening the photo again adds no
  // second message.
  install(photo(QStringLiteral("ffi-1")), path);
  EXPECT_EQ(library.statuses.size(), 1);
}

TEST_F(EditSessionOpenTest, AnEditThatCouldNotBeWrittenIsWhatTheReopenedPhotoShows) {
  const QString path = library.folder.filePath(QStringLiteral("full.jpg"));
  install(photo(QStringLiteral("ffi-1")), path);
  setExposure(1.5);
  session.commit(QStringLiteral("Exposure"));
  {
    // The limit holds until the end of this block, so the flush inside it cannot write a single
    // byte of the sidecar.
    const vornel::test::FileSizeLimit full(0);
    testing::internal::CaptureStderr();
    library.store->flush();
    testing::internal::GetCapturedStderr();
  }
  // Confirms that the write did fail. The exposure read back further down therefore cannot have
  // come from the disk.
  EXPECT_FALSE(QFile::exists(library.store->fileURL(path).toLocalFile()));

  // Opening another photo in between makes the session let go of the edit, so the store has to
  // supply it on return.
  install(photo(QStringLiteral("ffi-2")));
  install(photo(QStringLiteral("ffi-1")), path);
  EXPECT_EQ(session.doc().recipe.value(QStringLiteral("exposure")), 1.5);
  EXPECT_TRUE(library.statuses.isEmpty());
}

TEST_F(EditSessionOpenTest, InstallingAnotherPhotoClosesThePreviousOne) {
  install(photo(QStringLiteral("ffi-1")));
  EXPECT_TRUE(engine->closed.isEmpty());
  install(photo(QStringLiteral("ffi-2")));
  // A photo is closed in the engine when its successor is installed, so the list holds ffi-1 and
  // not ffi-2.
  EXPECT_EQ(engine->closed, QStringList{QStringLiteral("ffi-1")});
}

}  // namespace
}  // namespace vornel::session::test
