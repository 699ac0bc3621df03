/*
 * Checks how the library store opens photos when the engine answers late, out of order, with a
 * failure or not at all. A call such as open() or openAdjacent() adds an entry to engine->opens,
 * which stays pending until the test answers or fails it; waitFor() then runs the event loop until
 * the session has taken the photo or dropped its pending path. In between, the earlier photo stays
 * installed while the window already names the next one, and most tests look at what edits,
 * commands, steps and previews do in that gap. Where nothing is supposed to happen, the loop is
 * run for a short while before the check, so that a wrong late reaction has time to show.
 */
#include "export/controller/export_controller.h"
#include "library/recent_items_store.h"
#include "session/edit_session.h"
#include "store_fixture.h"

#include <QFileInfo>

#include <algorithm>

namespace vornel::library::test {
namespace {

class LibraryStoreOpenTest : public StoreFixture {
 protected:
  // Each test starts with a store already built. A test that needs other fixture settings resets
  // it and calls makeStore() again.
  void SetUp() override { makeStore(); }

  // The engine's open call for this file, the latest one asked.
  const auto &openCall(const QString &fileName) {
    // Searched from the end, so a file opened twice yields the newer call: with opens of a, b, a,
    // asking for "a.jpg" returns index 2. The result refers into engine->opens, so use it before
    // the next open adds to that list.
    for (qsizetype i = engine->opens.size() - 1; i >= 0; --i) {
      if (QFileInfo(engine->opens[i].request).fileName() == fileName) return engine->opens[i];
    }
    // Marks the test as failed but does not stop it, and a reference must still be returned. The
    // fallback needs at least one recorded open.
    ADD_FAILURE() << "no open of " << fileName.toStdString();
    return engine->opens.first();
  }
};

TEST_F(LibraryStoreOpenTest, OnlyTheLatestOpenLoadsAndAStaleOneIsClosed) {
  const LibraryPhoto a = photo("a.jpg", 10);
  const LibraryPhoto b = photo("b.jpg", 9);
  store->open(a);
  store->open(b);
  EXPECT_EQ(store->module(), shell::WorkspaceModule::Develop);
  EXPECT_EQ(store->statusMessage(), "Opening…");

  // Answered in reverse order: the photo asked for last arrives first, and the older answer comes
  // in when b is already installed.
  openCall("b.jpg").answer(meta("engine-b"));
  ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == b.id; }));
  openCall("a.jpg").answer(meta("engine-a"));
  // The late result is not just ignored: the engine holds a photo for it, which the store must
  // hand back by closing it. The photo on show must not be closed along with it.
  ASSERT_TRUE(waitFor([&] { return engine->closed.contains("engine-a"); }));
  EXPECT_EQ(store->session().photoPath(), b.id);
  EXPECT_EQ(store->session().photoId(), "engine-b");
  EXPECT_EQ(store->gridSelections(), QSet<QString>{b.id});
  EXPECT_EQ(store->gridSelection(), b.id);
  EXPECT_EQ(store->statusMessage(), "");
  EXPECT_FALSE(engine->closed.contains("engine-b"));
}

TEST_F(LibraryStoreOpenTest, OnlyTheCurrentOpensFailureIsReported) {
  store->open(photo("a.jpg", 10));
  store->open(photo("b.jpg", 9));
  openCall("a.jpg").fail("stale");
  // Gives the stale failure time to arrive. Without running the loop, the checks below would pass
  // even if the store reported it.
  vornel::test::runEventLoopFor(20);
  EXPECT_EQ(store->statusMessage(), "Opening…");
  EXPECT_TRUE(store->toasts().items().isEmpty());

  openCall("b.jpg").fail("unreadable");
  const QString expected =
      QStringLiteral("Open failed: b.jpg — ") + bridge::EngineError::engine("unreadable").description();
  ASSERT_TRUE(waitFor([&] { return store->statusMessage() == expected; }));
  ASSERT_EQ(store->toasts().items().size(), 1);
  EXPECT_EQ(store->toasts().items().first().kind, kit::ToastKind::Failure);
  // A failure ends the opening state but does not leave Develop.
  EXPECT_FALSE(store->session().pendingPhotoPath());
  EXPECT_EQ(store->module(), shell::WorkspaceModule::Develop);
}

