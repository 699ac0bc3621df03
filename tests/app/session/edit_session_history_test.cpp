/*
 * Pins down how edits become history steps and what of them is saved. A direct commit records a
 * step at once, while a delayed one waits for a pause in the changes and can be held back by a
 * gesture. Undo, redo, jumps and discards then move through or cut the recorded steps. Saved state
 * is read back through the library's store, and several tests compare it with the session's own
 * history, which may lag behind it during a burst. Tests depend on whether the event loop runs,
 * since delayed steps are recorded from there unless something forces them earlier.
 */
#include "session_fixture.h"

namespace vornel::session::test {
namespace {

using namespace bridge;

class EditSessionHistoryTest : public SessionFixture {
 protected:
  // Each test starts with the single step "Open" and an exposure of 0.
  void SetUp() override { install(photo(QStringLiteral("ffi-1"))); }

  double exposure() const { return session.doc().recipe.value(QStringLiteral("exposure")); }
  QStringList labels() const {
    QStringList out;
    for (const HistoryStep &step : session.history()) out.append(step.label());
    return out;
  }
  std::optional<RecipeSidecar> savedSidecar() {
    // Without the flush, the load could miss a save that is still queued.
    library.store->flush();
    return library.store->load(*session.photoPath());
  }
};

TEST_F(EditSessionHistoryTest, ABurstOfChangesBecomesOneStepLabelledAsTheLast) {
  for (int i = 1; i <= 3; ++i) {
    setExposure(i);
    session.commitSoon(QStringLiteral("Exposure %1").arg(i), std::nullopt);
  }
  // No event loop has run yet, so the three changes are still waiting.
  EXPECT_EQ(session.history().size(), 1);
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return session.history().size() == 2; }, 30000));
  EXPECT_EQ(labels().last(), QStringLiteral("Exposure 3"));
  EXPECT_EQ(session.history().last().doc.recipe.value(QStringLiteral("exposure")), 3);
}

// A gesture holds the coalesced step back however long it pauses; letting
// go records it at once when its delay has run out, or when the delay does.
TEST_F(EditSessionHistoryTest, AHeldGestureIsOneStepWhateverItsPauses) {
  // Taken from the interval in force, so the pause outlasts the delay twenty times under whichever
  // timing source is installed. At the full 450 ms it would be 9 seconds.
  const int longPauseMs = 20 * kit::timerIntervalMs(EditSession::coalescedCommitDelay);
  EditSession::CommitHold hold = session.holdCommits();
  // Copies share one hold, and commits stay held until the last copy is released.
  EditSession::CommitHold copy = hold;
  for (int i = 1; i <= 2; ++i) {
    setExposure(i);
    session.commitSoon(QStringLiteral("Exposure %1").arg(i), std::nullopt);
    vornel::test::runEventLoopFor(longPauseMs);
    EXPECT_EQ(session.history().size(), 1) << i;
    EXPECT_TRUE(session.hasPendingCommit()) << i;
  }
  hold.reset();
  EXPECT_EQ(session.history().size(), 1);  // a copy still holds
  copy.reset();
  // The delay ran out long ago, so releasing records the step right here, without the event loop.
  // "Exposure 1" was replaced by the later change and never becomes a step.
  EXPECT_EQ(labels(), (QStringList{"Open", "Exposure 2"}));
  EXPECT_FALSE(session.hasPendingCommit());

  // Let go before the delay ran out: the step comes when it does.
  hold = session.holdCommits();
  setExposure(3);
  session.commitSoon(QStringLiteral("Exposure 3"), std::nullopt);
  hold.reset();
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return session.history().size() == 3; }, 30000));

  // Undo in mid-gesture first records what the gesture did so far.
  hold = session.holdCommits();
  setExposure(4);
  session.commitSoon(QStringLiteral("Exposure 4"), std::nullopt);
  vornel::test::runEventLoopFor(longPauseMs);
  // The pending change becomes the fourth step, then undo goes back to the third, so exposure ends
  // at 3. The later release finds nothing left to record.
  session.undo();
  EXPECT_EQ(labels().last(), QStringLiteral("Exposure 4"));
  EXPECT_EQ(exposure(), 3);
  hold.reset();
  EXPECT_EQ(session.history().size(), 4);
}

// A clock the test moves by hand. Timers keep their real lengths and no
// event loop runs while it moves, so none of them fires.
class HandClock final : public kit::TimingSource {
 public:
  // Just the clock is overridden; interval lengths still come from the base class.
  std::chrono::steady_clock::time_point now() const override { return time; }
  std::chrono::steady_clock::time_point time{};
};

