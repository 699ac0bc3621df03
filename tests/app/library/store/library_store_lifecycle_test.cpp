/*
 * Drives one library store from construction to application quit and checks what it tells the
 * user, the engine, the stored settings and the disk. Each test calls makeStore() itself, because
 * the timing source, the engine's readiness and the stored proof mode must be in place before the
 * store is built. After that a test calls the store and reads the result back from its status text
 * and toasts, from the profiles the scripted engine recorded, or from the sidecar file. Tests that
 * need a second store reset the first one before they swap the engine.
 */
#include "kit/timing.h"
#include "session/edit_session.h"
#include "basics/app_storage_keys.h"
#include "store_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

namespace vornel::library::test {
namespace {

using bridge::DisplayProofSpace;
using bridge::ProofMode;

class LibraryStoreLifecycleTest : public StoreFixture {};

TEST_F(LibraryStoreLifecycleTest, ANewerTransientTextGetsItsOwnFullLifetime) {
  // 4 s become 200 ms; timers never fire early by more than a few percent,
  // so the lower bounds below hold on any machine.
  const kit::AcceleratedTiming fast{20};
  const kit::ScopedTimingSource timing{fast};
  makeStore();
  QStringList shown;
  QObject::connect(store.get(), &LibraryStore::statusMessageChanged, [&] { shown << store->statusMessage(); });

  store->setTransient("first");
  // The GUI thread holds still, so the first clear cannot come before the
  // second text however loaded the machine is.
  QThread::msleep(150);
  QElapsedTimer sinceSecond;
  // Started before the second text is set, so the measured span can come out longer than that
  // text's lifetime but not shorter.
  sinceSecond.start();
  store->setTransient("second");
  ASSERT_TRUE(waitFor([&] { return store->statusMessage().isEmpty(); }));
  // The first text's clear (due 50 ms after the second) was cancelled.
  EXPECT_GE(sinceSecond.elapsed(), 180);
  // One entry is recorded per change signal, so a clear that slipped in between the two texts
  // would show up here as an extra empty string.
  EXPECT_EQ(shown, (QStringList{"first", "second", ""}));
}

TEST_F(LibraryStoreLifecycleTest, TheWelcomeTextStaysAndTheGpuFailureIsToldOnce) {
  const kit::AcceleratedTiming fast{40};
  const kit::ScopedTimingSource timing{fast};
  makeStore();
  // At factor 40 the 4 s lifetime shrinks to 100 ms, so 250 ms would be ample for the welcome text
  // to vanish if it were a transient one.
  vornel::test::runEventLoopFor(250);
  EXPECT_EQ(store->statusMessage(), "Open a photo to begin");
  EXPECT_TRUE(store->toasts().items().isEmpty());

  store.reset();
  engine = std::make_shared<ScriptedEngine>();
  // Set before makeStore(), because the failure is reported during construction: the text and the
  // toast are checked right after it, with no event loop run in between.
  engine->ready = false;
  makeStore();
  EXPECT_EQ(store->statusMessage(), "GPU init failed — no compatible GPU found");
  ASSERT_EQ(store->toasts().items().size(), 1);
  EXPECT_EQ(store->toasts().items().first().kind, kit::ToastKind::Failure);
  // Unlike the welcome text, the failure text clears itself after its lifetime.
  EXPECT_TRUE(waitFor([&] { return store->statusMessage().isEmpty(); }));
}

TEST_F(LibraryStoreLifecycleTest, StatusWithoutKindShowsNoToast) {
  makeStore();
  // Without a kind only the status text changes. The single toast found below must therefore
  // belong to "loud".
  store->setStatus("quiet", std::nullopt);
  store->setStatus("loud", kit::ToastKind::Warning);
  EXPECT_EQ(store->statusMessage(), "loud");
  ASSERT_EQ(store->toasts().items().size(), 1);
  EXPECT_EQ(store->toasts().items().first().message, "loud");
}

TEST_F(LibraryStoreLifecycleTest, UndoAndRedoTitlesFollowTheBatchHistory) {
  makeStore();
  EXPECT_EQ(store->libraryUndoTitle(), "Undo");
  EXPECT_EQ(store->libraryRedoTitle(), "Redo");
  EXPECT_FALSE(store->canUndoLibraryBatch());
  EXPECT_FALSE(store->canRedoLibraryBatch());

  // The number is how many batches count as applied. With 1 of 2, undo names entry 0 (Warm) and
  // redo names entry 1 (Cool); with 2 of 2 nothing is left to redo and the title falls back to the
  // bare "Redo".
  store->setLibraryBatchHistory({{"Preset: Warm", {}, {}}, {"Preset: Cool", {}, {}}}, 1);
  EXPECT_EQ(store->libraryUndoTitle(), "Undo Preset: Warm");
  EXPECT_EQ(store->libraryRedoTitle(), "Redo Preset: Cool");
  EXPECT_TRUE(store->canUndoLibraryBatch());
  EXPECT_TRUE(store->canRedoLibraryBatch());

  store->setLibraryBatchHistory(store->libraryBatchHistory(), 2);
  EXPECT_EQ(store->libraryRedoTitle(), "Redo");
}

TEST_F(LibraryStoreLifecycleTest, CountersAndTheProbeToggle) {
  makeStore();
  store->requestSidebarToggle();
  store->requestSidebarToggle();
  store->pokeForProbe();
  store->requestAIFocus();
  // Requests are counted, not toggled: two sidebar requests give 2 rather than cancelling each
  // other out.
  EXPECT_EQ(store->sidebarToggleRequest(), 2);
  EXPECT_EQ(store->probeTick(), 1);
  EXPECT_EQ(store->focusAIRequestToken(), 1);
  store->toggleModuleForProbe();
  EXPECT_EQ(store->module(), shell::WorkspaceModule::Develop);
  store->toggleModuleForProbe();
  EXPECT_EQ(store->module(), shell::WorkspaceModule::Library);
}

TEST_F(LibraryStoreLifecycleTest, TheStoredProofModeIsPushedOnceAtStart) {
  struct Case {
    std::optional<QString> stored;
    qsizetype calls;
    std::optional<QByteArray> icc;
    std::optional<DisplayProofSpace> space;
  };
  // "off" and a target that cannot be read behave like no stored value and push nothing. Matching
  // the display sends profile bytes without a space, while a target sends a space without bytes.
  const Case cases[] = {
      {std::nullopt, 0, {}, {}},
      {"off", 0, {}, {}},
      {"target:bogus", 0, {}, {}},
      {"matchDisplay", 1, QByteArray("icc-profile-bytes"), std::nullopt},
      {"target:adobeRgb", 1, std::nullopt, DisplayProofSpace::AdobeRgb},
  };
  for (const Case &c : cases) {
    const QString what = c.stored.value_or("nothing");
    // A fresh engine per case starts the list of pushed profiles at zero. The defaults live on
    // from case to case, which is why the first case removes the key instead of relying on its
    // absence.
    store.reset();
    engine = std::make_shared<ScriptedEngine>();
    if (c.stored) {
      defaults->setValue(shell::AppStorageKeys::proofMode, *c.stored);
    } else {
      defaults->remove(shell::AppStorageKeys::proofMode);
    }
    makeStore();
    ASSERT_EQ(engine->displayProfiles.size(), c.calls) << what.toStdString();
    if (c.calls == 0) continue;
    EXPECT_EQ(engine->displayProfiles[0].iccData, c.icc) << what.toStdString();
    EXPECT_EQ(engine->displayProfiles[0].space, c.space) << what.toStdString();
  }
}

TEST_F(LibraryStoreLifecycleTest, ChangingTheProofModeSavesAndPushesIt) {
  makeStore();
  int writes = 0;
  QObject::connect(defaults.get(), &shell::AppDefaults::changed, [&](const QString &key) {
    if (key == shell::AppStorageKeys::proofMode) ++writes;
  });

  // The mode is off already, so setting it again neither writes the key nor reaches the engine.
  store->setProofMode(ProofMode::off());
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(engine->displayProfiles.isEmpty());

  store->setProofMode(ProofMode::target(DisplayProofSpace::AdobeRgb));
  EXPECT_EQ(defaults->text(shell::AppStorageKeys::proofMode), "target:adobeRgb");
  ASSERT_EQ(engine->displayProfiles.size(), 1);
  EXPECT_EQ(engine->displayProfiles[0].space, DisplayProofSpace::AdobeRgb);
  EXPECT_FALSE(engine->displayProfiles[0].iccData);

  // Repeating the mode in force is a no-op: the one write and the one push both stem from the
  // first call.
  store->setProofMode(ProofMode::target(DisplayProofSpace::AdobeRgb));
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(engine->displayProfiles.size(), 1);

  // Canvas without a display surface: a successful push renders nothing.
  vornel::test::runEventLoopFor(20);
  EXPECT_EQ(engine->passes(), 0);
  EXPECT_TRUE(store->toasts().items().isEmpty());
}

TEST_F(LibraryStoreLifecycleTest, AFailedPushIsReportedAndTheModeStays) {
  makeStore();
  engine->displayProfileFailure = "no such profile";
  store->setProofMode(ProofMode::matchDisplay());
  const QString expected =
      QStringLiteral("Soft proof failed: ") + bridge::EngineError::engine("no such profile").description();
  ASSERT_TRUE(waitFor([&] { return store->statusMessage() == expected; }));
  ASSERT_EQ(store->toasts().items().size(), 1);
  EXPECT_EQ(store->toasts().items().first().kind, kit::ToastKind::Failure);
  // A failed push does not roll the choice back: the mode stays in the store and in the saved
  // settings, and only the message and the toast tell of the failure.
  EXPECT_EQ(store->proofMode(), ProofMode::matchDisplay());
  EXPECT_EQ(defaults->text(shell::AppStorageKeys::proofMode), "matchDisplay");
}

TEST_F(LibraryStoreLifecycleTest, AScreenChangeRepushesOnlyWhileMatchingTheDisplay) {
  makeStore();
  // The proof mode is still off here, so the screen's profile is of no interest to the engine.
  emit screen->configurationChanged();
  EXPECT_TRUE(engine->displayProfiles.isEmpty());

  store->setProofMode(ProofMode::matchDisplay());
  screen->profile = QByteArray("second-screen");
  emit screen->configurationChanged();
  // Entry 0 is the push made by setProofMode(), entry 1 the one caused by the screen change.
  ASSERT_EQ(engine->displayProfiles.size(), 2);
  EXPECT_EQ(engine->displayProfiles[1].iccData, QByteArray("second-screen"));

  // A screen without a profile is still pushed, as an entry with neither bytes nor space, so the
  // engine does not keep the profile of the screen before.
  screen->profile.reset();
  emit screen->configurationChanged();
  ASSERT_EQ(engine->displayProfiles.size(), 3);
  EXPECT_FALSE(engine->displayProfiles[2].iccData);
  EXPECT_FALSE(engine->displayProfiles[2].space);
}

TEST_F(LibraryStoreLifecycleTest, QuittingWritesThePendingSidecars) {
  makeStore();
  const QString photo = dir.filePath("library/a.jpg");
  store->recipeStore().save(bridge::EditDoc{.recipe = {{"exposure", 1.0}}}, std::nullopt, std::nullopt, std::nullopt,
                            photo);
  const QString sidecar = store->recipeStore().fileURL(photo).toLocalFile();
  ASSERT_FALSE(QFile::exists(sidecar));
  // Quitting has to be queued: quit() called before exec() has no loop to end, and exec() would
  // then run on.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  // The store is still alive at this point, so the file was written on the way out of the event
  // loop and not by a destructor.
  EXPECT_TRUE(QFile::exists(sidecar));
}

// The photo left open is finalized before the sidecars are written, so its
// last edit and its "Previous Session" reach the disk.
TEST_F(LibraryStoreLifecycleTest, QuittingFinalizesTheOpenPhotoFirst) {
  makeStore();
  const QString photo = dir.filePath("library/a.jpg");
  openAnswered(photo, "engine-a");
  bridge::EditDoc doc = store->session().doc();
  doc.recipe["exposure"] = 0.5;
  // The edit is deliberately left uncommitted. The "Edit" step found in the sidecar below shows
  // that quitting commits it before writing.
  store->session().setDoc(doc);

  QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  QFile file(store->recipeStore().fileURL(photo).toLocalFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::optional<bridge::RecipeSidecar> saved = bridge::decodeRecipeSidecar(file.readAll());
  ASSERT_TRUE(saved && saved->versions && saved->history);
  EXPECT_EQ(saved->versions->last().name, "Previous Session");
  EXPECT_EQ(saved->history->last().label, "Edit");
  EXPECT_EQ(saved->recipe.value("exposure"), 0.5);
}

TEST_F(LibraryStoreLifecycleTest, TheRevealerAndTheEngineReachTheExportController) {
  makeStore();
  // Goes through the interface the export code works with, so the calls below prove that the store
  // forwards them to the fixture's revealer and engine.
  exporting::ExportLibrary &library = *store;
  library.revealFile("/photos/a.jpg");
  EXPECT_EQ(revealer->revealed, QStringList{"/photos/a.jpg"});
  EXPECT_FALSE(library.openPhoto());
  EXPECT_EQ(&library.engine(), engine.get());
}

}  // namespace
}  // namespace vornel::library::test