TEST_F(LibraryStoreOpenTest, ReopeningCommitsAndKeepsThePreviousDocument) {
  const LibraryPhoto a = photo("a.jpg", 10);
  store->open(a);
  openCall("a.jpg").answer(meta("engine-a"));
  ASSERT_TRUE(waitFor([&] { return store->session().photoId() == "engine-a"; }));
  // The first open has no earlier document to keep.
  EXPECT_FALSE(store->previousDevelopDoc());
  bridge::EditDoc doc = store->session().doc();
  doc.recipe["exposure"] = 0.5;
  store->session().setDoc(doc);
  // The open is never answered, yet the checks below hold at once: the running edit is committed
  // and the document kept when the open is asked for, not when it completes.
  store->open(a);
  ASSERT_TRUE(store->previousDevelopDoc());
  EXPECT_EQ(store->previousDevelopDoc()->recipe.value("exposure"), 0.5);
  EXPECT_EQ(store->session().history().last().label(), "Edit");
}

TEST_F(LibraryStoreOpenTest, LeavingAnEditedPhotoKeepsItsPreviousSession) {
  const LibraryPhoto a = photo("a.jpg", 10);
  store->open(a);
  openCall("a.jpg").answer(meta("engine-a"));
  ASSERT_TRUE(waitFor([&] { return store->session().photoId() == "engine-a"; }));
  bridge::EditDoc doc = store->session().doc();
  doc.recipe["exposure"] = 0.5;
  store->session().setDoc(doc);

  store->open(photo("b.jpg", 9));
  EXPECT_TRUE(store->session().versions().isEmpty());  // a stays open until b arrives
  openCall("b.jpg").answer(meta("engine-b"));
  ASSERT_TRUE(waitFor([&] { return store->session().photoId() == "engine-b"; }));
  // Saves are queued, so they are written out before the sidecar is loaded back.
  store->recipeStore().flush();
  const std::optional<bridge::RecipeSidecar> saved = store->recipeStore().load(a.id);
  ASSERT_TRUE(saved && saved->versions);
  ASSERT_EQ(saved->versions->size(), 1);
  EXPECT_EQ(saved->versions->first().name, "Previous Session");
  EXPECT_EQ(saved->versions->first().doc.recipe.value("exposure"), 0.5);
}

// While a photo opens (a RAW file whose decoder hangs, here an open the
// engine never answers) the header already names it: an edit then must not
// land on the photo still installed, neither on screen nor in its sidecar,
// nor on the photo that arrives.
TEST_F(LibraryStoreOpenTest, EditsDuringAnOpenReachNeitherPhoto) {
  struct Case {
    const char *name;
    std::function<void(session::EditSession &)> edit;
  };
  // The exposures are told apart on purpose: 0.3 belongs to the installed photo, the slider writes
  // 0.8, the preset 1.0, and the arriving photo must show 0. A leak in either direction changes
  // one of the compared values.
  const bridge::PresetInfo warm{.name = QStringLiteral("Warm"), .global = {{QStringLiteral("exposure"), 1.0}}};
  const Case cases[] = {
      {"rotate", [](session::EditSession &s) { s.rotateQuarter(1); }},
      {"slider", [](session::EditSession &s) { s.binding(QStringLiteral("exposure"), 0).write(0.8); }},
      {"reset all", [](session::EditSession &s) { s.resetAll(); }},
      {"preset", [&](session::EditSession &s) { s.applyPreset(warm); }},
      {"undo", [](session::EditSession &s) { s.undo(); }},
      {"save version", [](session::EditSession &s) { s.saveVersion(QStringLiteral("Mine")); }},
      {"clear history", [](session::EditSession &s) { s.clearHistory(); }},
  };
  session::EditSession &session = store->session();
  // Numbers the file names so that each case has its own pair of photos. Sidecars from an earlier
  // case cannot satisfy a later one, and openCall(), which looks up by file name, finds the right
  // call.
  int n = 0;
  for (const Case &c : cases) {
    const LibraryPhoto shown = photo(QStringLiteral("shown%1.jpg").arg(n), 10);
    const LibraryPhoto next = photo(QStringLiteral("next%1.dng").arg(n), 9);
    ++n;
    store->open(shown);
    openCall(shown.url.fileName()).answer(meta(shown.id));
    ASSERT_TRUE(waitFor([&] { return session.photoPath() == shown.id; })) << c.name;
    bridge::EditDoc edited = session.doc();
    edited.recipe[QStringLiteral("exposure")] = 0.3;
    session.setDoc(edited);

    // The open comes before the reference values are taken, so whatever it commits and saves of
    // the 0.3 edit is already part of them. Any difference found later is then due to the case's
    // own edit.
    store->open(next);
    store->recipeStore().flush();
    const std::optional<bridge::RecipeSidecar> saved = store->recipeStore().currentSidecar(shown.id);
    ASSERT_TRUE(saved) << c.name;
    const qsizetype steps = session.history().size();
    c.edit(session);
    // Commit and flush push a wrongly accepted edit all the way to the sidecar, so it cannot stay
    // hidden as an unfinished step or a queued save.
    session.commit();
    store->recipeStore().flush();
    EXPECT_EQ(store->recipeStore().currentSidecar(shown.id), saved) << c.name;
    EXPECT_EQ(session.doc(), edited) << c.name;
    // The document alone would not reveal a cleared history, so the number of steps is compared
    // too.
    EXPECT_EQ(session.history().size(), steps) << c.name;
    EXPECT_TRUE(session.versions().isEmpty()) << c.name;

    openCall(next.url.fileName()).answer(meta(next.id, true));
    ASSERT_TRUE(waitFor([&] { return session.photoPath() == next.id; })) << c.name;
    // The refused edit must not have been kept for later either: the new photo arrives unrotated,
    // at exposure 0 and with a single history step.
    EXPECT_EQ(session.doc().crop.rotateQuarters, 0) << c.name;
    EXPECT_EQ(session.doc().recipe.value(QStringLiteral("exposure")), 0) << c.name;
    EXPECT_EQ(session.history().size(), 1) << c.name;
  }
}

