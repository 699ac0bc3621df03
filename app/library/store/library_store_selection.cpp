#include "library/store/library_store.h"
#include "session/edit_session.h"

namespace vornel::library {

namespace {

qsizetype positionOf(const QList<LibraryPhoto> &photos, const QString &id) {
  for (qsizetype i = 0; i < photos.size(); ++i) {
    if (photos[i].id == id) return i;
  }
  return -1;
}

}  // namespace

void LibraryStore::setGridSelection(const std::optional<QString> &id) {
  assign(gridSelection_, id, &LibraryStore::gridSelectionChanged);
}

void LibraryStore::setGridSelections(const QSet<QString> &ids) {
  assign(gridSelections_, ids, &LibraryStore::gridSelectionsChanged);
}

void LibraryStore::selectOnly(const QString &id) {
  setGridSelections(QSet<QString>{id});
  setGridSelection(id);
}

void LibraryStore::handleGridSelect(const QString &photoId, GridSelectionMode mode) {
  switch (mode) {
    case GridSelectionMode::replace: selectOnly(photoId); return;
    case GridSelectionMode::additive: {
      QSet<QString> ids = gridSelections_;
      if (ids.remove(photoId)) {
        setGridSelections(ids);
        if (gridSelection_ == photoId) {
          setGridSelection(ids.isEmpty() ? std::nullopt : std::optional<QString>(*ids.cbegin()));
        }
      } else {
        ids.insert(photoId);
        setGridSelections(ids);
        setGridSelection(photoId);
      }
      return;
    }
    case GridSelectionMode::range: {
      if (!gridSelection_) {
        selectOnly(photoId);
        return;
      }
      const QList<LibraryPhoto> photos = navigationPhotos();
      const qsizetype anchor = positionOf(photos, *gridSelection_);
      const qsizetype target = positionOf(photos, photoId);
      if (anchor < 0 || target < 0) {
        QSet<QString> ids = gridSelections_;
        ids.insert(photoId);
        setGridSelections(ids);
        return;
      }
      QSet<QString> ids;
      const qsizetype from = std::min(anchor, target);
      const qsizetype to = std::max(anchor, target);
      ids.reserve(to - from + 1);
      for (qsizetype i = from; i <= to; ++i) ids.insert(photos[i].id);
      setGridSelections(ids);
      return;
    }
  }
}

void LibraryStore::activatePhotoCommandContext(const QString &primaryPath, const QSet<QString> &targets) {
  setGridSelections(targets);
  setGridSelection(primaryPath);
}

void LibraryStore::setSidebarSelection(const std::optional<shell::SidebarRoute> &route) {
  if (!assign(sidebarSelection_, route, &LibraryStore::sidebarSelectionChanged)) return;
  invalidateVisibleOrder();
  handleSidebarSelection(route);
}

void LibraryStore::handleSidebarSelection(const std::optional<shell::SidebarRoute> &route) {
  if (!route) return;
  if (route->isAllPhotos()) {
    folders_->showAllPhotos();
  } else if (const QString *folderId = route->folderId()) {
    folders_->setSelectedFolder(FolderModel::find(*folderId, folders_->roots()));
  } else if (const std::optional<shell::SmartCollection> collection = route->collection()) {
    folders_->showAllPhotos();
    switch (*collection) {
      case shell::SmartCollection::Picks3:
        setGridFilter(GridFilter::picks);
        setGridMinimumRating(3);
        break;
      case shell::SmartCollection::Edited:
      case shell::SmartCollection::Unedited:
        setGridFilter(GridFilter::all);
        setGridMinimumRating(0);
        ensureEditedStateScored();
        break;
      case shell::SmartCollection::SyncedToday:
        setGridFilter(GridFilter::all);
        setGridMinimumRating(0);
        ensureSyncedTodayScored();
        break;
    }
  }
  setModule(shell::WorkspaceModule::Library);
}

std::optional<QString> LibraryStore::contextPhotoPath() const {
  if (module_ == shell::WorkspaceModule::Develop) return session_->photoPath();
  return gridSelection_;
}

void LibraryStore::selectAllGrid() {
  const QList<LibraryPhoto> photos = navigationPhotos();
  QSet<QString> ids;
  ids.reserve(photos.size());
  for (const LibraryPhoto &photo : photos) ids.insert(photo.id);
  setGridSelections(ids);
  setGridSelection(photos.isEmpty() ? std::nullopt : std::optional<QString>(photos.first().id));
}

void LibraryStore::deselectAllGrid() {
  setGridSelections({});
  setGridSelection(std::nullopt);
}

QList<LibraryPhoto> LibraryStore::selectedGridPhotos() const {
  QList<LibraryPhoto> selected;
  for (const LibraryPhoto &photo : folders_->photos()) {
    if (gridSelections_.contains(photo.id)) selected.append(photo);
  }
  return selected;
}

void LibraryStore::advanceGridSelection() {
  if (!gridSelection_) return;
  const QList<LibraryPhoto> photos = navigationPhotos();
  const qsizetype at = positionOf(photos, *gridSelection_);
  if (at < 0 || at + 1 >= photos.size()) return;
  selectOnly(photos[at + 1].id);
}

}  // namespace vornel::library
