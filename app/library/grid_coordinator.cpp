/*
 * Holds the latest inputs of the grid and answers from them where photos lie, what is focused and
 * what a key or click selects. apply() compares new inputs with the last ones that caused a
 * reload, stores them and scrolls to a newly focused photo. Keys walk the photos of all days as
 * one flat list, and the result leaves through the callbacks. The selection itself changes only
 * when new inputs arrive.
 */
#include "library/grid_coordinator.h"

#include "library/sharpness_store.h"

#include <algorithm>

namespace vornel::library {

namespace {

QList<QStringList> photoIdsOf(const QList<DayGroup> &groups) {
  QList<QStringList> ids;
  ids.reserve(groups.size());
  for (const DayGroup &group : groups) {
    QStringList section;
    section.reserve(group.photos.size());
    for (const LibraryPhoto &photo : group.photos) section.append(photo.id);
    ids.append(std::move(section));
  }
  return ids;
}

}  // namespace

GridApplyResult GridCoordinator::apply(GridInputs inputs, bool force) {
  // Ids are compared day by day, so a photo that moves to another day forces a reload even if the
  // overall order stays: [[a, b], [c]] differs from [[a], [b, c]].
  QList<QStringList> ids = photoIdsOf(inputs.dayGroups);
  const bool idsChanged = ids != lastPhotoIds_;
  // lastThumbSize_ starts at 0, so a first unforced apply at size 160 asks for both a reload and a
  // new layout. A forced one asks for the reload alone.
  const bool sizeChanged = !force && inputs.thumbSize != lastThumbSize_;
  const bool badgesChanged = !force && (inputs.showFormatBadge != lastShowFormatBadge_ ||
                                        inputs.showSharpnessBadge != lastShowSharpnessBadge_);
  // The comparisons above must come first, since the move empties `inputs`.
  inputs_ = std::move(inputs);
  GridApplyResult result;
  if (force || idsChanged || sizeChanged || badgesChanged) {
    lastPhotoIds_ = std::move(ids);
    lastThumbSize_ = inputs_.thumbSize;
    lastShowFormatBadge_ = inputs_.showFormatBadge;
    lastShowSharpnessBadge_ = inputs_.showSharpnessBadge;
    result = {true, sizeChanged};
  }
  // Must be set before scrollTo, which does nothing until an apply has happened.
  applied_ = true;
  if (inputs_.focusedId && inputs_.focusedId != lastScrolledFocusedId_) scrollTo(*inputs_.focusedId);
  return result;
}

GridGeometry GridCoordinator::geometry() const {
  QList<int> counts;
  counts.reserve(inputs_.dayGroups.size());
  for (const DayGroup &group : inputs_.dayGroups) counts.append(static_cast<int>(group.photos.size()));
  return GridGeometry(inputs_.thumbSize, viewportWidth_, std::move(counts));
}

// The pointer leads into inputs_ and holds only until the next apply replaces them.
const LibraryPhoto *GridCoordinator::photo(GridIndexPath path) const {
  if (path.section < 0 || path.section >= inputs_.dayGroups.size()) return nullptr;
  const auto &photos = inputs_.dayGroups[path.section].photos;
  if (path.item < 0 || path.item >= photos.size()) return nullptr;
  return &photos[path.item];
}

QList<GridIndexPath> GridCoordinator::flatIndexPaths() const {
  QList<GridIndexPath> paths;
  for (int section = 0; section < inputs_.dayGroups.size(); ++section)
    for (int item = 0; item < inputs_.dayGroups[section].photos.size(); ++item) paths.append({section, item});
  return paths;
}

std::optional<GridIndexPath> GridCoordinator::indexPathOf(const QString &photoId) const {
  for (int section = 0; section < inputs_.dayGroups.size(); ++section) {
    const auto &photos = inputs_.dayGroups[section].photos;
    for (int item = 0; item < photos.size(); ++item)
      if (photos[item].id == photoId) return GridIndexPath{section, item};
  }
  return std::nullopt;
}

std::optional<GridIndexPath> GridCoordinator::focusedIndexPath() const {
  if (inputs_.focusedId)
    if (auto path = indexPathOf(*inputs_.focusedId)) return path;
  // The set has no order, so with several photos selected any one of them may be taken.
  if (!inputs_.selectedIds.isEmpty())
    if (auto path = indexPathOf(*inputs_.selectedIds.cbegin())) return path;
  for (int section = 0; section < inputs_.dayGroups.size(); ++section)
    if (!inputs_.dayGroups[section].photos.isEmpty()) return GridIndexPath{section, 0};
  return std::nullopt;
}

bool GridCoordinator::isSoftFlag(const QString &photoId) const {
  if (!inputs_.showSharpnessBadge) return false;
  const auto found = inputs_.sharpnessScores.constFind(photoId);
  return found != inputs_.sharpnessScores.cend() && *found < SharpnessStore::softFloor;
}

PhotoCullState GridCoordinator::cullState(const QString &photoId) const { return inputs_.cullStates.value(photoId); }

bool GridCoordinator::handleKeyDown(GridKey key, Qt::KeyboardModifiers modifiers) {
  const QList<GridIndexPath> flat = flatIndexPaths();
  if (flat.isEmpty()) return false;
  const std::optional<GridIndexPath> focused = focusedIndexPath();
  if (key == GridKey::open) {
    if (focused) onOpen(*photo(*focused));
    return true;
  }
  int step = 0;
  switch (key) {
    case GridKey::left: step = -1; break;
    case GridKey::right: step = 1; break;
    // Up and down move by a full row's count in the flat list. With 4 columns and days of 5 and 3
    // photos, down from position 2 lands on 6, the second photo of the second day.
    case GridKey::down: step = columnCount(); break;
    case GridKey::up: step = -columnCount(); break;
    case GridKey::open: break;
  }
  if (!focused) return true;
  const auto position = flat.indexOf(*focused);
  if (position < 0) return true;
  // Steps past either end stop at the first or last photo: up from position 1 with 4 columns gives
  // -3, which becomes 0.
  const auto target = std::clamp<qsizetype>(position + step, 0, flat.size() - 1);
  // Copied, because onSelect may bring new inputs and leave the photo pointer dangling.
  const QString id = photo(flat[target])->id;
  onSelect(id, modifiers.testFlag(Qt::ShiftModifier) ? GridSelectionMode::range : GridSelectionMode::replace);
  // Repeated keys continue from here before the new inputs come back.
  inputs_.focusedId = id;
  // Also records the id as scrolled to, so the apply that brings this focus back does not scroll
  // again.
  scrollTo(id);
  return true;
}

void GridCoordinator::click(GridIndexPath path, Qt::KeyboardModifiers modifiers) {
  const LibraryPhoto *clicked = photo(path);
  if (clicked == nullptr) return;
  const GridSelectionMode mode = modifiers.testFlag(Qt::ControlModifier) ? GridSelectionMode::additive
                                 : modifiers.testFlag(Qt::ShiftModifier) ? GridSelectionMode::range
                                                                         : GridSelectionMode::replace;
  onSelect(clicked->id, mode);
}

std::optional<GridContextTargets> GridCoordinator::contextTargets(GridIndexPath path) {
  const LibraryPhoto *clicked = photo(path);
  if (clicked == nullptr) return std::nullopt;
  // Both the id and the membership are taken before onSelect, which may replace the inputs they
  // come from.
  const QString id = clicked->id;
  const bool inSelection = inputs_.selectedIds.contains(id);
  if (!inSelection) onSelect(id, GridSelectionMode::replace);
  // For a photo outside the selection the set is built here, as the new selection need not have
  // come back yet.
  return GridContextTargets{inSelection ? inputs_.selectedIds : QSet<QString>{id}, id};
}

void GridCoordinator::scrollTo(const QString &photoId) {
  if (!applied_) return;
  const auto path = indexPathOf(photoId);
  if (!path) return;
  scrollToItem(*path);
  // Recorded only once the photo was found. A focused photo that is not in the groups yet is tried
  // again at the next apply.
  lastScrolledFocusedId_ = photoId;
}

QList<QUrl> GridCoordinator::prefetchFiles(const QRectF &visible) const {
  const GridGeometry layout = geometry();
  const double reach = visible.height();
  QList<QUrl> files;
  // For a visible range of 600 to 1200 the bands are 0 to 600 and 1200 to 1800. Items that
  // straddle an edge touch the visible part and are left out.
  for (const QRectF band : {QRectF(visible.left(), visible.top() - reach, visible.width(), reach),
                            QRectF(visible.left(), visible.bottom(), visible.width(), reach)})
    for (const GridIndexPath path : layout.itemsIn(band))
      if (!visible.intersects(layout.itemRect(path))) files.append(photo(path)->url);
  return files;
}

}  // namespace vornel::library