// A command that needs the photo's document waits for the photo the window
// names: while it opens, the command is refused with a word rather than
// given to the photo still installed; once it has opened, the command works.
TEST_F(LibraryStoreOpenTest, CommandsNeedingThePhotoSayWhyTheyWaitWhileItOpens) {
  struct Case {
    const char *name;
    std::function<void(LibraryStore &)> command;
    // Whether the command did its work.
    std::function<bool(LibraryStore &)> acted;
  };
  // Compares only the start of a toast's message, so the rest of its wording is free to vary.
  const auto toasted = [](LibraryStore &s, const QString &start) {
    const QList<kit::ToastItem> &items = s.toasts().items();
    return std::any_of(items.cbegin(), items.cend(),
                       [&](const kit::ToastItem &t) { return t.message.startsWith(start); });
  };
  // Each command is paired with a sign that it took effect. It must be false while the photo opens
  // and true once the same command is repeated on the opened photo.
  const Case cases[] = {
      {"copy", [](LibraryStore &s) { s.copySettings(); },
       [&](LibraryStore &s) { return toasted(s, QStringLiteral("Copied settings")); }},
      {"copy with a scope", [](LibraryStore &s) { s.presentCopySettingsScope(); },
       [](LibraryStore &s) { return s.syncScopeSheet().has_value(); }},
      {"paste", [](LibraryStore &s) { s.pasteSettings(); },
       [&](LibraryStore &s) { return toasted(s, QStringLiteral("Pasted settings")); }},
      {"paste from the previous photo", [](LibraryStore &s) { s.pasteFromPreviousPhoto(); },
       [&](LibraryStore &s) { return toasted(s, QStringLiteral("Pasted previous settings")); }},
      {"export", [](LibraryStore &s) { s.presentExport(); },
       [](LibraryStore &s) {
         return s.exportController().presentation().kind != exporting::ExportController::Presentation::Kind::None;
       }},
      {"edit", [](LibraryStore &s) { s.session().rotateQuarter(1); },
       [](LibraryStore &s) { return s.session().doc().crop.rotateQuarters != 0; }},
      {"save a version", [](LibraryStore &s) { s.session().saveVersion(QStringLiteral("Mine")); },
       [](LibraryStore &s) { return !s.session().versions().isEmpty(); }},
      {"save as a preset", [](LibraryStore &s) { s.promptSaveCurrentAsPreset(); },
       [&](LibraryStore &s) { return toasted(s, QStringLiteral("Saved preset")); }},
  };
  // Saving a preset asks for a name, and the scripted dialog answers with this one.
  dialogs->name = QStringLiteral("Mine");
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const LibraryPhoto shown = photo(QStringLiteral("shown%1.jpg").arg(n), 10);
    const LibraryPhoto next = photo(QStringLiteral("next%1.dng").arg(n), 9);
    ++n;
    store->open(shown);
    openCall(shown.url.fileName()).answer(meta(shown.id));
    ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == shown.id; }));
    // Something to paste.
    store->copySettings();
    // Drops the "Copied settings" toast of the preparing copy. Left in place, it would make the
    // copy case look as if the refused command had acted.
    store->toasts().setItems({});

    store->open(next);
    c.command(*store);
    EXPECT_FALSE(c.acted(*store));
    // The message names the photo being opened, not the one still installed.
    const QString word = next.filename + QStringLiteral(" is still opening — try again once it shows");
    EXPECT_EQ(store->statusMessage(), word);

    openCall(next.url.fileName()).answer(meta(next.id, true));
    ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == next.id; }));
    c.command(*store);
    EXPECT_TRUE(c.acted(*store));
    // Closes what the export and scope cases may have opened. A sheet left open would carry over
    // into the following cases.
    store->exportController().dismiss();
    store->cancelSyncScopeSheet();
  }
}

