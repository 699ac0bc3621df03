// Masks, brush strokes and heal spots are the mask and spot editing's.

#include "session/edit_session.h"
#include "session/mask_spot_editing.h"

namespace vornel::session {

// Passes mask, brush and heal spot work to maskSpots_, which also holds the tool settings such as
// brush size and spot radius. Nothing is checked or clamped on the way, and there is no test for a
// photo still opening at this level. nudgeCanvas reads and sets the brush size through these
// methods, but edits masks and spots directly in a copy of the document.
double EditSession::brushSize() const { return maskSpots_->brushSize(); }
double EditSession::brushSoft() const { return maskSpots_->brushSoft(); }
bool EditSession::brushErase() const { return maskSpots_->brushErase(); }
double EditSession::spotRadius() const { return maskSpots_->spotRadius(); }
double EditSession::spotFeather() const { return maskSpots_->spotFeather(); }
// The value goes on as given. nudgeCanvas limits it to 0.02–0.6 before calling.
void EditSession::setBrushSize(double size) { maskSpots_->setBrushSize(size); }
void EditSession::setBrushSoft(double softness) { maskSpots_->setBrushSoft(softness); }
void EditSession::setBrushErase(bool erase) { maskSpots_->setBrushErase(erase); }
void EditSession::setSpotRadius(double radius) { maskSpots_->setSpotRadius(radius); }
void EditSession::setSpotFeather(double feather) { maskSpots_->setSpotFeather(feather); }

void EditSession::addMask(const QString &kind) { maskSpots_->addMask(kind); }
void EditSession::deleteMask(qsizetype index) { maskSpots_->deleteMask(index); }
void EditSession::clearMasks() { maskSpots_->clearMasks(); }
void EditSession::selectMask(std::optional<qsizetype> index) { maskSpots_->selectMask(index); }
// Returned by value, so changing the result leaves the document as it was; edits go through
// updateSelectedMask.
std::optional<bridge::LocalMaskM> EditSession::selectedMask() const { return maskSpots_->selectedMask(); }
// The callback gets a mutable reference and changes the mask in place, so it has no result to
// return.
void EditSession::updateSelectedMask(bool commitNow, const std::function<void(bridge::LocalMaskM &)> &change) {
  maskSpots_->updateSelectedMask(commitNow, change);
}
kit::ValueBinding EditSession::maskDeltaBinding(const QString &name) { return maskSpots_->maskDeltaBinding(name); }
// A stroke is one begin, then its appended points, then one end, in that order.
void EditSession::beginBrushStroke(QPointF point) { maskSpots_->beginBrushStroke(point); }
void EditSession::appendBrushPoint(QPointF point) { maskSpots_->appendBrushPoint(point); }
void EditSession::endBrushStroke() { maskSpots_->endBrushStroke(); }
void EditSession::clearBrushStrokes() { maskSpots_->clearBrushStrokes(); }
void EditSession::pickMaskColor(QPointF point) { maskSpots_->pickMaskColor(point); }
// Needs no session state: it calls the class function directly, not through maskSpots_.
double EditSession::hueDegrees(double red, double green, double blue) {
  return MaskSpotEditing::hueDegrees(red, green, blue);
}

void EditSession::addSpot(QPointF point) { maskSpots_->addSpot(point); }
void EditSession::setSpotSource(QPointF point) { maskSpots_->setSpotSource(point); }
void EditSession::deleteSpot(qsizetype index) { maskSpots_->deleteSpot(index); }
void EditSession::clearSpots() { maskSpots_->clearSpots(); }
void EditSession::selectSpot(std::optional<qsizetype> index) { maskSpots_->selectSpot(index); }
// A copy as well, empty when there is no selected spot; updateSelectedSpot makes the changes.
std::optional<bridge::SpotHealM> EditSession::selectedSpot() const { return maskSpots_->selectedSpot(); }
void EditSession::updateSelectedSpot(bool commitNow, const std::function<void(bridge::SpotHealM &)> &change) {
  maskSpots_->updateSelectedSpot(commitNow, change);
}

}  // namespace vornel::session
