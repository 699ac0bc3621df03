/*
 * Manages the stored versions of the photo, both those the user names and those taken
 * automatically. New ones go through appendVersion, which skips a repeated automatic version,
 * prunes, saves and may ask the engine for a thumbnail; the image arrives later and is saved then.
 * Comparing sets the photo's edit aside in compareStash_ and puts the version's document in the
 * session until releaseHeldVersion swaps it back. Restoring goes through commit, so it becomes a
 * step that can be undone.
 */
#include "session/version_history.h"

#include "bridge/engine_replies.h"
#include "bridge/engine_requests.h"
#include "bridge/grading_engine.h"
#include "kit/future_result.h"
#include "session/edit_session.h"
#include "session/record_id.h"
#include "session/session_library.h"
#include "session/version_name.h"

#include <algorithm>

namespace vornel::session {

using bridge::PhotoVersion;
using bridge::PhotoVersionKind;

namespace {

// The name typed, or "Version N" after the named versions there are.
QString nameOrNext(const QString &typed, const QList<PhotoVersion> &versions) {
  if (const std::optional<QString> name = versionName(typed)) return *name;
  // Automatic versions do not count: three named and two automatic ones give "Version 4".
  const auto named =
      std::count_if(versions.cbegin(), versions.cend(), [](const PhotoVersion &version) { return !version.isAuto(); });
  return QStringLiteral("Version ") + QString::number(named + 1);
}

}  // namespace

std::optional<QString> VersionHistory::appendVersion(const QString &name, const bridge::EditDoc &doc,
                                                     PhotoVersionKind kind, bool renderThumbnail) {
  // An automatic version is skipped when the newest version, of whatever kind, already holds the
  // same document. Only the newest is compared, so going from A to B and back to A stores A again.
  // A named version is added even if it repeats one.
  if (kind != PhotoVersionKind::Named && !versions_.isEmpty()) {
    // max_element keeps the earliest of equal dates.
    const auto newest =
        std::max_element(versions_.cbegin(), versions_.cend(),
                         [](const PhotoVersion &a, const PhotoVersion &b) { return a.createdAt < b.createdAt; });
    if (newest->doc == doc) return std::nullopt;
  }
  const QString id = newRecordId();
  versions_.append(PhotoVersion(id, name, doc, std::nullopt, kind));
  emit session_.versionsChanged();
  // Pruned before the save, so the sidecar gets the shortened list.
  pruneAutomaticVersions();
  persist();
  if (renderThumbnail) renderVersionThumbnail(id, doc);
  return id;
}

// Drops the oldest automatic versions above the limit and leaves named ones alone. It signals the
// change but does not save.
void VersionHistory::pruneAutomaticVersions() {
  QList<const PhotoVersion *> automatic;
  for (const PhotoVersion &version : versions_)
    if (version.isAuto()) automatic.append(&version);
  if (automatic.size() <= EditSession::maxAutomaticVersions) return;
  // Newest first; versions with equal dates keep their list order, so the one listed earlier is
  // kept first.
  std::stable_sort(automatic.begin(), automatic.end(),
                   [](const PhotoVersion *a, const PhotoVersion *b) { return a->createdAt > b->createdAt; });
  // Ids decide what stays, because removeIf moves elements and the pointers gathered above would
  // no longer match them.
  QSet<QString> kept;
  for (qsizetype i = 0; i < EditSession::maxAutomaticVersions; ++i) kept.insert(automatic[i]->id());
  versions_.removeIf([&](const PhotoVersion &version) { return version.isAuto() && !kept.contains(version.id()); });
  emit session_.versionsChanged();
}

bridge::RenderReq VersionHistory::makeVersionThumbnailReq(const bridge::EditDoc &doc) const {
  bridge::RenderReq request{.photoId = session_.photoId().value_or(QString()),
                            .recipe = doc.recipe,
                            .maxEdge = EditSession::versionThumbnailEdge};
  if (session_.isRaw()) {
    const std::optional<bridge::RawWhiteBalanceMetaM> &meta = session_.rawWhiteBalanceMeta();
    // The document's own white balance comes first, then the camera's as-shot values; with
    // neither, rawWb stays unset.
    if (doc.rawWhiteBalance) {
      request.rawWb = doc.rawWhiteBalance->resolved(meta);
    } else if (meta) {
      request.rawWb =
          bridge::RawWhiteBalanceM{bridge::RawWhiteBalanceMode::AsShot, meta->asShot.kelvin, meta->asShot.tint}
              .resolved(meta);
    }
    const std::optional<bridge::LensCorrectionMetaM> &lens = session_.lensCorrectionMeta();
    // Asked for only when the document wants it and the lens was matched.
    request.lensCorrection = doc.lensCorrection && lens && lens->isMatched();
    request.manualDistortion = doc.manualDistortion;
  }
  if (doc.hasEditState()) request.editState = doc.editState();
  if (!doc.crop.isIdentity()) request.crop = doc.crop;
  if (doc.stamp.on) request.stamp = doc.stamp;
  return request;
}

void VersionHistory::renderVersionThumbnail(const QString &id, const bridge::EditDoc &doc) {
  if (!session_.photoId()) return;
  // The answer comes later, so the lambda keeps the id and not a position in the list. If another
  // photo has been opened by then, the id is not found and the image is dropped.
  kit::onAnswer(&session_, session_.engine().render(makeVersionThumbnailReq(doc)),
                [this, id](bridge::EngineResult<bridge::RenderResult> reply) {
                  if (!reply || !reply->pngData) return;
                  // Looked up again: the version may have been deleted or pruned meanwhile.
                  const auto found = std::find_if(versions_.begin(), versions_.end(),
                                                  [&](const PhotoVersion &version) { return version.id() == id; });
                  if (found == versions_.end()) return;
                  found->thumbnail = *reply->pngData;
                  emit session_.versionsChanged();
                  persist();
                });
}

void VersionHistory::snapshotBeforeVersion(const bridge::EditDoc &doc, const QString &name) {
  // A document without edits against the default recipe is not worth a safety copy.
  if (!session_.photoId() || !doc.hasEdits(session_.defaultRecipe())) return;
  appendVersion(name, doc, PhotoVersionKind::AutoSafety, true);
}

void VersionHistory::saveVersion(const QString &name) {
  if (!session_.photoId()) return;
  appendVersion(nameOrNext(name, versions_), session_.doc(), PhotoVersionKind::Named, true);
}

void VersionHistory::saveAutoAsNamed(const QString &id, const QString &name) {
  const auto found = std::find_if(versions_.cbegin(), versions_.cend(),
                                  [&](const PhotoVersion &version) { return version.id() == id; });
  if (found == versions_.cend() || !found->isAuto()) return;
  // Copied because appendVersion grows and may prune the list that found points into. The
  // automatic version itself is not converted; a named one is added beside it.
  const bridge::EditDoc doc = found->doc;
  appendVersion(nameOrNext(name, versions_), doc, PhotoVersionKind::Named, true);
}

void VersionHistory::renameVersion(const QString &id, const QString &name) {
  const std::optional<QString> renamed = versionName(name);
  // A name of only white space leaves the old name in place.
  if (!renamed) return;
  const auto found = std::find_if(versions_.begin(), versions_.end(), [&](const PhotoVersion &version) {
    return version.id() == id && version.kind == PhotoVersionKind::Named;
  });
  if (found == versions_.end()) return;
  found->name = *renamed;
  emit session_.versionsChanged();
  persist();
}

void VersionHistory::deleteVersion(const QString &id) {
  versions_.removeIf([&](const PhotoVersion &version) { return version.id() == id; });
  emit session_.versionsChanged();
  persist();
}

void VersionHistory::deleteAllAutoVersions() {
  versions_.removeIf([](const PhotoVersion &version) { return version.isAuto(); });
  emit session_.versionsChanged();
  persist();
}

void VersionHistory::releaseHeldVersion() {
  // Does nothing without a hold, so callers need not check first.
  if (!compareStash_) return;
  // The stash is emptied before the document is swapped, so photoEdit reads the session's document
  // again from here on.
  const bridge::EditDoc stashed = *std::exchange(compareStash_, std::nullopt);
  heldVersionDoc_.reset();
  session_.setDoc(stashed);
  session_.enqueueRender(false, true);
}

void VersionHistory::restoreVersion(const QString &id) {
  const auto found = std::find_if(versions_.cbegin(), versions_.cend(),
                                  [&](const PhotoVersion &version) { return version.id() == id; });
  if (found == versions_.cend()) return;
  const PhotoVersion version = *found;
  // The hold must end first. If the restored document equals the held one, commit would otherwise
  // take it for the version on show and put the old edit back.
  releaseHeldVersion();
  bridge::EditDoc doc = version.doc;
  // Restoring starts with no mask selected, whatever was selected when the version was stored.
  doc.selectedMaskIndex.reset();
  session_.setDoc(doc);
  commit(QStringLiteral("Restore: ") + version.name);
  session_.enqueueRender(false, true);
  if (SessionLibrary *library = session_.library())
    library->setStatusMessage(QStringLiteral("Restored version “") + version.name + QStringLiteral("”"));
}

void VersionHistory::beginCompareVersion(const QString &id) {
  // A second hold would stash the version on show as if it were the photo's edit, and the real
  // edit would be lost.
  if (compareStash_) return;
  const auto found = std::find_if(versions_.cbegin(), versions_.cend(),
                                  [&](const PhotoVersion &version) { return version.id() == id; });
  if (found == versions_.cend()) return;
  const bridge::EditDoc held = found->doc;
  // A change still waiting to be coalesced belongs to the photo's edit, not
  // to the version about to be shown.
  runPendingCommit();
  compareStash_ = session_.doc();
  session_.setDoc(held);
  // Read back from the session, since commit compares this with the session's document to tell
  // whether an edit was made during the hold.
  heldVersionDoc_ = session_.doc();
  session_.enqueueRender(false, true);
}

void VersionHistory::finalizeEditingSession() {
  if (!session_.photoId() || !sessionStartDoc_) return;
  // Records a waiting change and ends a hold whose version is still unchanged, so the lines below
  // see the photo's edit.
  commit(QStringLiteral("Edit"));
  if (session_.doc() != *sessionStartDoc_)
    appendVersion(QStringLiteral("Previous Session"), session_.doc(), PhotoVersionKind::AutoSession, false);
  // The next call measures from here, so calling again without new edits adds no further version.
  sessionStartDoc_ = session_.doc();
  // commit and appendVersion can both return without saving, so the final state is written here in
  // any case.
  persist();
}

}  // namespace vornel::session