// An open that fails gives the photo still installed its edits back.
TEST_F(LibraryStoreOpenTest, AfterAFailedOpenThePhotoShownTakesEditsAgain) {
  const LibraryPhoto shown = photo("shown.jpg", 10);
  store->open(shown);
  openCall("shown.jpg").answer(meta("engine-shown"));
  ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == shown.id; }));
  store->open(photo("broken.dng", 9));
  // Refused, because broken.dng is still pending: the shown photo keeps zero quarter turns.
  store->session().rotateQuarter(1);
  EXPECT_EQ(store->session().doc().crop.rotateQuarters, 0);
  openCall("broken.dng").fail("decoder gave up");
  ASSERT_TRUE(waitFor([&] { return !store->session().pendingPhotoPath(); }));
  store->session().rotateQuarter(1);
  store->session().commit();
  store->recipeStore().flush();
  const std::optional<bridge::RecipeSidecar> saved = store->recipeStore().currentSidecar(shown.id);
  ASSERT_TRUE(saved);
  // One quarter turn and not two: the turn refused during the open was dropped, not queued until
  // the failure.
  EXPECT_EQ(saved->crop.rotateQuarters, 1);
}

TEST_F(LibraryStoreOpenTest, AdjacentOpensStayInsideTheList) {
  QList<LibraryPhoto> photos{photo("p0.jpg", 12), photo("p1.jpg", 11), photo("p2.jpg", 10)};
  listPhotos(photos);
  // Nothing open: the first photo, whatever the offset.
  store->openAdjacent(-1);
  ASSERT_EQ(engine->opens.size(), 1);
  EXPECT_EQ(engine->opens.last().request, photos[0].id);
  engine->opens.last().answer(meta("e0"));
  ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == photos[0].id; }));

  // Photo 0 is shown, so -1 points before the list and no open is asked. The next step, 0 + 2,
  // lands on the last photo and is accepted.
  store->openAdjacent(-1);
  EXPECT_EQ(engine->opens.size(), 1);
  store->openAdjacent(2);
  ASSERT_EQ(engine->opens.size(), 2);
  EXPECT_EQ(engine->opens.last().request, photos[2].id);
  engine->opens.last().answer(meta("e2"));
  ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == photos[2].id; }));
  // Going back to the grid first shows that a step past the end (2 + 1 in a list of three) also
  // leaves the module alone instead of switching to Develop.
  store->setModule(shell::WorkspaceModule::Library);
  store->openAdjacent(1);
  EXPECT_EQ(engine->opens.size(), 2);
  EXPECT_EQ(store->module(), shell::WorkspaceModule::Library);
}