// Changes 250 ms apart never let the burst rest into a step, yet each one
// reaches the sidecar within the burst save delay of being made, saved with
// the step it is about to become.
TEST_F(EditSessionHistoryTest, ABurstThatNeverRestsIsSavedAsItGoes) {
  HandClock clock;
  // Puts the hand clock in force until the end of the scope. The clock is declared first so that
  // it outlives this guard.
  const kit::ScopedTimingSource byHand(clock);
  const auto step = std::chrono::milliseconds(250);
  // How many changes the sidecar may be behind. If the save delay were one second this would be 4,
  // and at change 10 the saved exposure would have to be at least 6.
  const int changesPerDelay = int(EditSession::burstSaveDelay / step);
  for (int i = 1; i <= 12; ++i, clock.time += step) {
    setExposure(i);
    session.commitSoon(QStringLiteral("Exposure"), QString::number(i));
    // Flushing the store writes what the session has already handed over; it doesn't commit the
    // burst, so the save itself must have come from the change just made or an earlier one.
    const auto saved = savedSidecar();
    ASSERT_TRUE(saved && saved->history) << i;
    EXPECT_GE(saved->recipe.value(QStringLiteral("exposure")), i - changesPerDelay) << i;
    const HistoryStepSidecar &last = saved->history->last();
    EXPECT_EQ(last.doc.recipe, saved->recipe) << "the saved document is its history's last step, " << i;
  }
  EXPECT_EQ(session.history().size(), 1) << "the burst is still one step to come";
  EXPECT_EQ(savedSidecar()->history->last().label, QStringLiteral("Exposure"));
}

// A drag resting with the pointer down holds its step back, not its edit.
TEST_F(EditSessionHistoryTest, AGestureRestingInMidDragIsSavedThoughItsStepWaits) {
  EditSession::CommitHold hold = session.holdCommits();
  setExposure(2);
  session.commitSoon(QStringLiteral("Exposure"), std::nullopt);
  ASSERT_TRUE(vornel::test::runEventLoopUntil(
      [&] { return savedSidecar()->recipe.value(QStringLiteral("exposure")) == 2; }, 10000));
  EXPECT_EQ(session.history().size(), 1);
  EXPECT_EQ(savedSidecar()->history->last().label, QStringLiteral("Exposure"));
  hold.reset();
  EXPECT_EQ(labels(), (QStringList{"Open", "Exposure"}));
  // Two steps and not three: the step saved ahead of time is replaced by the recorded one, not
  // added to it.
  EXPECT_EQ(savedSidecar()->history->size(), 2);
}

TEST_F(EditSessionHistoryTest, TimersKeepTheirRealDurations) {
  // A plain source takes the place of whatever is in force, so the real lengths are measured even
  // when other tests run with different ones.
  const kit::TimingSource real;
  const kit::ScopedTimingSource restore(real);
  EXPECT_EQ(kit::timerIntervalMs(EditSession::coalescedCommitDelay), 450);
  EXPECT_EQ(kit::timerIntervalMs(EditSession::viewportRefineDelay), 140);
}

TEST_F(EditSessionHistoryTest, UndoRedoAndNewCommitsCutTheRedoTail) {
  for (int i = 1; i <= 3; ++i) {
    setExposure(i);
    session.commit(QStringLiteral("Exposure"), QStringLiteral("+%1").arg(i));
  }
  session.undo();
  session.undo();
  EXPECT_EQ(exposure(), 1);
  EXPECT_TRUE(session.canRedo());
  // The first undo took back +3 and the second +2. The text names the step being undone, not the
  // one now current, so the redo that follows names +2 as well.
  EXPECT_EQ(library.hudTexts.last(), QStringLiteral("Undid · Exposure +2"));
  session.redo();
  EXPECT_EQ(library.hudTexts.last(), QStringLiteral("Redid · Exposure +2"));
  EXPECT_EQ(exposure(), 2);

  setExposure(7);
  session.commit(QStringLiteral("Seven"));
  // Redo had reached the second exposure step, so the new commit replaces the third one.
  EXPECT_EQ(labels(), (QStringList{"Open", "Exposure", "Exposure", "Seven"}));
  EXPECT_FALSE(session.canRedo());

  // Counted before the jump, so the final comparison shows that neither the jump nor the undo at
  // the first step puts up a text.
  const int hud = int(library.hudTexts.size());
  session.jumpToHistory(session.history()[0].id());
  EXPECT_EQ(exposure(), 0);
  session.undo();  // nothing before the first step
  EXPECT_EQ(library.hudTexts.size(), hud);
}

TEST_F(EditSessionHistoryTest, AnEqualDocumentRecordsNothingAndDropsItsSyncKeys) {
  library.autoSync = true;
  // Marks a key without changing its value. The commit finds an equal document and must clear the
  // mark, or the next real commit would broadcast a key that never changed.
  session.markDirty(QStringLiteral("exposure"));
  session.commit(QStringLiteral("Nothing"));
  EXPECT_EQ(session.history().size(), 1);
  setExposure(1);
  session.commit(QStringLiteral("Exposure"));
  ASSERT_EQ(library.broadcasts.size(), 1);
  EXPECT_TRUE(library.broadcasts[0].first.isEmpty());
}

