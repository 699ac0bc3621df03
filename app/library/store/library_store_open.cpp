#include "library/store/library_store.h"

#include "kit/future_result.h"
#include "photos/library_formats.h"
#include "library/recent_items_store.h"
#include "kit/assign_notifying.h"
#include "library/store/library_store_private.h"
#include "library/store/photo_open_panel.h"
#include "library/thumbnail_provider.h"
#include "session/edit_session.h"

#include <QDir>
#include <QFileInfo>

namespace vornel::library {

using kit::onResult;

namespace {

QString cleanPath(const QUrl &url) { return QDir::cleanPath(url.toLocalFile()); }

bool isRawPhoto(const LibraryPhoto &photo) {
  return photo.isRaw || LibraryFormats::isRaw(QFileInfo(photo.url.path()).suffix());
}

// The place of the first photo with that path, or -1.
qsizetype navigationIndexOf(const QList<LibraryPhoto> &photos, const std::optional<QString> &path) {
  if (!path) return -1;
  for (qsizetype i = 0; i < photos.size(); ++i)
    if (photos[i].id == *path) return i;
  return -1;
}

}  // namespace

void LibraryStore::openFile(const QUrl &url) {
  const QString path = cleanPath(url);
  // A name typed into the open panel or handed over on the command line
  // skips the format filter; the engine's decoders would take some other
  // formats, but only as a preview, not as the photo.
  const QFileInfo info(path);
  const QString ext = info.suffix();
  if (!LibraryFormats::isSupported(ext)) {
    d_->fileActions.refuseUnsupported(info);
    return;
  }
  const QUrl file = QUrl::fromLocalFile(path);
  setModule(shell::WorkspaceModule::Develop);
  setTransient(QStringLiteral("Opening…"));
  d_->recentItems->record(file);
  if (d_->session->photoId()) {
    d_->session->commit(QStringLiteral("Edit"));
    kit::assignNotifying(*this, d_->previousDevelopDoc, std::optional<bridge::EditDoc>(d_->session->doc()),
                         &LibraryStore::previousDevelopDocChanged);
  }
  // Every pending sidecar of the photo that was open is on disk before
  // another one opens.
  d_->recipeStore.flush();
  d_->agent.dismissIfDone();
  const bool isRaw = LibraryFormats::isRaw(ext);
  const int generation = d_->session->beginOpen(path);
  if (isRaw) showOpeningPreview(file, generation);
  kit::onAnswer(this, d_->engine->open(path), [this, generation, path](bridge::EngineResult<bridge::PhotoMeta> answer) {
    finishOpen(generation, path, std::move(answer));
  });
}

void LibraryStore::reopenDevelopPhoto(const QString &path) {
  // An open still on its way may have read the file before it was put
  // right: this one takes its place, and does what it would have done. That
  // open is the user's unless it was itself a reading anew (the photo put
  // right again meanwhile, or under another of its names), which selects
  // nothing.
  const bool userOpenOnItsWay = d_->session->pendingPhotoPath() && !d_->session->isCurrentOpen(d_->readAnewGeneration);
  const OpenPurpose purpose = userOpenOnItsWay ? OpenPurpose::show : OpenPurpose::readAnew;
  // The photo comes back with its edits from its sidecar: the last of them
  // go there first.
  if (d_->session->photoId()) d_->session->commit(QStringLiteral("Edit"));
  d_->recipeStore.flush();
  const int generation = d_->session->beginOpen(path);
  if (purpose == OpenPurpose::readAnew) d_->readAnewGeneration = generation;
  kit::onAnswer(this, d_->engine->open(path),
                [this, generation, path, purpose](bridge::EngineResult<bridge::PhotoMeta> answer) {
                  finishOpen(generation, path, std::move(answer), purpose);
                });
}

void LibraryStore::showOpeningPreview(const QUrl &file, int generation) {
  onResult(this, d_->thumbnails.thumbnail(file, openingPreviewPixels, ThumbnailPriority::opening),
           [this, generation](const QImage &image) {
             // Once the photo is loaded its own frames take over.
             if (image.isNull() || !d_->session->isCurrentOpen(generation) || !d_->session->pendingPhotoPath()) return;
             d_->session->setOpeningPreview(image, generation);
           });
}

void LibraryStore::finishOpen(int generation, const QString &path, bridge::EngineResult<bridge::PhotoMeta> answer,
                              OpenPurpose purpose) {
  const bool current = d_->session->isCurrentOpen(generation);
  if (!answer) {
    if (!current) return;
    d_->session->failOpen(generation);
    // The photo shown is still the one before, under its own title: the
    // message names the photo that failed.
    setStatus(QStringLiteral("Open failed: ") + QFileInfo(path).fileName() + QStringLiteral(" — ") +
                  answer.error().description(),
              kit::ToastKind::Failure);
    return;
  }
  if (!current) {
    // A newer open made this one stale: nothing shows it, so the engine lets
    // go of it now rather than holding its image for the rest of the run.
    const QString &id = answer->id;
    if (id != d_->session->photoId() && id != d_->session->referencePhotoId()) d_->engine->closePhoto(id);
    return;
  }
  // The same photo read anew goes on with the same editing session.
  if (purpose == OpenPurpose::show) d_->session->finalizeEditingSession();
  d_->session->loadPhoto(*answer, path, LibraryPhoto::stampDateText(QUrl::fromLocalFile(path)));
  // The listing's photos had their marks read with it; one from elsewhere
  // has them read now.
  if (const std::optional<LibraryPhoto> unlisted = unlistedOpenPhoto(d_->folders->photos())) showStoredCull(*unlisted);
  if (purpose == OpenPurpose::readAnew) return;
  d_->grid.selectOnly(path);
  preheatAdjacentRawPreviews(path);
  d_->statusClear.stop();
  kit::assignNotifying(*this, d_->statusMessage, QString(), &LibraryStore::statusMessageChanged);
}

void LibraryStore::preheatAdjacentRawPreviews(const QString &path) {
  const QList<LibraryPhoto> photos = navigationPhotos();
  const qsizetype at = navigationIndexOf(photos, path);
  if (at < 0) return;
  QList<QUrl> files;
  for (const qsizetype offset : {-2, -1, 1, 2}) {
    const qsizetype i = at + offset;
    if (i >= 0 && i < photos.size() && isRawPhoto(photos[i])) files.append(photos[i].url);
  }
  // One after the other, so the neighbours never crowd out the grid's own
  // requests; the provider's cache keeps what they bring.
  auto next = std::make_shared<std::function<void(qsizetype)>>();
  *next = [this, files, weakNext = std::weak_ptr(next)](qsizetype i) {
    if (i >= files.size()) return;
    onResult(this, d_->thumbnails.thumbnail(files[i], openingPreviewPixels, ThumbnailPriority::prefetch),
             [i, keep = weakNext.lock()](const QImage &) { (*keep)(i + 1); });
  };
  (*next)(0);
}

void LibraryStore::open(const LibraryPhoto &photo) { openFile(photo.url); }

void LibraryStore::openInDevelop(const QString &path) {
  if (QFileInfo::exists(path)) {
    openFile(QUrl::fromLocalFile(path));
    return;
  }
  setStatus(QStringLiteral("Couldn’t find ") + QFileInfo(path).fileName(), kit::ToastKind::Failure);
}

void LibraryStore::openAdjacent(int offset) {
  const QList<LibraryPhoto> photos = navigationPhotos();
  if (photos.isEmpty()) return;
  // A step goes from the photo asked for last, also when it could not be
  // opened, so that one damaged file does not stop the way through a
  // folder; Develop meanwhile shows the last photo that opened, and steps go
  // from that one once the photo asked for has left the list.
  qsizetype at = navigationIndexOf(photos, d_->session->requestedPhotoPath());
  if (at < 0) at = navigationIndexOf(photos, d_->session->photoPath());
  if (at < 0) {
    openFile(photos.first().url);
    return;
  }
  const qsizetype target = at + offset;
  if (target >= 0 && target < photos.size()) openFile(photos[target].url);
}

void LibraryStore::developContextPhoto() {
  const std::optional<QString> target = contextPhotoPath();
  if (target && target != d_->session->displayPhotoPath()) {
    openInDevelop(*target);
  } else if (d_->session->hasDisplayPhotoIdentity()) {
    setModule(shell::WorkspaceModule::Develop);
  }
}

bool LibraryStore::canDevelopContextPhoto() const {
  return contextPhotoPath().has_value() || d_->session->hasDisplayPhotoIdentity();
}

bool LibraryStore::refuseWhileOpening() {
  const std::optional<QString> text = d_->session->stillOpeningText();
  if (text) setStatus(*text, kit::ToastKind::Warning);
  return text.has_value();
}

void LibraryStore::openPhoto() {
  if (!d_->openPanel) return;
  if (const std::optional<QUrl> chosen = d_->openPanel->choosePhoto()) openFile(*chosen);
}

void LibraryStore::openRecent(const QUrl &url) {
  if (const std::optional<QUrl> resolved = d_->recentItems->beginAccess(url)) {
    handleDrop({*resolved});
    return;
  }
  setStatus(QStringLiteral("Vornel lost access to ") + QFileInfo(url.path()).fileName() +
                QStringLiteral(" — reselect it to restore access"),
            kit::ToastKind::Failure);
}

}  // namespace vornel::library
