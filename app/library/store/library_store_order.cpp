/*
 * Works out which of the folder's photos are visible and in what order, and caches the result by
 * day and as one flat list. Both getters pass through ensureVisibleOrder(), which computes only
 * when the cache is empty. Sort keys are cached apart from the lists, so a change of filter or
 * sort can drop the lists and keep the keys.
 */
#include "library/store/library_store.h"

#include <QTimeZone>

namespace vornel::library {

VisibleOrderSettings LibraryStore::visibleOrderSettings() const {
  VisibleOrderSettings settings;
  settings.filter = gridFilter_;
  settings.minimumRating = gridMinimumRating_;
  settings.sort = gridSort_;
  settings.direction = gridSortDirection_;
  if (sidebarSelection_) {
    if (const std::optional<shell::SmartCollection> collection = sidebarSelection_->collection()) {
      settings.requiredEditState = shell::smartCollectionRequiredEditState(*collection);
      settings.syncedTodayOnly = shell::smartCollectionFiltersBySyncedToday(*collection);
    }
  }
  return settings;
}

// The keys were built from the old photos, so they must go too, and before listeners hear that the
// order changed.
void LibraryStore::photosChanged() {
  orderKeys_.reset();
  invalidateVisibleOrder();
}

void LibraryStore::invalidateVisibleOrder() {
  visibleByDay_.reset();
  visibleFlat_.reset();
  emit visibleOrderChanged();
}

// The early return tests visibleByDay_ alone, so both lists must be reset and filled together.
void LibraryStore::ensureVisibleOrder() const {
  // Days begin at local midnight: a new time zone moves them.
  if (orderKeys_ && orderKeys_->timeZoneId() != QTimeZone::systemTimeZoneId()) {
    orderKeys_.reset();
    visibleByDay_.reset();
    visibleFlat_.reset();
  }
  if (visibleByDay_) return;
  const QList<LibraryPhoto> &photos = folders_->photos();
  if (!orderKeys_) orderKeys_.emplace(photos);
  const VisibleOrderStates states{cullStore_.states(), editedStateStore_.editedPaths(),
                                  syncedTodayStore_.syncedTodayPaths(), sharpnessStore_.scores()};
  visibleByDay_ = visiblePhotosByDay(photos, *orderKeys_, visibleOrderSettings(), states);
  visibleFlat_ = flattened(*visibleByDay_);
  ++visibleOrderComputations_;
}

QList<DayGroup> LibraryStore::filteredPhotosByDay() const {
  ensureVisibleOrder();
  return *visibleByDay_;
}

QList<LibraryPhoto> LibraryStore::navigationPhotos() const {
  ensureVisibleOrder();
  return *visibleFlat_;
}

}  // namespace vornel::library
