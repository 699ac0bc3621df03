/*
 * Keeps a list of saved states of a photo's edit, versions_, and moves documents between that list
 * and the live doc_. Saving, snapshotting, naming an automatic version and ending a session add
 * entries through appendVersion, which also prunes, persists and may start a thumbnail render
 * whose reply finds its entry by id. Restoring copies a version into doc_ and commits it, while
 * comparing shows a version and parks the photo's own edit in compareStash_. releaseHeldVersion
 * puts that edit back, and a restore calls it first.
 */
#include "bridge/engine_replies.h"
#include "bridge/engine_requests.h"
#include "bridge/grading_engine.h"
#include "session/answer_on.h"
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
  // A name that versionName turns down falls through to the numbered one.
  if (const std::optional<QString> name = versionName(typed)) return *name;
  // Automatic versions don't count: with two named and three automatic ones the next name is
  // "Version 3".
  const auto named =
      std::count_if(versions.cbegin(), versions.cend(), [](const PhotoVersion &version) { return !version.isAuto(); });
  return QStringLiteral("Version ") + QString::number(named + 1);
}

}  // namespace

// Returns the new version's id, or nothing when an automatic version would repeat the newest one.
// A named version is stored even when its document equals the newest.
std::optional<QString> EditSession::appendVersion(const QString &name, const bridge::EditDoc &doc,
                                                  PhotoVersionKind kind, bool renderThumbnail) {
  if (kind != PhotoVersionKind::Named && !versions_.isEmpty()) {
    // max_element keeps the earliest of equal dates.
    const auto newest =
        std::max_element(versions_.cbegin(), versions_.cend(),
                         [](const PhotoVersion &a, const PhotoVersion &b) { return a.createdAt < b.createdAt; });
    // Just the newest entry is compared, whatever its kind, so a return to some older state is
    // stored again.
    if (newest->doc == doc) return std::nullopt;
  }
  const QString id = newRecordId();
  versions_.append(PhotoVersion(id, name, doc, std::nullopt, kind));
  emit versionsChanged();
  // Pruned before persisting, so the surplus versions are gone from the list by the time it is
  // persisted.
  pruneAutomaticVersions();
  persist();
  if (renderThumbnail) renderVersionThumbnail(id, doc);
  return id;
}

// Drops the oldest automatic versions beyond maxAutomaticVersions and leaves named ones alone. It
// doesn't persist; appendVersion does that afterwards.
void EditSession::pruneAutomaticVersions() {
  // These pointers aim into versions_, so the list must not change until the ids to keep have been
  // copied out.
  QList<const PhotoVersion *> automatic;
  for (const PhotoVersion &version : versions_)
    if (version.isAuto()) automatic.append(&version);
  if (automatic.size() <= maxAutomaticVersions) return;
  // Newest first. Among equal dates the one earlier in the list comes first and so is the one
  // kept.
  std::stable_sort(automatic.begin(), automatic.end(),
                   [](const PhotoVersion *a, const PhotoVersion *b) { return a->createdAt > b->createdAt; });
  QSet<QString> kept;
  for (qsizetype i = 0; i < maxAutomaticVersions; ++i) kept.insert(automatic[i]->id());
  versions_.removeIf([&](const PhotoVersion &version) { return version.isAuto() && !kept.contains(version.id()); });
  emit versionsChanged();
}

// Takes the edit from the given document, but the photo id, the RAW flag and the metadata from the
// open photo, so the document must belong to that photo.
bridge::RenderReq EditSession::makeVersionThumbnailReq(const bridge::EditDoc &doc) const {
  bridge::RenderReq request{
      .photoId = photoId_.value_or(QString()), .recipe = doc.recipe, .maxEdge = versionThumbnailEdge};
  if (isRaw_) {
    // A document without a balance of its own is rendered with the as-shot values; if there is no
    // metadata either, rawWb stays unset.
    if (doc.rawWhiteBalance) {
      request.rawWb = doc.rawWhiteBalance->resolved(rawWhiteBalanceMeta_);
    } else if (rawWhiteBalanceMeta_) {
      request.rawWb = bridge::RawWhiteBalanceM{bridge::RawWhiteBalanceMode::AsShot, rawWhiteBalanceMeta_->asShot.kelvin,
                                               rawWhiteBalanceMeta_->asShot.tint}
                          .resolved(rawWhiteBalanceMeta_);
    }
    // The switch in the document counts only when a lens profile was matched for this photo.
    request.lensCorrection = doc.lensCorrection && lensCorrectionMeta_ && lensCorrectionMeta_->isMatched();
    request.manualDistortion = doc.manualDistortion;
  }
  if (doc.hasEditState()) request.editState = doc.editState();
  if (!doc.crop.isIdentity()) request.crop = doc.crop;
  if (doc.stamp.on) request.stamp = doc.stamp;
  return request;
}

