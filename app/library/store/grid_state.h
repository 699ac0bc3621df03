#pragma once

#include "library/day_group.h"
#include "library/grid_filter.h"
#include "library/grid_selection_mode.h"
#include "library/grid_sort.h"
#include "library/store/visible_order.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vornel::library {

class LibraryStore;

// What the photo grids show and which of it is selected: the filter, the
// sort, the selection and the visible order computed from them, kept until
// an input it read changes. Reads the photos and their marks through the
// store and tells the store's observers through its signals.
class GridState {
 public:
  explicit GridState(LibraryStore &store);

  GridFilter filter() const { return filter_; }
  GridSort sort() const { return sort_; }
  GridSortDirection sortDirection() const { return direction_; }
  int minimumRating() const { return minimumRating_; }
  // The photo single-photo commands act on, and every selected photo.
  const std::optional<QString> &focus() const { return focus_; }
  const QSet<QString> &selection() const { return selection_; }

  void setFilter(GridFilter filter);
  void setSort(GridSort sort);
  void setSortDirection(GridSortDirection direction);
  // Clamped to 0…5.
  void setMinimumRating(int rating);

  // ---- selection ----
  void setFocus(const std::optional<QString> &id);
  void setSelection(const QSet<QString> &ids);
  void selectOnly(const QString &id);
  void select(const QString &photoId, GridSelectionMode mode);
  void selectAll();
  // Drops the photo from the selection, and from the focus when it held it.
  void deselect(const QString &id);
  // The selected photos in the folder model's order.
  QList<LibraryPhoto> selectedPhotos() const;
  // Moves the focus and selection to the next visible photo.
  void advance();

  // ---- visible order ----
  QList<DayGroup> photosByDay() const;
  QList<LibraryPhoto> navigationPhotos() const;
  quint64 computations() const { return computations_; }
  // The folder's photos or the sidebar's route changed: inputs of the order.
  void photosChanged();
  void routeChanged() { invalidate(); }
  // From here on the photos' marks and scores reach the order.
  void observeMarks();

 private:
  VisibleOrderSettings settings() const;
  void invalidate();
  void ensureVisibleOrder() const;

  LibraryStore &store_;
  GridFilter filter_ = GridFilter::all;
  GridSort sort_ = GridSort::captureTime;
  GridSortDirection direction_ = GridSortDirection::descending;
  int minimumRating_ = 0;
  std::optional<QString> focus_;
  QSet<QString> selection_;

  mutable std::optional<PhotoOrderKeys> orderKeys_;
  mutable std::optional<QList<DayGroup>> byDay_;
  mutable std::optional<QList<LibraryPhoto>> flat_;
  mutable quint64 computations_ = 0;
};

}  // namespace vornel::library
