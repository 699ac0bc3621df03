/*
 * Tests the export controller from stored settings to written files, with the library, engine and
 * dialogs played by the fixture. A typical test creates photo files, queues the dialog answers,
 * starts an export and runs the event loop until the controller is idle, then compares statuses,
 * file names and engine requests. The answers must be queued before the start, because the dialog
 * is asked inside that call. Stored settings must likewise be in place before binding. The
 * engine's replies arrive through the event loop, so a hook that runs during an export is the way
 * to act in the middle of a batch.
 */
#include "controller_fixture.h"

#include "../../bridge/qt_event_loop.h"
#include "export/controller/export_target.h"
#include "export/photo_export.h"
#include "basics/app_storage_keys.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace vornel::exporting::testing {
namespace {

namespace keys = shell::AppStorageKeys;
using kit::ToastKind;
using library::LibraryPhoto;

// Gives each test its own temporary folder with photos, an output folder, settings and sidecars,
// so no stored value or written file reaches another test.
class ExportControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureCoreApplication();
    ASSERT_TRUE(dir.isValid());
    defaults = std::make_unique<shell::AppDefaults>(dir.filePath("settings.json"));
    library = std::make_unique<FakeLibrary>(dir.filePath("sidecars"));
    dialogs = std::make_shared<ScriptedDialogs>();
    QDir(dir.path()).mkpath("photos");
    QDir(dir.path()).mkpath("out");
  }

  // Kept out of SetUp so that a test can write settings first, or use the controller unbound.
  ExportController &bound() {
    controller.bind(*library, *defaults);
    controller.setDialogs(dialogs);
    return controller;
  }

  // A photo file with its own name as contents.
  LibraryPhoto photo(const QString &name) {
    // The folder must exist already: a name such as "second/a.jpg" needs its subfolder made first,
    // or no file is written.
    const QString path = dir.filePath("photos/" + name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(name.toUtf8());
    return photoAt(path);
  }

  QString out(const QString &name = {}) const {
    return name.isEmpty() ? dir.filePath("out") : dir.filePath("out/" + name);
  }

  // Lets the engine's answers arrive until the controller is idle. It can also be true between two
  // queued batches, so a test with a queue needs a further condition.
  bool finished() {
    return test::runEventLoopUntil([this] { return !controller.isExporting(); }, 30000);
  }

  QStringList exportedNames() const {
    QStringList names;
    // Lists what the scripted engine was asked to export, in order and including exports that
    // failed. The open photo is missing here, as the fake library writes it without this engine.
    for (const bridge::ExportReq &request : library->scriptedEngine().exports)
      names.append(QFileInfo(request.path).fileName());
    return names;
  }

  // Members are destroyed from the last to the first, so the controller goes before the library
  // and settings it was bound to, and the folder goes after everything that uses it.
  QTemporaryDir dir;
  std::unique_ptr<shell::AppDefaults> defaults;
  std::unique_ptr<FakeLibrary> library;
  std::shared_ptr<ScriptedDialogs> dialogs;
  ExportController controller;
};

