#pragma once

// The logic of the library's photo grid, apart from its widget: which inputs
// reload the grid and which refresh the visible cells in place, where the
// focus is, what keys, clicks and right-clicks select, and what to scroll to
// and prefetch. It owns no library state: selections go out through
// `onSelect` and `onOpen` and come back as new inputs.

#include "library/day_group.h"
#include "library/grid_geometry.h"
#include "library/grid_selection_mode.h"
#include "photos/photo_cull_state.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace vornel::library {

struct GridInputs {
  QList<DayGroup> dayGroups;
  QSet<QString> selectedIds;
  std::optional<QString> focusedId;
  double thumbSize = 160;
  bool showFormatBadge = true;
  bool showSharpnessBadge = false;
  QHash<QString, double> sharpnessScores;
  QHash<QString, QImage> gradedThumbs;
  QHash<QString, PhotoCullState> cullStates;
  // Photos whose marks are not shown, with why (CullStore::unreadable).
  QHash<QString, QString> unreadableMarks;
};

// What an apply asks of the widget.
struct GridApplyResult {
  bool reload = false;     // rebuild every cell (refresh the visible ones in place otherwise)
  bool newLayout = false;  // the item size changed
};

// The keys the grid handles itself.
enum class GridKey { open, left, right, up, down };

// What a right-click's command acts on.
struct GridContextTargets {
  QSet<QString> targets;
  QString primaryPath;
};

class GridCoordinator {
 public:
  std::function<void(const QString &photoId, GridSelectionMode mode)> onSelect = [](const QString &,
                                                                                    GridSelectionMode) {};
  std::function<void(const LibraryPhoto &photo)> onOpen = [](const LibraryPhoto &) {};
  // Asked to bring one item into view with the smallest scroll.
  std::function<void(GridIndexPath path)> scrollToItem = [](GridIndexPath) {};

  GridApplyResult apply(GridInputs inputs, bool force);
  const GridInputs &inputs() const { return inputs_; }

  // The width the grid's items are laid out in.
  void setViewportWidth(double width) { viewportWidth_ = width; }
  GridGeometry geometry() const;
  int columnCount() const { return GridGeometry::columnCount(viewportWidth_, inputs_.thumbSize); }

  const LibraryPhoto *photo(GridIndexPath path) const;
  QList<GridIndexPath> flatIndexPaths() const;
  // The focused photo, else a selected one, else the first; none when empty.
  std::optional<GridIndexPath> focusedIndexPath() const;
  std::optional<GridIndexPath> indexPathOf(const QString &photoId) const;
  // Off when the badge is off or the photo has no score; else below 8.
  bool isSoftFlag(const QString &photoId) const;
  PhotoCullState cullState(const QString &photoId) const;
  // Why the photo's marks are not shown; empty where they are.
  QString unreadableMarks(const QString &photoId) const { return inputs_.unreadableMarks.value(photoId); }

  // False (the key goes on) when the grid has no photos.
  bool handleKeyDown(GridKey key, Qt::KeyboardModifiers modifiers);
  // A click on an item: Ctrl adds or removes, Shift extends, Ctrl wins.
  void click(GridIndexPath path, Qt::KeyboardModifiers modifiers);
  // A right-click: selects an unselected photo alone; targets the selection
  // when the photo is in it. Nothing for a path out of range.
  std::optional<GridContextTargets> contextTargets(GridIndexPath path);
  void scrollTo(const QString &photoId);

  // The files of the items within one viewport height above and below the
  // visible rectangle, and the size to ask for them.
  QList<QUrl> prefetchFiles(const QRectF &visible) const;
  int thumbnailPixels() const { return static_cast<int>(2 * inputs_.thumbSize); }

 private:
  GridInputs inputs_;
  double viewportWidth_ = 0;
  bool applied_ = false;
  QList<QStringList> lastPhotoIds_;
  double lastThumbSize_ = 0;
  bool lastShowFormatBadge_ = true;
  bool lastShowSharpnessBadge_ = false;
  std::optional<QString> lastScrolledFocusedId_;
};

}  // namespace vornel::library
