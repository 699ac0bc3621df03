/*
 * Covers a photo's versions: how they are named, limited in number, saved, given thumbnails,
 * compared and restored. Edits change the session's document, from which named and automatic
 * versions are taken; the library's store writes them to a sidecar, which the tests read back
 * after a flush. Thumbnails come from engine renders that a test answers by hand, so an answer can
 * arrive late or in the middle of a comparison.
 */
#include "session_fixture.h"

#include "session/version_name.h"

namespace vornel::session::test {
namespace {

using namespace bridge;
using vornel::test::runEventLoopFor;
using vornel::test::runEventLoopUntil;

class EditSessionVersionsTest : public SessionFixture {
 protected:
  void SetUp() override { install(photo(QStringLiteral("ffi-1"))); }

  QStringList names() const {
    QStringList out;
    for (const PhotoVersion &version : session.versions()) out.append(version.name);
    return out;
  }
  // Returns the first match in list order, since names may repeat; a missing name throws, so the
  // test stops at the lookup.
  const PhotoVersion &named(const QString &name) const {
    for (const PhotoVersion &version : session.versions())
      if (version.name == name) return version;
    throw std::runtime_error("no such version");
  }
  std::optional<RecipeSidecar> savedSidecar() {
    // Flushed first so that a save still pending is included in what is loaded.
    library.store->flush();
    return library.store->load(*session.photoPath());
  }
  double savedExposure() { return savedSidecar()->recipe.value(QStringLiteral("exposure")); }
  // Leaves the photo and opens it again, as the library does.
  void leaveAndReturn() {
    // The order matters: finalizing may add a version and save it, and the flush gets it into the
    // store before the photo is opened again.
    session.finalizeEditingSession();
    library.store->flush();
    install(photo(QStringLiteral("ffi-1")));
  }
};

TEST(VersionName, TrimsAndKeepsFortyUserPerceivedCharacters) {
  const QString flag = QStringLiteral("\U0001F1EF\U0001F1F5");  // two code points, one character
  // 39 letters, the flag and 5 more letters make 45 characters. The cut after 40 keeps the flag
  // whole, although it takes four UTF-16 units; a cut at 40 units would split it.
  const QString long45 = QString(39, QLatin1Char('a')) + flag + QStringLiteral("bcdef");
  EXPECT_EQ(versionName(long45), QString(39, QLatin1Char('a')) + flag);
  EXPECT_EQ(versionName(QStringLiteral("  Warm\n")), QStringLiteral("Warm"));
  EXPECT_EQ(versionName(QString(40, QLatin1Char('x'))), QString(40, QLatin1Char('x')));
  // Nothing is left after trimming, which is reported as no name rather than as an empty one.
  EXPECT_EQ(versionName(QStringLiteral(" \t\n ")), std::nullopt);
}

TEST_F(EditSessionVersionsTest, BlankNamesCountTheNamedVersions) {
  session.saveVersion(QStringLiteral("A"));
  session.finalizeEditingSession();  // nothing changed: no automatic version
  setExposure(1);
  session.saveVersion(QStringLiteral("B"));
  // A and B are the named versions so far, so the blank name becomes 2 + 1 = 3.
  session.saveVersion(QStringLiteral("   "));
  EXPECT_EQ(names(), (QStringList{"A", "B", "Version 3"}));
  session.deleteVersion(named(QStringLiteral("A")).id());
  // With A gone, B and the first "Version 3" remain, so the count gives 3 again. The number is not
  // made unique, and two versions now share the name.
  session.saveVersion(QString());
  EXPECT_EQ(names().last(), QStringLiteral("Version 3"));
  EXPECT_EQ(savedSidecar()->versions->size(), 3);
}

TEST_F(EditSessionVersionsTest, OnlyFiftyAutomaticVersionsAreKeptAndEqualDatesKeepTheEarlier) {
  const QDateTime base = QDateTime::currentDateTimeUtc();
  // Five years older than the rest, so it would be the first to go if named versions counted
  // towards the limit.
  QList<PhotoVersion> versions{PhotoVersion(QStringLiteral("n"), QStringLiteral("Named"), session.doc(), std::nullopt,
                                            PhotoVersionKind::Named, std::nullopt, base.addYears(-5))};
  for (int i = 0; i < 50; ++i) {
    EditDoc doc = session.doc();
    // Exposures run from 0 to 49, so no two of the automatic versions hold the same document.
    doc.recipe[QStringLiteral("exposure")] = i;
    // The two oldest share a date; the earlier of them in the list stays.
    const QDateTime at = base.addSecs(i < 2 ? 0 : i);
    versions.append(PhotoVersion(QStringLiteral("a%1").arg(i), QStringLiteral("Auto"), doc, std::nullopt,
                                 PhotoVersionKind::AutoSession, std::nullopt, at));
  }
  // Stored as the photo's sidecar brings them.
  QList<PhotoVersionSidecar> sidecars;
  for (const PhotoVersion &version : versions)
    sidecars.append(PhotoVersionSidecar::fromVersion(version, *session.photoPath()));
  library.store->save(session.doc(), sidecars, std::nullopt, std::nullopt, *session.photoPath());
  library.store->flush();
  // Opening the photo again loads the stored list: 1 named and 50 automatic versions.
  install(photo(QStringLiteral("ffi-1")));
  ASSERT_EQ(session.versions().size(), 51);

  // Differs from each stored exposure, so the snapshot is not skipped as a repeat of the newest
  // version.
  setExposure(99);
  session.snapshotBeforeVersion(session.doc(), QStringLiteral("Before AI"));
  // The snapshot is the 51st automatic version, so one is dropped and the total stays at 1 + 50.
  // a0 and a1 share the oldest date, and a1, later in the list, is the one to go.
  ASSERT_EQ(session.versions().size(), 51);
  QStringList ids;
  for (const PhotoVersion &version : session.versions()) ids.append(version.id());
  EXPECT_TRUE(ids.contains("n"));
  EXPECT_TRUE(ids.contains("a0"));
  EXPECT_FALSE(ids.contains("a1"));
}

TEST_F(EditSessionVersionsTest, RenamingKeepsAutomaticNamesAndSavesOnlyNamedOnes) {
  setExposure(1);
  session.commit(QStringLiteral("Exposure"));
  session.finalizeEditingSession();
  ASSERT_EQ(names(), QStringList{"Previous Session"});
  const QString automatic = session.versions()[0].id();
  const qsizetype saves = library.edited.size();
  // An automatic version refuses the new name, and the refusal must not cause a save either.
  session.renameVersion(automatic, QStringLiteral("Mine"));
  EXPECT_EQ(names(), QStringList{"Previous Session"});
  EXPECT_EQ(library.edited.size(), saves);
  // Adds a named copy and leaves the automatic version in place. No named version exists yet, so
  // the empty name becomes "Version 1".
  session.saveAutoAsNamed(automatic, QString());
  EXPECT_EQ(names(), (QStringList{"Previous Session", "Version 1"}));
  // A blank new name leaves the old one; unlike saving, renaming makes up no default.
  session.renameVersion(session.versions()[1].id(), QStringLiteral("   "));
  EXPECT_EQ(names().last(), QStringLiteral("Version 1"));
  session.renameVersion(session.versions()[1].id(), QStringLiteral("  Warm  "));
  EXPECT_EQ(savedSidecar()->versions->last().name, QStringLiteral("Warm"));
}

TEST_F(EditSessionVersionsTest, LeavingTwiceWithoutEditsKeepsOnePreviousSessionWithoutThumbnail) {
  setExposure(1);
  session.commit(QStringLiteral("Exposure"));
  leaveAndReturn();
  // The document still equals the one in "Previous Session", so the second departure adds nothing.
  leaveAndReturn();
  EXPECT_EQ(names(), QStringList{"Previous Session"});
  EXPECT_FALSE(session.versions()[0].thumbnail);
  EXPECT_TRUE(engine->renders.isEmpty());
}

TEST_F(EditSessionVersionsTest, ThumbnailsAreSmallAndCarryOnlyWhatChangesThePicture) {
  setExposure(1);
  session.saveVersion(QStringLiteral("A"));
  ASSERT_EQ(engine->renders.size(), 1);
  // Refers into the engine's list, so it is read before another render is requested.
  const RenderReq &request = engine->renders[0].request;
  EXPECT_EQ(request.maxEdge, 120);
  EXPECT_FALSE(request.crop);   // the identity
  EXPECT_FALSE(request.stamp);  // off
  EXPECT_FALSE(request.rawWb);  // not RAW
  EXPECT_EQ(request.recipe.value(QStringLiteral("exposure")), 1);

  engine->renders[0].answer(RenderResult{.width = 3, .height = 2, .pngData = QByteArray("png")});
  // The thumbnail is not set by the time the answer returns, so the event loop has to run until it
  // appears.
  ASSERT_TRUE(runEventLoopUntil([&] { return session.versions()[0].thumbnail.has_value(); }, 30000));
  EXPECT_EQ(savedSidecar()->versions->first().thumbnail, QByteArray("png"));

  // A version deleted before its thumbnail arrives stays deleted.
  session.snapshotBeforeVersion(session.doc(), QStringLiteral("Before AI"));  // same doc as the newest
  EXPECT_EQ(session.versions().size(), 1);
  setExposure(2);
  session.snapshotBeforeVersion(session.doc(), QStringLiteral("Before AI"));
  ASSERT_EQ(engine->renders.size(), 2);
  // Index 1 is the new snapshot, whose render is still unanswered; A stays at index 0.
  session.deleteVersion(session.versions()[1].id());
  engine->renders[1].answer(RenderResult{.pngData = QByteArray("late")});
  // No change is expected, so there is no condition to wait for; the loop just runs long enough
  // for a late thumbnail to do harm.
  runEventLoopFor(30);
  EXPECT_EQ(names(), QStringList{"A"});
}

TEST_F(EditSessionVersionsTest, RestoreEndsAHoldAndRecordsOneStep) {
  EditDoc masked = session.doc();
  masked.recipe[QStringLiteral("exposure")] = 2;
  // Saved with the version so that the restore can be seen to clear the mask selection.
  masked.selectedMaskIndex = 0;
  session.setDoc(masked);
  session.saveVersion(QStringLiteral("Bright"));
  setExposure(-1);
  session.saveVersion(QStringLiteral("Dark"));
  session.commit(QStringLiteral("Exposure"));

  session.beginCompareVersion(named(QStringLiteral("Dark")).id());
  session.beginCompareVersion(named(QStringLiteral("Bright")).id());  // one hold at a time
  // Dark is still shown at -1; had the second hold taken over, this would be Bright's 2.
  EXPECT_EQ(session.doc().recipe.value(QStringLiteral("exposure")), -1);

  session.restoreVersion(named(QStringLiteral("Bright")).id());
  EXPECT_FALSE(session.isComparingVersion());
  EXPECT_EQ(session.history().last().label(), QStringLiteral("Restore: Bright"));
  EXPECT_EQ(session.doc().recipe.value(QStringLiteral("exposure")), 2);
  EXPECT_FALSE(session.doc().selectedMaskIndex);
  EXPECT_EQ(library.statusMessages.last(), QStringLiteral("Restored version “Bright”"));
  // Had the restore left the hold open, this would bring back the -1 from before it.
  session.endCompareVersion();  // no hold: nothing
  EXPECT_EQ(session.doc().recipe.value(QStringLiteral("exposure")), 2);
}

// A held version is on show only: whatever records or saves the photo's
// edit during the hold records and saves the real document.
TEST_F(EditSessionVersionsTest, AHeldVersionIsNeverSavedAsThePhotosEdit) {
  setExposure(3);
  session.saveVersion(QStringLiteral("Three"));
  setExposure(1);
  session.commit(QStringLiteral("Exposure"));
  const QString three = named(QStringLiteral("Three")).id();

  // A coalesced change pending as the hold starts is the real document's.
  setExposure(1.5);
  session.commitSoon(QStringLiteral("Exposure"), std::nullopt);
  // Starting the hold records the pending 1.5 first; otherwise the delayed commit could run while
  // the document shows the held 3.
  session.beginCompareVersion(three);
  EXPECT_EQ(session.history().last().doc.recipe.value(QStringLiteral("exposure")), 1.5);
  EXPECT_EQ(session.doc().recipe.value(QStringLiteral("exposure")), 3);

  // A thumbnail arriving during the hold saves the real document.
  engine->renders[0].answer(RenderResult{.pngData = QByteArray("png")});
  // Storing the thumbnail saves the photo while 3 is on show, so the saved exposure must come from
  // the real document, 1.5.
  ASSERT_TRUE(runEventLoopUntil([&] { return session.versions()[0].thumbnail.has_value(); }, 30000));
  EXPECT_EQ(savedExposure(), 1.5);

  // Leaving the photo during the hold records the real document.
  session.commit(QStringLiteral("Edit"));
  // The held version was not edited, so the commit ends the hold and puts the real document back
  // instead of recording 3.
  EXPECT_FALSE(session.isComparingVersion());
  EXPECT_EQ(session.doc().recipe.value(QStringLiteral("exposure")), 1.5);
  EXPECT_EQ(session.history().last().doc.recipe.value(QStringLiteral("exposure")), 1.5);

  session.beginCompareVersion(three);
  session.finalizeEditingSession();
  EXPECT_EQ(savedExposure(), 1.5);
  EXPECT_EQ(session.versions().last().name, QStringLiteral("Previous Session"));
  EXPECT_EQ(session.versions().last().doc.recipe.value(QStringLiteral("exposure")), 1.5);

  // An edit made to the held version is a real change and is recorded.
  session.beginCompareVersion(three);
  // Changes the document on show from 3 to 4, which sets this commit apart from the one above on
  // an untouched hold.
  setExposure(4);
  session.commit(QStringLiteral("Exposure"));
  EXPECT_EQ(session.history().last().doc.recipe.value(QStringLiteral("exposure")), 4);
  // Ending the hold returns to the document from before it, 1.5, even though the step just
  // recorded holds 4.
  session.endCompareVersion();
  EXPECT_EQ(session.doc().recipe.value(QStringLiteral("exposure")), 1.5);
}

}  // namespace
}  // namespace vornel::session::test