// A damaged file in a folder is stepped past like any other photo: each step
// goes on from the photo asked for last, while Develop keeps showing the
// last one that opened and says what failed.
TEST_F(LibraryStoreOpenTest, AdjacentStepsGoOnPastAPhotoThatFailsToOpen) {
  const QList<LibraryPhoto> photos{photo("a.jpg", 13), photo("b.jpg", 12), photo("c.jpg", 11), photo("d.jpg", 10)};
  listPhotos(photos);
  // The message names the photo that failed, not the one still shown.
  const auto failure = [](const LibraryPhoto &failed) {
    return QStringLiteral("Open failed: ") + failed.filename + QStringLiteral(" — ") +
           bridge::EngineError::engine("no image").description();
  };
  // Makes one step and checks that it asks for exactly one open, of the expected photo. A failed
  // ASSERT leaves only this lambda, not the whole test.
  const auto stepAsks = [&](int offset, const LibraryPhoto &expected) {
    const qsizetype before = engine->opens.size();
    store->openAdjacent(offset);
    ASSERT_EQ(engine->opens.size(), before + 1) << expected.filename.toStdString();
    EXPECT_EQ(engine->opens.last().request, expected.id);
  };
  // Waits for the pending path to go, since until then the status still belongs to the running
  // open.
  const auto failLast = [&](const LibraryPhoto &failed) {
    engine->opens.last().fail("no image");
    ASSERT_TRUE(waitFor([&] { return !store->session().pendingPhotoPath(); }));
    EXPECT_EQ(store->statusMessage(), failure(failed));
  };

  // The very first photo fails with nothing open.
  stepAsks(+1, photos[0]);
  failLast(photos[0]);
  stepAsks(+1, photos[1]);
  engine->opens.last().answer(meta("engine-b"));
  ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == photos[1].id; }));

  // Photo b (index 1) is shown from here on. The step to c (2) fails, and the next one counts from
  // c and asks for d (3); counted from b it would ask for c again and never get past it.
  stepAsks(+1, photos[2]);
  failLast(photos[2]);
  EXPECT_EQ(store->session().photoPath(), photos[1].id);
  stepAsks(+1, photos[3]);
  failLast(photos[3]);
  EXPECT_EQ(store->session().photoPath(), photos[1].id);
  EXPECT_EQ(store->gridSelection(), photos[1].id);
  // The last photo asked for is the list's last: no wrap-around.
  store->openAdjacent(+1);
  // The four opens are a, b, c and d, so the step beyond d added none.
  EXPECT_EQ(engine->opens.size(), 4);

  // Once the photo asked for leaves the list, steps go from the one shown.
  stepAsks(-1, photos[2]);
  failLast(photos[2]);
  // Rejecting c and filtering for unflagged photos leaves a, b, d. The photo asked for last is
  // gone from the list, so the step counts from the shown b (now index 1) and reaches d (index 2).
  store->cullStore().set(PhotoCullState(0, CullFlag::reject), photos[2].id);
  store->setGridFilter(GridFilter::unflagged);
  ASSERT_EQ(store->navigationPhotos().size(), 3);
  stepAsks(+1, photos[3]);

  // A photo opened any other way is where the next step starts.
  store->open(photos[0]);
  openCall("a.jpg").fail("no image");
  ASSERT_TRUE(waitFor([&] { return !store->session().pendingPhotoPath(); }));
  stepAsks(+1, photos[1]);
}

TEST_F(LibraryStoreOpenTest, MissingFilesAndLostAccessAreReported) {
  store->openInDevelop(dir.filePath("library/IMG_1.jpg"));
  EXPECT_EQ(store->statusMessage(), "Couldn’t find IMG_1.jpg");
  // The missing file is noticed before anything changes: the module stays on Library and the
  // engine is not asked.
  EXPECT_EQ(store->module(), shell::WorkspaceModule::Library);
  EXPECT_TRUE(engine->opens.isEmpty());

  // This one has to exist on disk, since openInDevelop() turns down a path it cannot find.
  const LibraryPhoto there = photo("there.jpg", 10, true);
  store->openInDevelop(there.id);
  ASSERT_EQ(engine->opens.size(), 1);
  EXPECT_EQ(engine->opens.first().request, there.id);

  store.reset();
  // Set between the two stores, so the new one is built with access to recent items refused.
  refuseRecentAccess = true;
  makeStore();
  store->openRecent(QUrl::fromLocalFile(dir.filePath("library/x.jpg")));
  EXPECT_EQ(store->statusMessage(), "Vornel lost access to x.jpg — reselect it to restore access");
  EXPECT_EQ(store->toasts().items().size(), 1);
}