// The reply comes later, so the callback holds the id and not an iterator, which changes to the
// list could invalidate. Without an image in the reply the version stays as it is.
void EditSession::renderVersionThumbnail(const QString &id, const bridge::EditDoc &doc) {
  if (!photoId_) return;
  answerOn(this, engine_->render(makeVersionThumbnailReq(doc)),
           [this, id](bridge::EngineResult<bridge::RenderResult> reply) {
             if (!reply || !reply->pngData) return;
             // Looked up again: the version may have been deleted or pruned meanwhile.
             const auto found = std::find_if(versions_.begin(), versions_.end(),
                                             [&](const PhotoVersion &version) { return version.id() == id; });
             if (found == versions_.end()) return;
             found->thumbnail = *reply->pngData;
             emit versionsChanged();
             persist();
           });
}

// A document that has no edits against the default recipe is not worth a version and is skipped.
void EditSession::snapshotBeforeVersion(const bridge::EditDoc &doc, const QString &name) {
  if (!photoId_ || !doc.hasEdits(defaultRecipe_)) return;
  appendVersion(name, doc, PhotoVersionKind::AutoSafety, true);
}

void EditSession::saveVersion(const QString &name) {
  if (!photoId_) return;
  appendVersion(nameOrNext(name, versions_), doc_, PhotoVersionKind::Named, true);
}

// The automatic version stays in the list; a named copy of its document is added beside it.
void EditSession::saveAutoAsNamed(const QString &id, const QString &name) {
  const auto found = std::find_if(versions_.cbegin(), versions_.cend(),
                                  [&](const PhotoVersion &version) { return version.id() == id; });
  if (found == versions_.cend() || !found->isAuto()) return;
  // Copied because appendVersion takes the document by reference and still reads it after growing
  // versions_, when a reference into the list could dangle.
  const bridge::EditDoc doc = found->doc;
  appendVersion(nameOrNext(name, versions_), doc, PhotoVersionKind::Named, true);
}

// Applies to named versions alone; an unusable name or an unknown id changes nothing.
void EditSession::renameVersion(const QString &id, const QString &name) {
  const std::optional<QString> renamed = versionName(name);
  if (!renamed) return;
  const auto found = std::find_if(versions_.begin(), versions_.end(), [&](const PhotoVersion &version) {
    return version.id() == id && version.kind == PhotoVersionKind::Named;
  });
  if (found == versions_.end()) return;
  found->name = *renamed;
  emit versionsChanged();
  persist();
}

void EditSession::deleteVersion(const QString &id) {
  versions_.removeIf([&](const PhotoVersion &version) { return version.id() == id; });
  emit versionsChanged();
  persist();
}

void EditSession::deleteAllAutoVersions() {
  versions_.removeIf([](const PhotoVersion &version) { return version.isAuto(); });
  emit versionsChanged();
  persist();
}

// Ends a comparison, if one is on. The stash is emptied before setDoc, so code run by that call
// already finds the comparison over.
void EditSession::releaseHeldVersion() {
  if (!compareStash_) return;
  const bridge::EditDoc stashed = *std::exchange(compareStash_, std::nullopt);
  heldVersionDoc_.reset();
  setDoc(stashed);
  enqueueRender(false, true);
}

void EditSession::restoreVersion(const QString &id) {
  const auto found = std::find_if(versions_.cbegin(), versions_.cend(),
                                  [&](const PhotoVersion &version) { return version.id() == id; });
  if (found == versions_.cend()) return;
  // A copy, since the calls below might change versions_ and invalidate the iterator.
  const PhotoVersion version = *found;
  // Must come before the version is set: a stash left behind would overwrite the restored document
  // when the comparison ended.
  releaseHeldVersion();
  bridge::EditDoc doc = version.doc;
  // The mask selection saved with the version is not brought back.
  doc.selectedMaskIndex.reset();
  setDoc(doc);
  commit(QStringLiteral("Restore: ") + version.name);
  enqueueRender(false, true);
  if (SessionLibrary *library = this->library())
    library->setStatusMessage(QStringLiteral("Restored version “") + version.name + QStringLiteral("”"));
}

void EditSession::beginCompareVersion(const QString &id) {
  // A second begin is ignored, because it would stash the version on show in place of the photo's
  // edit.
  if (compareStash_) return;
  const auto found = std::find_if(versions_.cbegin(), versions_.cend(),
                                  [&](const PhotoVersion &version) { return version.id() == id; });
  if (found == versions_.cend()) return;
  const bridge::EditDoc held = found->doc;
  // A change still waiting to be coalesced belongs to the photo's edit, not
  // to the version about to be shown.
  runPendingCommit();
  compareStash_ = doc_;
  setDoc(held);
  // Taken from doc_ after setDoc, so it equals the live document even if setDoc adjusted what it
  // was given.
  heldVersionDoc_ = doc_;
  enqueueRender(false, true);
}

void EditSession::endCompareVersion() { releaseHeldVersion(); }

// Commits first, then stores a version if the document differs from the session's start. Moving
// sessionStartDoc_ up to doc_ makes a second call without further edits add nothing.
void EditSession::finalizeEditingSession() {
  if (!photoId_ || !sessionStartDoc_) return;
  commit(QStringLiteral("Edit"));
  if (doc_ != *sessionStartDoc_)
    appendVersion(QStringLiteral("Previous Session"), doc_, PhotoVersionKind::AutoSession, false);
  sessionStartDoc_ = doc_;
  persist();
}

}  // namespace vornel::session
