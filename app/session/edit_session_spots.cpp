// Heal spots: placing one with its source beside it, moving the source,
// selecting, editing and removing them.

#include "session/edit_session.h"
#include "session/list_selection.h"

#include <algorithm>

namespace vornel::session {

// Positions are fractions of the picture, held within 0 to 1. The new spot is selected, so a
// following setSpotSource() moves its source.
void EditSession::addSpot(QPointF point) {
  const double x = std::clamp(point.x(), 0.0, 1.0);
  const double y = std::clamp(point.y(), 0.0, 1.0);
  // Far enough that the source circle does not overlap the spot's own.
  const double offset = std::max(2.5 * spotRadius_, 0.08);
  // The source goes to the left unless that would leave the picture. With radius 0.05 the offset
  // is 0.125, so x = 0.1 would give -0.025 and the source goes to 0.225 instead.
  const double sx = std::clamp(x - offset >= 0 ? x - offset : x + offset, 0.0, 1.0);
  bridge::EditDoc next = doc_;
  next.spots.append(
      bridge::SpotHealM{.dx = x, .dy = y, .sx = sx, .sy = y, .radius = spotRadius_, .feather = spotFeather_});
  next.selectedSpotIndex = next.spots.size() - 1;
  applyToolEdit(next, QStringLiteral("Add Spot"), true);
}

void EditSession::setSpotSource(QPointF point) {
  if (!isValidSelection(doc_.selectedSpotIndex, doc_.spots.size())) return;
  // Edits go to a copy, so applyToolEdit() receives the whole new document while doc_ still holds
  // the old one.
  bridge::EditDoc next = doc_;
  bridge::SpotHealM &spot = next.spots[*next.selectedSpotIndex];
  spot.sx = std::clamp(point.x(), 0.0, 1.0);
  spot.sy = std::clamp(point.y(), 0.0, 1.0);
  applyToolEdit(next, QStringLiteral("Spot"), false);
}

void EditSession::deleteSpot(qsizetype index) {
  if (index < 0 || index >= doc_.spots.size()) return;
  bridge::EditDoc next = doc_;
  next.spots.removeAt(index);
  // Later spots move down by one, so the selection has to be adjusted to the removed index.
  next.selectedSpotIndex = selectionAfterRemoval(next.selectedSpotIndex, index);
  applyToolEdit(next, QStringLiteral("Delete Spot"), true);
}

void EditSession::clearSpots() {
  bridge::EditDoc next = doc_;
  next.spots.clear();
  next.selectedSpotIndex.reset();
  applyToolEdit(next, QStringLiteral("Clear Spots"), true);
}

void EditSession::selectSpot(std::optional<qsizetype> index) {
  bridge::EditDoc next = doc_;
  next.selectedSpotIndex = toggledSelection(doc_.selectedSpotIndex, index);
  // Selecting changes no pixels, so neither a commit nor a render is requested here.
  setDoc(next);
}

std::optional<bridge::SpotHealM> EditSession::selectedSpot() const {
  if (!isValidSelection(doc_.selectedSpotIndex, doc_.spots.size())) return std::nullopt;
  return doc_.spots[*doc_.selectedSpotIndex];
}

void EditSession::updateSelectedSpot(bool commitNow, const std::function<void(bridge::SpotHealM &)> &change) {
  if (!isValidSelection(doc_.selectedSpotIndex, doc_.spots.size())) return;
  bridge::EditDoc next = doc_;
  // The callback gets a reference into the local copy, which is valid only during the call and
  // must not be kept.
  change(next.spots[*next.selectedSpotIndex]);
  applyToolEdit(next, QStringLiteral("Spot"), commitNow);
}

}  // namespace vornel::session