TEST_F(LibraryStoreOpenTest, TheOpenPanelAndRecentItemsOpenTheirFile) {
  const LibraryPhoto chosen = photo("chosen.jpg", 10, true);
  store->openPhoto();
  // With no choice set the panel acts as if cancelled, and nothing is opened.
  EXPECT_TRUE(engine->opens.isEmpty());
  openPanel->choice = chosen.url;
  store->openPhoto();
  ASSERT_EQ(engine->opens.size(), 1);
  EXPECT_EQ(store->recentItems().items().first(), chosen.url);
  store->openRecent(chosen.url);
  // Opening the same file again from the recent items is a real second open, not skipped because
  // the photo was asked for before.
  EXPECT_EQ(engine->opens.size(), 2);
}

TEST_F(LibraryStoreOpenTest, ARawOpenShowsItsPreviewUntilThePhotoLoads) {
  const LibraryPhoto raw = photo("a.dng", 10);
  store->open(raw);
  ASSERT_TRUE(waitFor([&] { return store->session().openingPreview().has_value(); }));
  EXPECT_EQ(recorder.requests(), QStringList{"a.dng@1600"});

  // A preview that arrives after the photo loaded is not shown.
  const LibraryPhoto late = photo("late.dng", 9);
  // Holds the preview back so that the photo is sure to load first, whatever the speed of the
  // worker threads.
  recorder.hold("late.dng");
  store->open(late);
  openCall("late.dng").answer(meta("engine-late", true));
  ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == late.id; }));
  recorder.release();
  // The preview must be finished and its result delivered before its absence means anything, hence
  // the wait for the workers and then the run of the event loop.
  provider->waitForDone();
  vornel::test::runEventLoopFor(20);
  EXPECT_FALSE(store->session().openingPreview());

  // A JPEG asks for no preview.
  const qsizetype asked = recorder.requests().size();
  store->open(photo("c.jpg", 8));
  vornel::test::runEventLoopFor(20);
  EXPECT_EQ(recorder.requests().size(), asked);
}

TEST_F(LibraryStoreOpenTest, ASuccessfulOpenPreheatsTheRawNeighbours) {
  // The opened photo is at index 3. n2.arw, n4.nef and n5.dng are close enough to be preheated;
  // n0.dng and n6.dng are three places away and left out, and n1.jpg is nearer but not a RAW file.
  const QList<LibraryPhoto> photos{photo("n0.dng", 20), photo("n1.jpg", 19), photo("n2.arw", 18), photo("open.jpg", 17),
                                   photo("n4.nef", 16), photo("n5.dng", 15), photo("n6.dng", 14)};
  listPhotos(photos);
  store->open(photos[3]);
  openCall("open.jpg").answer(meta("engine-open"));
  ASSERT_TRUE(waitFor([&] { return recorder.requests().size() == 3; }));
  // Three requests are expected, but a fourth might still be on its way, so the work is allowed to
  // settle before the list is compared.
  provider->waitForDone();
  vornel::test::runEventLoopFor(20);
  EXPECT_EQ(recorder.requests(), (QStringList{"n2.arw@1600", "n4.nef@1600", "n5.dng@1600"}));

  // The neighbour's preview comes from the cache, at once.
  store->open(photos[4]);
  EXPECT_TRUE(waitFor([&] { return store->session().openingPreview().has_value(); }));
  EXPECT_EQ(recorder.requests().size(), 3);
}

TEST_F(LibraryStoreOpenTest, PreheatAtTheListsStartLooksOnlyAfter) {
  const QList<LibraryPhoto> photos{photo("first.dng", 20), photo("r1.dng", 19), photo("r2.dng", 18),
                                   photo("r3.dng", 17)};
  listPhotos(photos);
  store->open(photos[0]);
  openCall("first.dng").answer(meta("engine-first", true));
  ASSERT_TRUE(waitFor([&] { return recorder.requests().size() == 3; }));
  provider->waitForDone();
  vornel::test::runEventLoopFor(20);
  // The first request is the opened photo's own preview, as it is a RAW file itself. Then come the
  // two photos after it; r3.dng, three places on, is out of reach, and the missing neighbours
  // before index 0 are not made up for by looking further ahead.
  EXPECT_EQ(recorder.requests(), (QStringList{"first.dng@1600", "r1.dng@1600", "r2.dng@1600"}));
}

}  // namespace
}  // namespace vornel::library::test