// A change still waiting to be coalesced is recorded before the history
// moves, so none of it is lost and undo reverts exactly that change.
TEST_F(EditSessionHistoryTest, HistoryMovesRecordAPendingChangeFirst) {
  struct Case {
    const char *name;
    std::function<void(EditSession &)> move;
    double exposureAfter;
    int steps;
  };
  // The pending "Two" is recorded first, giving three steps. Undo then returns to 1; redo has
  // nothing ahead and stays at 2; the jump goes to the first step and keeps all three; discarding
  // after the first step leaves one.
  const Case cases[] = {
      {"undo", [](EditSession &s) { s.undo(); }, 1, 3},
      {"redo", [](EditSession &s) { s.redo(); }, 2, 3},
      {"jump", [](EditSession &s) { s.jumpToHistory(s.history()[0].id()); }, 0, 3},
      {"discard", [](EditSession &s) { s.discardHistory(s.history()[0].id()); }, 0, 1},
  };
  for (const Case &c : cases) {
    // Each case gets its own id and path, so no history or sidecar carries over from the case
    // before.
    install(photo(QStringLiteral("ffi-%1").arg(c.name)), library.folder.filePath(c.name));
    setExposure(1);
    session.commit(QStringLiteral("One"));
    setExposure(2);
    session.commitSoon(QStringLiteral("Two"), std::nullopt);
    c.move(session);
    EXPECT_FALSE(session.hasPendingCommit()) << c.name;
    EXPECT_EQ(session.history().size(), c.steps) << c.name;
    EXPECT_EQ(exposure(), c.exposureAfter) << c.name;
  }
}

TEST_F(EditSessionHistoryTest, DiscardOnlyCutsStepsAfterAnEarlierOne) {
  for (int i = 1; i <= 2; ++i) {
    setExposure(i);
    session.commit(QStringLiteral("Step %1").arg(i));
  }
  // The last step has nothing after it and the second id matches no step, so both calls leave the
  // history alone.
  session.discardHistory(session.history().last().id());
  session.discardHistory(QStringLiteral("unknown"));
  EXPECT_EQ(session.history().size(), 3);
  session.discardHistory(session.history()[1].id());
  EXPECT_EQ(labels(), (QStringList{"Open", "Step 1"}));
  EXPECT_EQ(library.hudTexts.last(), QStringLiteral("Discarded later history · Step 1"));
  EXPECT_EQ(exposure(), 1);
}

TEST_F(EditSessionHistoryTest, ClearHistoryLeavesOneSavedBaseline) {
  setExposure(1);
  session.commit(QStringLiteral("One"));
  session.clearHistory();
  EXPECT_EQ(labels(), QStringList{QStringLiteral("Baseline")});
  EXPECT_EQ(session.historyIndex(), 0);
  EXPECT_FALSE(session.canUndo());
  EXPECT_FALSE(session.canRedo());
  EXPECT_EQ(library.hudTexts.last(), QStringLiteral("Cleared history"));
  // The sidecar must be cut down too, or opening the photo again could bring the cleared steps
  // back.
  const auto saved = savedSidecar();
  ASSERT_TRUE(saved && saved->history);
  ASSERT_EQ(saved->history->size(), 1);
  EXPECT_EQ(saved->history->at(0).label, QStringLiteral("Baseline"));
}

TEST_F(EditSessionHistoryTest, UndoneStateIsWhatTheSidecarKeeps) {
  setExposure(1);
  session.commit(QStringLiteral("One"));
  session.undo();
  const auto saved = savedSidecar();
  ASSERT_TRUE(saved);
  // The saved recipe follows the current position, while the undone step stays in the saved
  // history for a later redo.
  EXPECT_EQ(saved->recipe.value(QStringLiteral("exposure")), 0);
  EXPECT_EQ(saved->history->size(), 2);
  ASSERT_FALSE(library.edited.isEmpty());
  // Back at the opening state, the photo is reported to the library as not edited.
  EXPECT_EQ(library.edited.last(), qMakePair(*session.photoPath(), false));
}

TEST_F(EditSessionHistoryTest, DocumentsAlwaysHoldFiniteNumbers) {
  setExposure(qQNaN());
  // NaN never equals itself, so if kept it would make each comparison of documents fail. It
  // becomes 0, which equals the opening value, and the commit records nothing.
  EXPECT_EQ(exposure(), 0);
  session.commit(QStringLiteral("Nothing to record"));
  EXPECT_EQ(session.history().size(), 1);
}

TEST_F(EditSessionHistoryTest, WithoutALibraryStepsStayInMemory) {
  // Built without a library, so commit and undo have no store, HUD or edited mark to turn to and
  // must work on the history in memory alone.
  EditSession alone(engine, defaults());
  alone.beginOpen(QStringLiteral("/photos/a.jpg"));
  alone.loadPhoto(photo(QStringLiteral("ffi-9")), QStringLiteral("/photos/a.jpg"), {});
  bridge::EditDoc doc = alone.doc();
  doc.recipe[QStringLiteral("exposure")] = 1;
  alone.setDoc(doc);
  alone.commit(QStringLiteral("One"));
  alone.undo();
  EXPECT_EQ(alone.history().size(), 2);
}

}  // namespace
}  // namespace vornel::session::test
