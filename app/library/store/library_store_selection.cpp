// The grid's filter, sort, visible order and selection (held by GridState),
// the sidebar's route and the command context.

#include "library/store/library_store.h"

#include "kit/assign_notifying.h"
#include "library/store/library_store_private.h"

namespace vornel::library {

const std::optional<QString> &LibraryStore::gridSelection() const { return d_->grid.focus(); }
const QSet<QString> &LibraryStore::gridSelections() const { return d_->grid.selection(); }
GridFilter LibraryStore::gridFilter() const { return d_->grid.filter(); }
GridSort LibraryStore::gridSort() const { return d_->grid.sort(); }
GridSortDirection LibraryStore::gridSortDirection() const { return d_->grid.sortDirection(); }
int LibraryStore::gridMinimumRating() const { return d_->grid.minimumRating(); }
void LibraryStore::setGridFilter(GridFilter filter) { d_->grid.setFilter(filter); }
void LibraryStore::setGridSort(GridSort sort) { d_->grid.setSort(sort); }
void LibraryStore::setGridSortDirection(GridSortDirection direction) { d_->grid.setSortDirection(direction); }
void LibraryStore::setGridMinimumRating(int rating) { d_->grid.setMinimumRating(rating); }

QList<DayGroup> LibraryStore::filteredPhotosByDay() const { return d_->grid.photosByDay(); }
QList<LibraryPhoto> LibraryStore::navigationPhotos() const { return d_->grid.navigationPhotos(); }
quint64 LibraryStore::visibleOrderComputations() const { return d_->grid.computations(); }

void LibraryStore::handleGridSelect(const QString &photoId, GridSelectionMode mode) { d_->grid.select(photoId, mode); }

void LibraryStore::activatePhotoCommandContext(const QString &primaryPath, const QSet<QString> &targets) {
  d_->grid.setSelection(targets);
  d_->grid.setFocus(primaryPath);
}

void LibraryStore::selectAllGrid() { d_->grid.selectAll(); }

// With the focus gone as well, contextPhotoPath() has no photo to offer outside Develop.
void LibraryStore::deselectAllGrid() {
  d_->grid.setSelection({});
  d_->grid.setFocus(std::nullopt);
}

QList<LibraryPhoto> LibraryStore::selectedGridPhotos() const { return d_->grid.selectedPhotos(); }

void LibraryStore::advanceGridSelection() { d_->grid.advance(); }

// A route equal to the current one stops at the first line, so filter and module stay as they are.
// Otherwise the grid is told before the handler below switches folder and filter.
void LibraryStore::setSidebarSelection(const std::optional<shell::SidebarRoute> &route) {
  if (!kit::assignNotifying(*this, d_->sidebarSelection, route, &LibraryStore::sidebarSelectionChanged)) return;
  d_->grid.routeChanged();
  handleSidebarSelection(route);
}

// Turns a route into a folder choice and, for smart collections, a filter and minimum rating. No
// route changes nothing here; any other ends in the Library module, even when Develop was showing.
void LibraryStore::handleSidebarSelection(const std::optional<shell::SidebarRoute> &route) {
  if (!route) return;
  FolderModel &folders = *d_->folders;
  if (route->isAllPhotos()) {
    folders.showAllPhotos();
  } else if (const QString *folderId = route->folderId()) {
    folders.setSelectedFolder(FolderModel::find(*folderId, folders.roots()));
  } else if (const std::optional<shell::SmartCollection> collection = route->collection()) {
    // A collection draws on all photos, so a folder chosen earlier must not narrow it.
    folders.showAllPhotos();
    switch (*collection) {
      // Flag and rating apply together: a pick rated 2 stays out.
      case shell::SmartCollection::Picks3:
        setGridFilter(GridFilter::picks);
        setGridMinimumRating(3);
        break;
      // Both start from a wide open filter, so that a pick filter or rating left from before hides
      // nothing. Which of the two is wanted follows from the route, not from a grid filter.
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

// Commands follow what the user is looking at: the displayed photo in Develop, the grid's focus
// elsewhere. developContextPhoto() compares the result with the displayed photo to decide whether
// a file must be opened.
std::optional<QString> LibraryStore::contextPhotoPath() const {
  if (d_->module == shell::WorkspaceModule::Develop) return d_->session->displayPhotoPath();
  return d_->grid.focus();
}

}  // namespace vornel::library
