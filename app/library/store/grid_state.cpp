/*
 * Holds which photos are selected and a cached order of the visible ones. The filter, sort and
 * rating setters store their value, notify through the store and, when the assignment reports a
 * change, drop the cache. The order is rebuilt lazily, on the next call to photosByDay or
 * navigationPhotos, from the folder's photos, the settings and the mark stores. Range selection,
 * select-all and stepping to the next photo walk that same flattened order, so they see just what
 * the filter lets through.
 */
#include "library/store/grid_state.h"

#include "library/cull_store.h"
#include "library/edited_state_store.h"
#include "library/folder_model.h"
#include "library/sharpness_store.h"
#include "kit/assign_notifying.h"
#include "library/store/library_store.h"
#include "library/synced_today_store.h"
#include "basics/sidebar_route.h"

#include <QTimeZone>

#include <algorithm>

namespace vornel::library {

namespace {

// Linear scan by id; -1 means the photo is not in the list, for example because the filter hides
// it, and callers must test for it.
qsizetype positionOf(const QList<LibraryPhoto> &photos, const QString &id) {
  for (qsizetype i = 0; i < photos.size(); ++i) {
    if (photos[i].id == id) return i;
  }
  return -1;
}

}  // namespace

GridState::GridState(LibraryStore &store) : store_(store) {}

// Call it once: each call adds another set of connections. The lambdas capture this with the store
// as context, so this object must live as long as the store can deliver these signals.
void GridState::observeMarks() {
  // The visible order reads each store only under some settings; a change
  // the current settings cannot see leaves it as it is.
  QObject::connect(&store_.cullStore(), &CullStore::statesChanged, &store_, [this] {
    if (settings().readsCullStates()) invalidate();
  });
  QObject::connect(&store_.editedStateStore(), &SidecarScanStore::changed, &store_, [this] {
    if (settings().requiredEditState) invalidate();
  });
  QObject::connect(&store_.syncedTodayStore(), &SidecarScanStore::changed, &store_, [this] {
    if (settings().syncedTodayOnly) invalidate();
  });
  QObject::connect(&store_.sharpnessStore(), &SharpnessStore::scoresChanged, &store_, [this] {
    if (sort_ == GridSort::sharpness) invalidate();
  });
}

void GridState::setFilter(GridFilter filter) {
  if (kit::assignNotifying(store_, filter_, filter, &LibraryStore::gridFilterChanged)) invalidate();
}

void GridState::setSort(GridSort sort) {
  if (kit::assignNotifying(store_, sort_, sort, &LibraryStore::gridSortChanged)) invalidate();
}

void GridState::setSortDirection(GridSortDirection direction) {
  if (kit::assignNotifying(store_, direction_, direction, &LibraryStore::gridSortDirectionChanged)) invalidate();
}

void GridState::setMinimumRating(int rating) {
  // Clamping comes before the comparison, so a request beyond the maximum while the maximum is
  // already set counts as no change.
  const int clamped = std::clamp(rating, 0, PhotoCullState::maxRating);
  if (kit::assignNotifying(store_, minimumRating_, clamped, &LibraryStore::gridMinimumRatingChanged)) invalidate();
}

// ---- selection ----

void GridState::setFocus(const std::optional<QString> &id) {
  kit::assignNotifying(store_, focus_, id, &LibraryStore::gridSelectionChanged);
}

void GridState::setSelection(const QSet<QString> &ids) {
  kit::assignNotifying(store_, selection_, ids, &LibraryStore::gridSelectionsChanged);
}

void GridState::selectOnly(const QString &id) {
  setSelection(QSet<QString>{id});
  setFocus(id);
}

void GridState::select(const QString &photoId, GridSelectionMode mode) {
  switch (mode) {
    case GridSelectionMode::replace: selectOnly(photoId); return;
    case GridSelectionMode::additive: {
      QSet<QString> ids = selection_;
      // QSet::remove answers true only when the id was there, so this one call both tests and
      // toggles the photo off.
      if (ids.remove(photoId)) {
        setSelection(ids);
        // Only removing the focused photo moves the focus, to whichever id the unordered set
        // yields first. With A and B selected and A focused, toggling A leaves B selected and
        // focused.
        if (focus_ == photoId) setFocus(ids.isEmpty() ? std::nullopt : std::optional<QString>(*ids.cbegin()));
      } else {
        ids.insert(photoId);
        setSelection(ids);
        setFocus(photoId);
      }
      return;
    }
    case GridSelectionMode::range: {
      if (!focus_) {
        selectOnly(photoId);
        return;
      }
      const QList<LibraryPhoto> photos = navigationPhotos();
      const qsizetype anchor = positionOf(photos, *focus_);
      const qsizetype target = positionOf(photos, photoId);
      // When either end is hidden there is no span to fill, so the photo joins the selection and
      // the focus stays put.
      if (anchor < 0 || target < 0) {
        QSet<QString> ids = selection_;
        ids.insert(photoId);
        setSelection(ids);
        return;
      }
      // The span replaces the old selection, and the focus stays as the anchor for the next range.
      // With the focus at 5 and a target at 2, positions 2 to 5 are selected, four ids.
      QSet<QString> ids;
      const qsizetype from = std::min(anchor, target);
      const qsizetype to = std::max(anchor, target);
      ids.reserve(to - from + 1);
      for (qsizetype i = from; i <= to; ++i) ids.insert(photos[i].id);
      setSelection(ids);
      return;
    }
  }
}

void GridState::selectAll() {
  const QList<LibraryPhoto> photos = navigationPhotos();
  QSet<QString> ids;
  ids.reserve(photos.size());
  for (const LibraryPhoto &photo : photos) ids.insert(photo.id);
  setSelection(ids);
  // With nothing visible, both the selection and the focus are cleared.
  setFocus(photos.isEmpty() ? std::nullopt : std::optional<QString>(photos.first().id));
}

void GridState::deselect(const QString &id) {
  QSet<QString> ids = selection_;
  ids.remove(id);
  setSelection(ids);
  if (focus_ == id) setFocus(std::nullopt);
}

QList<LibraryPhoto> GridState::selectedPhotos() const {
  QList<LibraryPhoto> selected;
  // Walks the folder's photos rather than the visible order, so selected photos that the filter
  // hides are included.
  for (const LibraryPhoto &photo : store_.folders().photos()) {
    if (selection_.contains(photo.id)) selected.append(photo);
  }
  return selected;
}

void GridState::advance() {
  if (!focus_) return;
  const QList<LibraryPhoto> photos = navigationPhotos();
  const qsizetype at = positionOf(photos, *focus_);
  // Stops at the last photo without wrapping, and does nothing when the focused photo is hidden.
  if (at < 0 || at + 1 >= photos.size()) return;
  selectOnly(photos[at + 1].id);
}

// ---- visible order ----

VisibleOrderSettings GridState::settings() const {
  VisibleOrderSettings settings;
  settings.filter = filter_;
  settings.minimumRating = minimumRating_;
  settings.sort = sort_;
  settings.direction = direction_;
  // Without a route, or with one that is no smart collection, the two collection settings keep
  // their defaults.
  if (const std::optional<shell::SidebarRoute> &route = store_.sidebarSelection()) {
    if (const std::optional<shell::SmartCollection> collection = route->collection()) {
      settings.requiredEditState = shell::smartCollectionRequiredEditState(*collection);
      settings.syncedTodayOnly = shell::smartCollectionFiltersBySyncedToday(*collection);
    }
  }
  return settings;
}

void GridState::photosChanged() {
  // The keys are computed from the photo list, so a new list needs new ones; other changes go
  // straight to invalidate and keep them.
  orderKeys_.reset();
  invalidate();
}

void GridState::invalidate() {
  // Both caches go together, and before the signal, so that a slot reading the order at once gets
  // a fresh one.
  byDay_.reset();
  flat_.reset();
  emit store_.visibleOrderChanged();
}

void GridState::ensureVisibleOrder() const {
  // Days begin at local midnight: a new time zone moves them.
  if (orderKeys_ && orderKeys_->timeZoneId() != QTimeZone::systemTimeZoneId()) {
    orderKeys_.reset();
    byDay_.reset();
    flat_.reset();
  }
  // byDay_ stands for flat_ too: the two are filled and reset together.
  if (byDay_) return;
  const QList<LibraryPhoto> &photos = store_.folders().photos();
  if (!orderKeys_) orderKeys_.emplace(photos);
  const VisibleOrderStates states{store_.cullStore().states(), store_.editedStateStore().editedPaths(),
                                  store_.syncedTodayStore().syncedTodayPaths(), store_.sharpnessStore().scores()};
  byDay_ = visiblePhotosByDay(photos, *orderKeys_, settings(), states);
  flat_ = flattened(*byDay_);
  ++computations_;
}

QList<DayGroup> GridState::photosByDay() const {
  ensureVisibleOrder();
  return *byDay_;
}

QList<LibraryPhoto> GridState::navigationPhotos() const {
  ensureVisibleOrder();
  return *flat_;
}

}  // namespace vornel::library
