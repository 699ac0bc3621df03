// Local adjustments: adding, selecting, editing and removing masks, painting
// brush strokes into a brush mask, and taking a mask's colour range from the
// photo; heal spots: placing one with its source beside it, moving the
// source, selecting, editing and removing them.

#include "session/mask_spot_editing.h"

#include "kit/future_result.h"
#include "session/crop_mapping.h"
#include "session/edit_session.h"
#include "session/list_selection.h"
#include "session/session_library.h"
#include "session/viewport_state.h"

#include <algorithm>
#include <cmath>

namespace vornel::session {

namespace {

// The brush operations below do nothing unless the selected mask is of this kind.
const QString brushKind = QStringLiteral("brush");
// Below this a delta entry is taken as zero and dropped.
constexpr double deltaThreshold = 1e-6;

}  // namespace

void MaskSpotEditing::addMask(const QString &kind) {
  bridge::LocalMaskM mask;
  mask.kind = kind;
  // Both shapes get a starting geometry whatever the kind, in fractions of the frame: a centred
  // ellipse and a vertical line from 0.15 to 0.85.
  mask.radial = bridge::RadialGeomM{.cx = 0.5, .cy = 0.5, .rx = 0.32, .ry = 0.32, .rot = 0, .feather = 0.5};
  mask.linear = bridge::LinearGeomM{.x1 = 0.5, .y1 = 0.15, .x2 = 0.5, .y2 = 0.85};
  // A non-zero start, so the new mask already carries an adjustment.
  mask.delta = {{QStringLiteral("exposure"), 0.35}};
  bridge::EditDoc next = session_.doc();
  next.masks.append(mask);
  // The new mask is the last entry and becomes the selected one.
  next.selectedMaskIndex = next.masks.size() - 1;
  session_.applyToolEdit(next, QStringLiteral("Add Mask"), true);
}

void MaskSpotEditing::deleteMask(qsizetype index) {
  const bridge::EditDoc &doc = session_.doc();
  if (index < 0 || index >= doc.masks.size()) return;
  // An armed colour pick is meant for the selected mask, so it ends when that mask goes; deleting
  // another mask leaves it armed.
  if (doc.selectedMaskIndex == index) session_.arm(CanvasArm::None);
  bridge::EditDoc next = doc;
  next.masks.removeAt(index);
  // With mask 3 selected, deleting mask 1 moves the selection to 2, and deleting mask 3 clears it.
  next.selectedMaskIndex = selectionAfterRemoval(next.selectedMaskIndex, index);
  session_.applyToolEdit(next, QStringLiteral("Delete Mask"), true);
}

void MaskSpotEditing::clearMasks() {
  session_.arm(CanvasArm::None);
  bridge::EditDoc next = session_.doc();
  next.masks.clear();
  next.selectedMaskIndex.reset();
  session_.applyToolEdit(next, QStringLiteral("Clear Masks"), true);
}

// Choosing the selected mask again deselects it. The selection goes through setDoc without a
// commit or a render request from here.
void MaskSpotEditing::selectMask(std::optional<qsizetype> index) {
  const bridge::EditDoc &doc = session_.doc();
  const std::optional<qint64> wanted = index ? std::optional<qint64>(*index) : std::nullopt;
  // A colour pick armed for one mask must not land on another.
  if (wanted != doc.selectedMaskIndex) session_.arm(CanvasArm::None);
  bridge::EditDoc next = doc;
  next.selectedMaskIndex = toggledSelection(doc.selectedMaskIndex, index);
  session_.setDoc(next);
}

// Returns a copy, so changing it doesn't touch the document; updateSelectedMask is the way to do
// that. A selection outside the list gives nothing.
std::optional<bridge::LocalMaskM> MaskSpotEditing::selectedMask() const {
  const bridge::EditDoc &doc = session_.doc();
  if (!isValidSelection(doc.selectedMaskIndex, doc.masks.size())) return std::nullopt;
  return doc.masks[*doc.selectedMaskIndex];
}

// Runs the change on a copy of the document and then hands the whole copy to applyToolEdit.
// Without a valid selection the change isn't called at all.
void MaskSpotEditing::updateSelectedMask(bool commitNow, const std::function<void(bridge::LocalMaskM &)> &change) {
  const bridge::EditDoc &doc = session_.doc();
  if (!isValidSelection(doc.selectedMaskIndex, doc.masks.size())) return;
  bridge::EditDoc next = doc;
  change(next.masks[*next.selectedMaskIndex]);
  session_.applyToolEdit(next, QStringLiteral("Mask"), commitNow);
}

// The binding looks up the selected mask at each read and write, so it follows the selection and
// isn't tied to the mask that was selected when it was made. With no mask or no session it reads 0
// and ignores writes.
kit::ValueBinding MaskSpotEditing::maskDeltaBinding(const QString &name) {
  const QPointer<EditSession> self(&session_);
  return {
      [self, name] {
        const std::optional<bridge::LocalMaskM> mask = self ? self->selectedMask() : std::nullopt;
        return mask ? mask->delta.value(name, 0.0) : 0.0;
      },
      [self, name](double value) {
        if (!self) return;
        self->updateSelectedMask(false, [&](bridge::LocalMaskM &mask) {
          // Removing the entry instead of storing a tiny number leaves a slider moved back to zero
          // equal to one that was never touched.
          if (std::abs(value) < deltaThreshold)
            mask.delta.remove(name);
          else
            mask.delta.insert(name, value);
        });
      },
  };
}

// Starts a stroke with a single point. The stroke takes its own copy of size, softness and erase
// mode, so later brush settings don't alter it.
void MaskSpotEditing::beginBrushStroke(QPointF point) {
  const std::optional<bridge::LocalMaskM> mask = selectedMask();
  if (!mask || mask->kind != brushKind) return;
  bridge::EditDoc next = session_.doc();
  // selectedMask has already checked the selection, so the index can be used directly.
  next.masks[*next.selectedMaskIndex].brush.strokes.append(bridge::BrushStrokeM{
      .pts = {point.x(), point.y()}, .size = brushSize_, .soft = brushSoft_, .erase = brushErase_});
  session_.applyToolEdit(next, QStringLiteral("Brush"), false);
}

// Extends the last stroke and relies on beginBrushStroke having made it; without a stroke the
// point is dropped.
void MaskSpotEditing::appendBrushPoint(QPointF point) {
  const std::optional<bridge::LocalMaskM> mask = selectedMask();
  if (!mask || mask->kind != brushKind || mask->brush.strokes.isEmpty()) return;
  bridge::EditDoc next = session_.doc();
  // Points lie flat as x, y pairs: (0.2, 0.3) followed by (0.4, 0.5) is stored as 0.2, 0.3, 0.4,
  // 0.5. Both halves must be added together.
  QList<double> &pts = next.masks[*next.selectedMaskIndex].brush.strokes.last().pts;
  pts.append(point.x());
  pts.append(point.y());
  session_.applyToolEdit(next, QStringLiteral("Brush"), false);
}

// The steps before passed false to applyToolEdit; the commit for the stroke as a whole is made
// here.
void MaskSpotEditing::endBrushStroke() {
  const std::optional<bridge::LocalMaskM> mask = selectedMask();
  if (!mask || mask->kind != brushKind) return;
  session_.commit(QStringLiteral("Brush"));
  session_.enqueueRender(false, true);
}

void MaskSpotEditing::clearBrushStrokes() {
  const std::optional<bridge::LocalMaskM> mask = selectedMask();
  if (!mask || mask->kind != brushKind) return;
  bridge::EditDoc next = session_.doc();
  next.masks[*next.selectedMaskIndex].brush.strokes.clear();
  session_.applyToolEdit(next, QStringLiteral("Clear Brush"), true);
}

// Sets the selected mask's colour range to the hue at a point. The sample arrives later, so the
// mask index and photo id are noted now and checked against the session when it does.
void MaskSpotEditing::pickMaskColor(QPointF point) {
  if (!selectedMask()) {
    session_.arm(CanvasArm::None);
    return;
  }
  const qint64 index = *session_.doc().selectedMaskIndex;
  const std::optional<QString> photoId = session_.photoId();
  if (SessionLibrary *library = session_.library()) library->setStatusMessage(QStringLiteral("Sampling mask colour…"));
  kit::onAnswer(&session_, session_.samplePixel(point), [this, index, photoId](std::optional<QList<double>> rgb) {
    // The sample belongs to the photo it was asked of, never to the one
    // opened since.
    if (session_.photoId() != photoId) return;
    // A hue needs three channels; with fewer, or no sample at all, the pick ends with a message.
    if (!rgb || rgb->size() < 3) {
      if (SessionLibrary *library = session_.library())
        library->setStatusMessage(QStringLiteral("Mask colour sample failed"));
      session_.arm(CanvasArm::None);
      return;
    }
    const bridge::EditDoc &doc = session_.doc();
    // While the sample was on its way the pick may have been cancelled, another mask selected or
    // the list shortened. The reply is then dropped without a message.
    if (!session_.viewport().maskColorPickActive() || doc.selectedMaskIndex != index || index >= doc.masks.size())
      return;
    const double hue = hueDegrees((*rgb)[0], (*rgb)[1], (*rgb)[2]);
    bridge::EditDoc next = doc;
    bridge::ColorRangeM &range = next.masks[index].colorRange;
    range.on = true;
    range.hue = hue;
    session_.setDoc(next);
    session_.commit(QStringLiteral("Mask Colour Range"));
    if (SessionLibrary *library = session_.library())
      library->setStatusMessage(QStringLiteral("Mask colour set (%1°)").arg(qint64(std::round(hue))));
    // One successful sample ends the pick. This has to follow the maskColorPickActive check above,
    // which a disarmed pick would fail.
    session_.arm(CanvasArm::None);
    session_.enqueueRender(false, true);
  });
}

// The hue of an RGB colour in degrees from 0 up to 360, as in HSV. Channels are clamped to the
// range 0 to 1 first.
double MaskSpotEditing::hueDegrees(double red, double green, double blue) {
  const double r = std::clamp(red, 0.0, 1.0);
  const double g = std::clamp(green, 0.0, 1.0);
  const double b = std::clamp(blue, 0.0, 1.0);
  const double max = std::max({r, g, b});
  const double d = max - std::min({r, g, b});
  // Greys have no hue and give 0; the test also keeps the divisions below away from zero.
  if (d <= 1e-9) return 0;
  double h;
  // The largest channel picks the sector: red around 0, green around 120, blue around 240. On a
  // tie red goes before green and green before blue.
  if (max == r)
    h = std::fmod((g - b) / d, 6.0);
  else if (max == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  const double hue = 60 * h;
  // Reds leaning to blue come out negative: (1, 0, 0.5) gives -30, which becomes 330.
  return hue < 0 ? hue + 360 : hue;
}

// Stores the spot and its source in fractions of the frame, but works out the source's place in
// the shown picture and maps it back.
void MaskSpotEditing::addSpot(QPointF point) {
  const double x = std::clamp(point.x(), 0.0, 1.0);
  const double y = std::clamp(point.y(), 0.0, 1.0);
  // The source goes beside the spot on the picture the photographer sees,
  // whatever the crop turned the frame's rows into.
  const CropMapping shown(session_.shownCrop(), QSize(int(session_.photoWidth()), int(session_.photoHeight())));
  const QPointF spot = shown.pictureAt({x, y});
  // Far enough that the source circle does not overlap the spot's own: a
  // fraction of the frame's width, measured across the picture.
  const double widths =
      shown.pictureSize().width() > 0 ? double(session_.photoWidth()) / shown.pictureSize().width() : 1.0;
  // Two and a half radii leave half a radius between the circles, and small spots still get 0.08.
  // A radius of 0.02 with widths at 2 gives an offset of 0.16.
  const double offset = std::max(2.5 * spotRadius_, 0.08) * widths;
  // The source goes to the left, or to the right if it would leave the picture. With an offset of
  // 0.16 a spot at 0.5 gets its source at 0.34, and one at 0.1 gets it at 0.26.
  const double across = std::clamp(spot.x() - offset >= 0 ? spot.x() - offset : spot.x() + offset, 0.0, 1.0);
  const QPointF source = shown.frameAt({across, std::clamp(spot.y(), 0.0, 1.0)});
  bridge::EditDoc next = session_.doc();
  next.spots.append(bridge::SpotHealM{.dx = x,
                                      .dy = y,
                                      .sx = std::clamp(source.x(), 0.0, 1.0),
                                      .sy = std::clamp(source.y(), 0.0, 1.0),
                                      .radius = spotRadius_,
                                      .feather = spotFeather_});
  next.selectedSpotIndex = next.spots.size() - 1;
  session_.applyToolEdit(next, QStringLiteral("Add Spot"), true);
}

// Moves the source of the selected spot and leaves the spot itself in place. The point is in
// fractions of the frame and is clamped to it.
void MaskSpotEditing::setSpotSource(QPointF point) {
  const bridge::EditDoc &doc = session_.doc();
  if (!isValidSelection(doc.selectedSpotIndex, doc.spots.size())) return;
  bridge::EditDoc next = doc;
  bridge::SpotHealM &spot = next.spots[*next.selectedSpotIndex];
  spot.sx = std::clamp(point.x(), 0.0, 1.0);
  spot.sy = std::clamp(point.y(), 0.0, 1.0);
  session_.applyToolEdit(next, QStringLiteral("Spot"), false);
}

void MaskSpotEditing::deleteSpot(qsizetype index) {
  const bridge::EditDoc &doc = session_.doc();
  if (index < 0 || index >= doc.spots.size()) return;
  bridge::EditDoc next = doc;
  next.spots.removeAt(index);
  // The selection follows its spot when an earlier one is removed, and is cleared when the
  // selected spot itself goes.
  next.selectedSpotIndex = selectionAfterRemoval(next.selectedSpotIndex, index);
  session_.applyToolEdit(next, QStringLiteral("Delete Spot"), true);
}

void MaskSpotEditing::clearSpots() {
  bridge::EditDoc next = session_.doc();
  next.spots.clear();
  next.selectedSpotIndex.reset();
  session_.applyToolEdit(next, QStringLiteral("Clear Spots"), true);
}

// Toggles like selectMask, but leaves the canvas mode alone.
void MaskSpotEditing::selectSpot(std::optional<qsizetype> index) {
  bridge::EditDoc next = session_.doc();
  next.selectedSpotIndex = toggledSelection(next.selectedSpotIndex, index);
  session_.setDoc(next);
}

std::optional<bridge::SpotHealM> MaskSpotEditing::selectedSpot() const {
  const bridge::EditDoc &doc = session_.doc();
  if (!isValidSelection(doc.selectedSpotIndex, doc.spots.size())) return std::nullopt;
  return doc.spots[*doc.selectedSpotIndex];
}

// The counterpart of updateSelectedMask for spots: the change works on a copy, and commitNow is
// passed on to applyToolEdit.
void MaskSpotEditing::updateSelectedSpot(bool commitNow, const std::function<void(bridge::SpotHealM &)> &change) {
  const bridge::EditDoc &doc = session_.doc();
  if (!isValidSelection(doc.selectedSpotIndex, doc.spots.size())) return;
  bridge::EditDoc next = doc;
  change(next.spots[*next.selectedSpotIndex]);
  session_.applyToolEdit(next, QStringLiteral("Spot"), commitNow);
}

// This and the setters below change the tool's settings, not the document. The next stroke or spot
// takes them over, while existing ones keep the values they were made with.
void MaskSpotEditing::setBrushSize(double size) { session_.assign(brushSize_, size, &EditSession::brushSizeChanged); }
void MaskSpotEditing::setBrushSoft(double softness) {
  session_.assign(brushSoft_, softness, &EditSession::brushSoftChanged);
}
void MaskSpotEditing::setBrushErase(bool erase) {
  session_.assign(brushErase_, erase, &EditSession::brushEraseChanged);
}
void MaskSpotEditing::setSpotRadius(double radius) {
  session_.assign(spotRadius_, radius, &EditSession::spotRadiusChanged);
}
void MaskSpotEditing::setSpotFeather(double feather) {
  session_.assign(spotFeather_, feather, &EditSession::spotFeatherChanged);
}

}  // namespace vornel::session