TEST_F(ExportControllerTest, BindingTakesEachKeyByItsOwnRule) {
  struct Case {
    const char *name;
    QString key;
    QVariant stored;
    std::function<void(ExportOptionsM &)> expect;
  };
  // A row whose function does nothing expects the stored value to be ignored and the default kept:
  // quality 0 and -5 fall back, while 75 is taken. Words for the collision rule must match in
  // case, so "Skip" has no effect and "skip" does.
  const Case cases[] = {
      {"no keys", {}, {}, [](ExportOptionsM &) {}},
      {"quality 0", keys::defaultExportQuality, 0, [](ExportOptionsM &) {}},
      {"quality -5", keys::defaultExportQuality, -5.0, [](ExportOptionsM &) {}},
      {"quality 75", keys::defaultExportQuality, 75, [](ExportOptionsM &o) { o.quality = 75; }},
      {"format webp", keys::defaultExportFormat, "webp", [](ExportOptionsM &o) { o.format = "webp"; }},
      {"long edge", keys::defaultExportLongEdge, 2048, [](ExportOptionsM &o) { o.longEdge = 2048; }},
      {"collision Skip", keys::exportCollision, "Skip", [](ExportOptionsM &) {}},
      {"collision skip", keys::exportCollision, "skip", [](ExportOptionsM &o) { o.collision = ExportCollision::Skip; }},
      {"no location", keys::exportIncludeLocation, false, [](ExportOptionsM &o) { o.includeLocation = false; }},
      {"no metadata", keys::exportIncludeMetadata, false, [](ExportOptionsM &o) { o.includeMetadata = false; }},
      {"empty suffix", keys::exportSuffix, "", [](ExportOptionsM &o) { o.suffix = ""; }},
      {"proof word", keys::exportColorSpace, "prophotoRgb", [](ExportOptionsM &) {}},
      {"colour space", keys::exportColorSpace, "adobeRgb",
       [](ExportOptionsM &o) { o.colorSpace = ExportColorSpace::AdobeRgb; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A settings file for each row, so that a value stored by one cannot affect the next.
    shell::AppDefaults settings(dir.filePath(QStringLiteral("binding-%1.json").arg(c.name)));
    if (!c.key.isEmpty()) {
      ASSERT_TRUE(settings.setValue(c.key, c.stored));
    }
    ExportController fresh;
    fresh.bind(*library, settings);
    // Starts from the defaults and applies only the row's change, so the comparison also catches a
    // key that alters some other option.
    ExportOptionsM expected;
    c.expect(expected);
    EXPECT_EQ(fresh.options(), expected);
  }
}

TEST_F(ExportControllerTest, AnUnreadableStoreIsKeptAsideAndReadsAsNothing) {
  // The one preset has no id, which makes the whole list unreadable.
  defaults->setValue(keys::exportPresets, QByteArray(R"({"version":1,"presets":[{"name":"no id","options":{}}]})"));
  defaults->setValue(keys::exportLastPreset, "not-a-uuid");
  bound();
  EXPECT_TRUE(controller.presets().isEmpty());
  EXPECT_EQ(controller.lastPresetId(), std::nullopt);

  // Saving is the moment the old bytes would be lost, as the new list takes over their key. They
  // must be found under the other key afterwards.
  controller.savePreset("Web");
  EXPECT_EQ(defaults->data("vornel.export.presets.unreadable"),
            QByteArray(R"({"version":1,"presets":[{"name":"no id","options":{}}]})"));
  // A second controller on the same settings shows that the new list was stored in a readable
  // form.
  ExportController reread;
  reread.bind(*library, *defaults);
  ASSERT_EQ(reread.presets().size(), 1);
  EXPECT_EQ(reread.presets()[0].name, "Web");
}

TEST_F(ExportControllerTest, PresetsTakeFreeNamesAndTheLastOneIsRemembered) {
  bound();
  // The braces guarantee evaluation from left to right, which matters because each name depends on
  // those saved before it. Blank names become "Preset" with the next free number, outer spaces are
  // cut while inner ones stay, and "preset" is free because case counts.
  const QStringList saved{controller.savePreset("   ").name, controller.savePreset("").name,
                          controller.savePreset(" \n").name, controller.savePreset(" My  Look ").name,
                          controller.savePreset("preset").name};
  EXPECT_EQ(saved, (QStringList{"Preset", "Preset 2", "Preset 3", "My  Look", "preset"}));

  // This is "Preset 2". Once it is deleted its number is free, so the next unnamed preset takes 2
  // again and not 4.
  const ExportPreset second = controller.presets()[1];
  controller.deletePreset(second);
  EXPECT_EQ(controller.savePreset("").name, "Preset 2");

  ExportOptionsM png;
  png.format = "png";
  png.longEdge = 2048;
  controller.setOptions(png);
  const ExportPreset web = controller.savePreset("Web");
  // Taken before the preset is applied, to show below that applying changes only the remembered id
  // and not the list.
  const QByteArray storedList = defaults->data(keys::exportPresets);
  // Back to the defaults, so that the options seen next can only come from the preset.
  controller.setOptions(ExportOptionsM{});
  controller.applyPreset(web);
  EXPECT_EQ(controller.options(), png);
  EXPECT_EQ(defaults->data(keys::exportPresets), storedList) << "applying writes no list";
  EXPECT_EQ(defaults->text(keys::exportLastPreset), uuidText(web.id));
  EXPECT_EQ(controller.lastPreset(), web);

  ExportController reread;
  reread.bind(*library, *defaults);
  EXPECT_EQ(reread.presets(), controller.presets());
  EXPECT_EQ(reread.lastPreset(), web);

  // Deleting some other preset leaves the remembered one alone; deleting the remembered one also
  // removes its key from the settings.
  controller.deletePreset(controller.presets()[0]);
  EXPECT_EQ(controller.lastPreset(), web);
  controller.deletePreset(web);
  EXPECT_EQ(controller.lastPreset(), std::nullopt);
  EXPECT_FALSE(defaults->contains(keys::exportLastPreset));
}

TEST_F(ExportControllerTest, SuggestedPresetNames) {
  struct Case {
    const char *format;
    qint64 longEdge;
    const char *expected;
  };
  // A long edge of 0 reads as "Full", and any other number is printed as it is, even -1. The
  // controller is not bound here, as the name depends on the options alone.
  for (const Case c : {Case{"jpeg", 0, "JPEG · Full"}, Case{"png", 2048, "PNG · 2048"}, Case{"jpeg", -1, "JPEG · -1"},
                       Case{"tiff", 0, "TIFF · Full"}}) {
    ExportOptionsM options;
    options.format = c.format;
    options.longEdge = c.longEdge;
    controller.setOptions(options);
    EXPECT_EQ(controller.suggestedPresetName(), c.expected);
  }
}

TEST_F(ExportControllerTest, APromptedPresetIsSavedAndAnnounced) {
  bound();
  // The first prompt is answered and the second cancelled. Both ask, but only the first may save a
  // preset and report it.
  dialogs->answers = {QString("Web"), std::nullopt};
  controller.promptSaveCurrentAsPreset();
  controller.promptSaveCurrentAsPreset();
  EXPECT_EQ(dialogs->asked, (QStringList{"JPEG · Full", "JPEG · Full"}));
  ASSERT_EQ(controller.presets().size(), 1);
  EXPECT_EQ(library->statuses, (QList<Status>{{"Saved export preset “Web”", ToastKind::Success}}));
}

TEST_F(ExportControllerTest, ABatchReportsEachPhotoAndEndsWithASummary) {
  bound();
  const QList<LibraryPhoto> photos{photo("a.jpg"), photo("b.jpg"), photo("c.jpg")};
  QList<ExportController::Progress> reports;
  QObject::connect(&controller, &ExportController::changed, [&] {
    const auto progress = controller.progress();
    // The signal can come several times for one photo and also without a current name. Keeping
    // only named reports that differ from the last leaves one entry for each photo.
    if (progress && !progress->currentName.isEmpty() && (reports.isEmpty() || reports.last() != *progress))
      reports.append(*progress);
  });
  dialogs->answers = {out()};
  controller.startBatch(photos);
  ASSERT_TRUE(finished());
  // The first number is the count of photos already done, so it runs from 0 to 2 for three photos.
  EXPECT_EQ(reports, (QList<ExportController::Progress>{{0, 3, "a.jpg"}, {1, 3, "b.jpg"}, {2, 3, "c.jpg"}}));
  EXPECT_EQ(exportedNames(), (QStringList{"a_graded.jpg", "b_graded.jpg", "c_graded.jpg"}));
  EXPECT_EQ(controller.summary(), "Exported 3 photos");
  EXPECT_EQ(library->statuses.last(), (Status{"Exported 3 photos", ToastKind::Celebratory}));
  // For a batch the remembered path is the chosen folder, not the last file in it.
  EXPECT_EQ(controller.lastExportPath(), out());
  EXPECT_EQ(controller.progress(), std::nullopt);
  EXPECT_EQ(dialogs->asked, (QStringList{"Choose a folder for 3 exported photos"}));
}

TEST_F(ExportControllerTest, ACancelStopsAfterThePhotoBeingExported) {
  bound();
  const QList<LibraryPhoto> photos{photo("a.jpg"), photo("b.jpg"), photo("c.jpg")};
  library->scriptedEngine().duringExport = [&](const bridge::ExportReq &request) {
    // The cancel arrives while the second photo is being exported. That photo is finished and
    // counted, and the third is not even opened.
    if (request.path.endsWith("b_graded.jpg")) controller.requestCancel();
  };
  dialogs->answers = {out()};
  controller.startBatch(photos);
  ASSERT_TRUE(finished());
  EXPECT_EQ(library->scriptedEngine().opened.size(), 2);
  EXPECT_FALSE(QFileInfo::exists(out("c_graded.jpg")));
  EXPECT_EQ(library->statuses.last(), (Status{"Exported 2 photos · cancelled", ToastKind::Warning}));
  EXPECT_EQ(controller.lastExportPath(), out());
  // The request is cleared with the end of the batch, so it cannot stop the next one.
  EXPECT_FALSE(controller.cancelRequested());
}

TEST_F(ExportControllerTest, FailedPhotosAreCountedAndWhatWasOpenedIsClosed) {
  bound();
  const QList<LibraryPhoto> photos{photo("a.jpg"), photo("b.jpg"), photo("c.jpg")};
  ScriptedEngine &engine = library->scriptedEngine();
  // The first photo fails to open and the second fails to export, which covers a failure without
  // and with an engine photo to close. The first gets no id, so "ffi-1" belongs to b.jpg and
  // "ffi-2" to c.jpg.
  engine.failOpen.insert(photos[0].url.toLocalFile());
  engine.failExport.insert(photos[1].url.toLocalFile(), "disk full");
  dialogs->answers = {out()};
  controller.startBatch(photos);
  ASSERT_TRUE(finished());
  EXPECT_EQ(engine.opened.size(), 3);
  EXPECT_EQ(engine.closed, (QStringList{"ffi-1", "ffi-2"}))
      << "b's failed export and c's success close; a never opened";
  // Both failures are counted, but only the first is named with its reason.
  EXPECT_EQ(library->statuses.last(), (Status{"Exported 1 photo · 2 failed — a.jpg: cannot open", ToastKind::Warning}));
}

// A failed export says why: a full disk, or a folder or file that may not be
// written, as the program says it elsewhere; whatever else as the engine
// says it.
TEST_F(ExportControllerTest, AFailedExportSaysWhy) {
  bound();
  const LibraryPhoto shot = photo("shot.jpg");
  const struct {
    QString engine;
    QString reason;
  } cases[] = {
      {"No space left on device (os error 28)", "no space left on its disk"},
      {"Disk quota exceeded (os error 122)", "no space left on its disk"},
      {"Permission denied (os error 13)", "Vornel isn’t allowed to write this file"},
      {"Operation not permitted (os error 1)", "Vornel isn’t allowed to write in its folder"},
      {"Read-only file system (os error 30)", "Vornel isn’t allowed to write in its folder"},
      {"Is a directory (os error 21)", "Is a directory (os error 21)"},
      {"export target is not a regular file", "export target is not a regular file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.engine.toStdString());
    // The photo is the same for each row, so this replaces the failure text of the row before.
    library->scriptedEngine().failExport.insert(shot.url.toLocalFile(), c.engine);
    dialogs->answers = {out()};
    controller.startBatch({shot});
    ASSERT_TRUE(finished());
    EXPECT_EQ(library->statuses.last(),
              (Status{"Exported 0 photos · 1 failed — shot.jpg: " + c.reason, ToastKind::Warning}));
    // The text function is also called directly, so that the wording in a batch and for the open
    // photo cannot drift apart.
    EXPECT_EQ(exportFailureText(EngineError::engine(c.engine)), c.reason) << "the open photo's export says the same";
  }
}

// Quitting deletes the controller while the engine still works on its
// batch: the engine's answers then go nowhere.
TEST_F(ExportControllerTest, AnswersForADeletedControllerGoNowhere) {
  const QList<LibraryPhoto> photos{photo("a.jpg")};
  dialogs->answers = {out()};
  ScriptedEngine &engine = library->scriptedEngine();
  // The open must stay unanswered, so that the controller can be deleted while it waits for the
  // engine.
  engine.holdOpens = true;
  // A separate controller on the heap, as the fixture's own one lives until the test ends.
  auto gone = std::make_unique<ExportController>();
  gone->bind(*library, *defaults);
  gone->setDialogs(dialogs);
  gone->startBatch(photos);
  // Wait until the engine holds the open; deleting the controller earlier would not test a late
  // answer.
  ASSERT_TRUE(test::runEventLoopUntil([&engine] { return !engine.heldOpens.isEmpty(); }, 30000));
  gone.reset();
  // The engine answers from its own thread, after the controller went.
  std::thread([&engine] { engine.heldOpens.first()->finish(); }).join();
  // The answer may have queued work for this thread's event loop. Running the loop gives that work
  // its chance, so the empty lists below mean something.
  test::runEventLoopFor(50);
  EXPECT_TRUE(engine.exports.isEmpty());
  EXPECT_TRUE(engine.closed.isEmpty());
}

TEST_F(ExportControllerTest, ClosedPhotosAreExportedFromTheirSidecarsOrTheDefaults) {
  bound();
  const LibraryPhoto jpeg = photo("edited.jpg");
  const LibraryPhoto raw = photo("edited.dng");
  const LibraryPhoto plain = photo("plain.jpg");
  bridge::EditDoc doc;
  // The edit mixes a recipe with white balance, lens correction and distortion, and is saved
  // unchanged for a JPEG and a raw file. Any difference between their requests must then come from
  // the controller.
  doc.recipe = {{"exposure", 1.25}};
  doc.rawWhiteBalance = bridge::RawWhiteBalanceM{};
  doc.lensCorrection = true;
  doc.manualDistortion = 0.4;
  library->recipeStore().save(doc, std::nullopt, std::nullopt, std::nullopt, jpeg.url.toLocalFile());
  library->recipeStore().save(doc, std::nullopt, std::nullopt, std::nullopt, raw.url.toLocalFile());
  dialogs->answers = {out()};
  controller.startBatch({jpeg, raw, plain});
  ASSERT_TRUE(finished());

  const QList<bridge::ExportReq> &exports = library->scriptedEngine().exports;
  ASSERT_EQ(exports.size(), 3);
  // The JPEG keeps the recipe but loses the other three settings, which are sent only for the raw
  // photo.
  EXPECT_EQ(exports[0].recipe, doc.recipe);
  EXPECT_EQ(exports[0].rawWb, std::nullopt);
  EXPECT_FALSE(exports[0].lensCorrection);
  EXPECT_EQ(exports[0].manualDistortion, 0);
  EXPECT_EQ(exports[1].rawWb, doc.rawWhiteBalance);
  EXPECT_TRUE(exports[1].lensCorrection);
  EXPECT_EQ(exports[1].manualDistortion, 0.4);
  // This photo has no sidecar, so the library's default recipe is used.
  EXPECT_EQ(exports[2].recipe, library->defaultRecipe());
  // "edited.jpg" and "edited.dng" lead to the same output name, so the second one is numbered.
  EXPECT_EQ(exportedNames(), (QStringList{"edited_graded.jpg", "edited_graded 2.jpg", "plain_graded.jpg"}));
}

TEST_F(ExportControllerTest, TheOpenPhotoIsCommittedAndKeepsTheBatchFormat) {
  bound();
  const QList<LibraryPhoto> photos{photo("a.jpg"), photo("x.jpg")};
  // The second photo of the batch is the open one, so it must go through the library's own export
  // and not be opened in the engine again.
  library->open = OpenPhoto{"ffi-9", photos[1].url.toLocalFile(), "x.jpg"};
  ExportPreset png{QUuid::createUuid(), "PNG", ExportOptionsM{}};
  png.options.format = "png";
  QStringList commitsAtFirstExport;
  library->scriptedEngine().duringExport = [&](const bridge::ExportReq &) {
    // The hook runs for a.jpg, the only photo that reaches the scripted engine. Finding the commit
    // here shows that it was made before the first export and not just before the open photo's
    // turn.
    commitsAtFirstExport = library->commits;
    // Changes the controller's format in the middle of the batch. The open photo comes after this
    // and must still be written as "jpeg", the format at the start.
    controller.applyPreset(png);
  };
  dialogs->answers = {out()};
  controller.startBatch(photos);
  ASSERT_TRUE(finished());
  EXPECT_EQ(commitsAtFirstExport, QStringList{"Edit"});
  ASSERT_EQ(library->openPhotoExports.size(), 1);
  EXPECT_EQ(library->openPhotoExports[0].first, out("x_graded.jpg"));
  EXPECT_EQ(library->openPhotoExports[0].second.engineFormat(), "jpeg");
  EXPECT_EQ(library->scriptedEngine().opened, QStringList{photos[0].url.toLocalFile()});
}

TEST_F(ExportControllerTest, ABatchNeverWritesOverAPhoto) {
  bound();
  // Exported into their own folder, overwriting.
  const QList<LibraryPhoto> photos{photo("x.jpg"), photo("x_graded.jpg")};
  ExportOptionsM overwrite;
  overwrite.collision = ExportCollision::Overwrite;
  controller.setOptions(overwrite);
  dialogs->answers = {dir.filePath("photos")};
  controller.startBatch(photos);
  ASSERT_TRUE(finished());
  // Even with overwriting on, the first export steps aside to "x_graded 2.jpg", and the second
  // becomes "x_graded_graded.jpg".
  EXPECT_EQ(exportedNames(), (QStringList{"x_graded 2.jpg", "x_graded_graded.jpg"}));
  QFile original(dir.filePath("photos/x_graded.jpg"));
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  // Photo files hold their own name, so this content shows that the original was not replaced.
  EXPECT_EQ(original.readAll(), "x_graded.jpg");
}

// Photos of two folders that share names, exported overwriting into one
// folder: what was there before is replaced, nothing the batch wrote is,
// and the count said is the count of files written.
TEST_F(ExportControllerTest, OverwritingKeepsEveryFileTheBatchWroteAndCountsThem) {
  bound();
  // The helper that writes photo files does not create folders, so this one is made first.
  QDir(dir.path()).mkpath("photos/second");
  QList<LibraryPhoto> photos{photo("a.jpg"), photo("b.jpg"), photo("c.jpg")};
  for (const char *name : {"a.jpg", "b.jpg"}) photos.append(photo(QStringLiteral("second/") + name));
  {
    // The inner scope closes the file, and so writes its content out, before the batch replaces
    // it.
    QFile before(out("c_graded.jpg"));
    ASSERT_TRUE(before.open(QIODevice::WriteOnly));
    before.write("there before the batch");
  }
  ExportOptionsM overwrite;
  overwrite.collision = ExportCollision::Overwrite;
  controller.setOptions(overwrite);
  // The first a, b and c take the plain names. The a and b of the second folder would hit files
  // written by this batch, so they are numbered.
  const QStringList names{"a_graded.jpg", "b_graded.jpg", "c_graded.jpg", "a_graded 2.jpg", "b_graded 2.jpg"};
  // The second run goes into the folder holding the first, and replaces
  // each of its files rather than numbering past them.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    // The engine's list grows across runs, so it is emptied to compare one run at a time.
    library->scriptedEngine().exports.clear();
    dialogs->answers = {out()};
    controller.startBatch(photos);
    ASSERT_TRUE(finished());
    EXPECT_EQ(exportedNames(), names);
    const QStringList written = QDir(out()).entryList(QDir::Files, QDir::Name);
    // Five photos must leave exactly five files after either run; numbering past the first run
    // would leave more.
    EXPECT_EQ(written.size(), photos.size()) << written.join(", ").toStdString();
    EXPECT_EQ(library->statuses.last(), (Status{"Exported 5 photos", ToastKind::Celebratory}));
  }
  QFile replaced(out("c_graded.jpg"));
  ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
  // The text comes from the scripted engine, so the file that was there before the batch has been
  // replaced.
  EXPECT_TRUE(replaced.readAll().startsWith("exported by "));
}

TEST_F(ExportControllerTest, SkippingEverythingIsStillASuccess) {
  bound();
  const QList<LibraryPhoto> photos{photo("a.jpg"), photo("b.jpg"), photo("c.jpg")};
  for (const char *name : {"a_graded.jpg", "b_graded.jpg", "c_graded.jpg"}) {
    // Opening for writing is enough to create the file, and its mere existence is what makes the
    // batch skip.
    QFile file(out(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ExportOptionsM skip;
  skip.collision = ExportCollision::Skip;
  controller.setOptions(skip);
  dialogs->answers = {out()};
  controller.startBatch(photos);
  ASSERT_TRUE(finished());
  EXPECT_EQ(library->statuses.last(), (Status{"Exported 0 photos · 3 skipped", ToastKind::Celebratory}));
  // Nothing was written, so there is no folder worth revealing.
  EXPECT_EQ(controller.lastExportPath(), std::nullopt);
  // The target name is checked before the photo is opened, so a skipped photo costs no engine
  // work.
  EXPECT_TRUE(library->scriptedEngine().opened.isEmpty());
}

TEST_F(ExportControllerTest, StartsDuringABatchWaitAndOnlyTheLatestRuns) {
  bound();
  const QList<LibraryPhoto> first{photo("a.jpg")};
  const QList<LibraryPhoto> dropped{photo("b.jpg")};
  const QList<LibraryPhoto> latest{photo("c.jpg"), photo("d.jpg")};
  library->scriptedEngine().duringExport = [&](const bridge::ExportReq &request) {
    // Only the first batch may queue others. Without this return the exports of the queued batch
    // would keep starting new ones.
    if (!request.path.endsWith("a_graded.jpg")) return;
    controller.startBatch(dropped);
    controller.startBatch(latest);
  };
  // Two answers for three starts: the dropped batch must never ask for a folder, or it would use
  // up the answer meant for the latest.
  dialogs->answers = {out(), out()};
  controller.startBatch(first);
  ASSERT_TRUE(finished());
  // The controller may be idle for a moment between the batches, so the wait also asks for all
  // three exports: one from the first batch and two from the latest.
  ASSERT_TRUE(test::runEventLoopUntil(
      [&] { return library->scriptedEngine().exports.size() == 3 && !controller.isExporting(); }, 30000));
  const Status queued{"Export queued — will start when the current export finishes", std::nullopt};
  EXPECT_EQ(library->statuses.mid(0, 2), (QList<Status>{queued, queued}));
  EXPECT_EQ(dialogs->asked,
            (QStringList{"Choose a folder for 1 exported photo", "Choose a folder for 2 exported photos"}));
  EXPECT_EQ(exportedNames(), (QStringList{"a_graded.jpg", "c_graded.jpg", "d_graded.jpg"}));
}

TEST_F(ExportControllerTest, SingleExportsReportTheirOutcome) {
  bound();
  library->open = OpenPhoto{"ffi-9", dir.filePath("photos/x.CR3"), "x.CR3"};
  struct Case {
    QString target;
    ExportFailure failure;
    Status status;
  };
  // The second target has "failed" in its own name, to show that success is decided by the
  // export's answer and not by words in the message.
  const Case cases[] = {
      {out("x_graded.jpg"), std::nullopt, {"Exported → x_graded.jpg", ToastKind::Celebratory}},
      {out("failed_shots.jpg"), std::nullopt, {"Exported → failed_shots.jpg", ToastKind::Celebratory}},
      {out("y.jpg"), QString("No photo is open"), {"Export failed: No photo is open", ToastKind::Warning}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target.toStdString());
    library->openPhotoFailure = c.failure;
    dialogs->answers = {c.target};
    controller.startSingleExport();
    // Read before the event loop runs, so the progress must be set within the start call itself.
    // It carries the target's file name, not the photo's.
    EXPECT_EQ(controller.progress(), (ExportController::Progress{0, 1, QFileInfo(c.target).fileName()}));
    ASSERT_TRUE(finished());
    EXPECT_EQ(library->statuses.last(), c.status);
  }
  EXPECT_EQ(dialogs->asked.first(), "x_graded.jpg");
  EXPECT_EQ(dialogs->nameFilters.first(), "JPEG image (*.jpg *.jpeg)");
  // The last row fails, so the path stays at that of the second row.
  EXPECT_EQ(controller.lastExportPath(), out("failed_shots.jpg")) << "a failure keeps the last export";

  // Cancelled dialogs and no open photo start nothing.
  const qsizetype statuses = library->statuses.size();
  dialogs->answers = {std::nullopt};
  controller.startSingleExport();
  library->open.reset();
  controller.startSingleExport();
  EXPECT_FALSE(controller.isExporting());
  EXPECT_EQ(library->statuses.size(), statuses);
}

TEST_F(ExportControllerTest, FolderQuestionsCountThePhotos) {
  bound();
  QList<LibraryPhoto> twelve;
  for (int i = 0; i < 12; ++i) twelve.append(photo(QStringLiteral("p%1.jpg").arg(i)));
  // No answers are queued, so both dialogs count as cancelled. Only the wording is tested, "photo"
  // for 1 and "photos" for 12, and nothing starts.
  controller.startBatch(twelve.mid(0, 1));
  controller.startBatch(twelve);
  EXPECT_EQ(dialogs->asked,
            (QStringList{"Choose a folder for 1 exported photo", "Choose a folder for 12 exported photos"}));
  EXPECT_FALSE(controller.isExporting());
}

TEST_F(ExportControllerTest, PresentationAndReveal) {
  bound();
  controller.presentSingle();
  // An empty batch is ignored, so the single export presented before it stays.
  controller.presentBatch({});
  EXPECT_EQ(controller.presentation().kind, ExportController::Presentation::Kind::Single);
  const QList<LibraryPhoto> photos{photo("a.jpg"), photo("b.jpg")};
  controller.presentBatch(photos);
  EXPECT_EQ(controller.batchCount(), 2);
  // Before any export there is no path to show, so nothing may be revealed.
  controller.revealLastExport();
  EXPECT_TRUE(library->revealed.isEmpty());

  dialogs->answers = {out()};
  controller.startBatchExport();
  // Dismissing right after the start empties the presented batch, but the running export keeps its
  // own photos and still writes both.
  controller.dismiss();
  EXPECT_EQ(controller.batchCount(), 0);
  ASSERT_TRUE(finished());
  EXPECT_EQ(controller.summary(), "Exported 2 photos");
  controller.revealLastExport();
  EXPECT_EQ(library->revealed, QStringList{out()});
  // Presenting the sheet again drops the summary of the earlier run.
  controller.presentSingle();
  EXPECT_EQ(controller.summary(), std::nullopt);
}

// After a run the sheet shows its summary with Done; changing an option or
// applying a preset prepares the next export, so the ready line returns.
TEST_F(ExportControllerTest, ChangedOptionsLeaveTheSummary) {
  bound();
  // This preset is never saved in the controller; applying works on the object handed in.
  const ExportPreset png{QUuid::createUuid(), "PNG", [] {
                           ExportOptionsM options;
                           options.format = "png";
                           return options;
                         }()};
  struct Case {
    const char *name;
    std::function<void()> change;
    bool summaryKept;
  };
  // The first row sets options equal to the current ones, which is no change and must keep the
  // summary.
  const Case cases[] = {
      {"the same options", [&] { controller.setOptions(controller.options()); }, true},
      {"another quality",
       [&] {
         ExportOptionsM options = controller.options();
         options.quality = 80;
         controller.setOptions(options);
       },
       false},
      {"a preset", [&] { controller.applyPreset(png); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    controller.presentBatch({photo("a.jpg")});
    dialogs->answers = {out()};
    controller.startBatchExport();
    ASSERT_TRUE(finished());
    // The summary has to be there before the change, or its absence afterwards would prove
    // nothing.
    ASSERT_TRUE(controller.summary());
    c.change();
    EXPECT_EQ(controller.summary().has_value(), c.summaryKept);
  }
}

TEST(ExportTargets, ResolvedFromTheContext) {
  // Only the paths matter here. Nothing is read from disk, so the photos need not exist.
  const LibraryPhoto a = photoAt("/p/a.jpg"), b = photoAt("/p/b.jpg"), c = photoAt("/p/c.jpg");
  const QList<LibraryPhoto> all{a, b, c};
  const ExportTarget develop{ExportTarget::Kind::DevelopPhoto, {}};
  const auto batch = [](QList<LibraryPhoto> photos) { return ExportTarget{ExportTarget::Kind::Photos, photos}; };
  struct Case {
    const char *name;
    ExportContext context;
    std::optional<QSet<QString>> explicitSelection;
    std::optional<ExportTarget> expected;
  };
  // An open photo is the target in develop only while at most one photo is selected; three
  // selected make a batch. Photos come out in library order whatever the order of selection, so c,
  // a, b gives a, b, c. An explicit selection replaces the context's own, and if none of it is in
  // the library there is no target.
  const Case cases[] = {
      {"develop, one selected, photo open", {all, {b}, true, true}, {}, develop},
      {"develop, nothing selected, photo open", {all, {}, true, true}, {}, develop},
      {"develop, three selected", {all, {c, a, b}, true, true}, {}, batch({a, b, c})},
      {"develop, one selected, none open", {all, {b}, true, false}, {}, batch({b})},
      {"library, nothing selected, photo open", {all, {}, false, true}, {}, std::nullopt},
      {"library, two selected", {all, {c, a}, false, true}, {}, batch({a, c})},
      {"explicit selection", {all, {a}, true, true}, QSet<QString>{"/p/c.jpg", "/p/b.jpg"}, batch({b, c})},
      {"explicit selection outside the library", {all, {a}, true, true}, QSet<QString>{"/q/x.jpg"}, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolveExportTarget(c.context, c.explicitSelection), c.expected);
  }
}

TEST_F(ExportControllerTest, ExportingWithAPresetAppliesItFirst) {
  bound();
  const std::optional<ExportTarget> target = ExportTarget{ExportTarget::Kind::Photos, {photo("a.jpg")}};
  // With no remembered preset nothing starts, and the folder is not asked for either.
  exportWithLastPreset(controller, target);
  EXPECT_TRUE(dialogs->asked.isEmpty()) << "no last preset";

  ExportOptionsM png;
  png.format = "png";
  controller.setOptions(png);
  const ExportPreset saved = controller.savePreset("PNG");
  controller.setOptions(ExportOptionsM{});
  controller.applyPreset(saved);
  // The options are put back to the defaults, so the ".png" name below can only come from applying
  // the preset before the batch starts.
  controller.setOptions(ExportOptionsM{});
  dialogs->answers = {out()};
  exportWithLastPreset(controller, target);
  ASSERT_TRUE(finished());
  EXPECT_EQ(exportedNames(), QStringList{"a_graded.png"});

  // Deleting the preset also forgets it as the last one, so the next call has nothing to apply.
  controller.deletePreset(saved);
  exportWithLastPreset(controller, target);
  // Here the preset is given but the target is missing, which must start nothing as well.
  exportWithPreset(controller, saved, std::nullopt);
  // The single question belongs to the one export that ran.
  EXPECT_EQ(dialogs->asked.size(), 1);
  EXPECT_EQ(controller.options(), png) << "the preset applied before the start stays";
}

}  // namespace
}  // namespace vornel::exporting::testing
