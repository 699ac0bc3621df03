// Local adjustments: adding, selecting, editing and removing masks, painting
// brush strokes into a brush mask, and taking a mask's colour range from the
// photo.

#include "session/answer_on.h"
#include "session/edit_session.h"
#include "session/list_selection.h"
#include "session/session_library.h"
#include "session/viewport_state.h"

#include <algorithm>
#include <cmath>

namespace vornel::session {

namespace {

const QString brushKind = QStringLiteral("brush");
// Below this a delta entry is taken as zero and dropped.
constexpr double deltaThreshold = 1e-6;

}  // namespace

void EditSession::addMask(const QString &kind) {
  bridge::LocalMaskM mask;
  mask.kind = kind;
  mask.radial = bridge::RadialGeomM{.cx = 0.5, .cy = 0.5, .rx = 0.32, .ry = 0.32, .rot = 0, .feather = 0.5};
  mask.linear = bridge::LinearGeomM{.x1 = 0.5, .y1 = 0.15, .x2 = 0.5, .y2 = 0.85};
  mask.delta = {{QStringLiteral("exposure"), 0.35}};
  bridge::EditDoc next = doc_;
  next.masks.append(mask);
  next.selectedMaskIndex = next.masks.size() - 1;
  applyToolEdit(next, QStringLiteral("Add Mask"), true);
}

void EditSession::deleteMask(qsizetype index) {
  if (index < 0 || index >= doc_.masks.size()) return;
  if (doc_.selectedMaskIndex == index) arm(CanvasArm::None);
  bridge::EditDoc next = doc_;
  next.masks.removeAt(index);
  next.selectedMaskIndex = selectionAfterRemoval(next.selectedMaskIndex, index);
  applyToolEdit(next, QStringLiteral("Delete Mask"), true);
}

void EditSession::clearMasks() {
  arm(CanvasArm::None);
  bridge::EditDoc next = doc_;
  next.masks.clear();
  next.selectedMaskIndex.reset();
  applyToolEdit(next, QStringLiteral("Clear Masks"), true);
}

void EditSession::selectMask(std::optional<qsizetype> index) {
  const std::optional<qint64> wanted = index ? std::optional<qint64>(*index) : std::nullopt;
  // A colour pick armed for one mask must not land on another.
  if (wanted != doc_.selectedMaskIndex) arm(CanvasArm::None);
  bridge::EditDoc next = doc_;
  next.selectedMaskIndex = toggledSelection(doc_.selectedMaskIndex, index);
  setDoc(next);
}

std::optional<bridge::LocalMaskM> EditSession::selectedMask() const {
  if (!isValidSelection(doc_.selectedMaskIndex, doc_.masks.size())) return std::nullopt;
  return doc_.masks[*doc_.selectedMaskIndex];
}

void EditSession::updateSelectedMask(bool commitNow, const std::function<void(bridge::LocalMaskM &)> &change) {
  if (!isValidSelection(doc_.selectedMaskIndex, doc_.masks.size())) return;
  bridge::EditDoc next = doc_;
  change(next.masks[*next.selectedMaskIndex]);
  applyToolEdit(next, QStringLiteral("Mask"), commitNow);
}

kit::ValueBinding EditSession::maskDeltaBinding(const QString &name) {
  const QPointer<EditSession> self(this);
  return {
      [self, name] {
        const std::optional<bridge::LocalMaskM> mask = self ? self->selectedMask() : std::nullopt;
        return mask ? mask->delta.value(name, 0.0) : 0.0;
      },
      [self, name](double value) {
        if (!self) return;
        self->updateSelectedMask(false, [&](bridge::LocalMaskM &mask) {
          if (std::abs(value) < deltaThreshold)
            mask.delta.remove(name);
          else
            mask.delta.insert(name, value);
        });
      },
  };
}

void EditSession::beginBrushStroke(QPointF point) {
  const std::optional<bridge::LocalMaskM> mask = selectedMask();
  if (!mask || mask->kind != brushKind) return;
  bridge::EditDoc next = doc_;
  next.masks[*next.selectedMaskIndex].brush.strokes.append(bridge::BrushStrokeM{
      .pts = {point.x(), point.y()}, .size = brushSize_, .soft = brushSoft_, .erase = brushErase_});
  applyToolEdit(next, QStringLiteral("Brush"), false);
}

void EditSession::appendBrushPoint(QPointF point) {
  const std::optional<bridge::LocalMaskM> mask = selectedMask();
  if (!mask || mask->kind != brushKind || mask->brush.strokes.isEmpty()) return;
  bridge::EditDoc next = doc_;
  QList<double> &pts = next.masks[*next.selectedMaskIndex].brush.strokes.last().pts;
  pts.append(point.x());
  pts.append(point.y());
  applyToolEdit(next, QStringLiteral("Brush"), false);
}

void EditSession::endBrushStroke() {
  const std::optional<bridge::LocalMaskM> mask = selectedMask();
  if (!mask || mask->kind != brushKind) return;
  commit(QStringLiteral("Brush"));
  enqueueRender(false, true);
}

void EditSession::clearBrushStrokes() {
  const std::optional<bridge::LocalMaskM> mask = selectedMask();
  if (!mask || mask->kind != brushKind) return;
  bridge::EditDoc next = doc_;
  next.masks[*next.selectedMaskIndex].brush.strokes.clear();
  applyToolEdit(next, QStringLiteral("Clear Brush"), true);
}

void EditSession::pickMaskColor(QPointF point) {
  if (!selectedMask()) {
    arm(CanvasArm::None);
    return;
  }
  const qint64 index = *doc_.selectedMaskIndex;
  const std::optional<QString> photoId = photoId_;
  if (SessionLibrary *library = this->library()) library->setStatusMessage(QStringLiteral("Sampling mask colour…"));
  answerOn(this, samplePixel(point), [this, index, photoId](std::optional<QList<double>> rgb) {
    // The sample belongs to the photo it was asked of, never to the one
    // opened since.
    if (photoId_ != photoId) return;
    if (!rgb || rgb->size() < 3) {
      if (SessionLibrary *library = this->library())
        library->setStatusMessage(QStringLiteral("Mask colour sample failed"));
      arm(CanvasArm::None);
      return;
    }
    if (!viewport_->maskColorPickActive() || doc_.selectedMaskIndex != index || index >= doc_.masks.size()) return;
    const double hue = hueDegrees((*rgb)[0], (*rgb)[1], (*rgb)[2]);
    bridge::EditDoc next = doc_;
    bridge::ColorRangeM &range = next.masks[index].colorRange;
    range.on = true;
    range.hue = hue;
    setDoc(next);
    commit(QStringLiteral("Mask Colour Range"));
    if (SessionLibrary *library = this->library())
      library->setStatusMessage(QStringLiteral("Mask colour set (%1°)").arg(qint64(std::round(hue))));
    arm(CanvasArm::None);
    enqueueRender(false, true);
  });
}

double EditSession::hueDegrees(double red, double green, double blue) {
  const double r = std::clamp(red, 0.0, 1.0);
  const double g = std::clamp(green, 0.0, 1.0);
  const double b = std::clamp(blue, 0.0, 1.0);
  const double max = std::max({r, g, b});
  const double d = max - std::min({r, g, b});
  if (d <= 1e-9) return 0;
  double h;
  if (max == r)
    h = std::fmod((g - b) / d, 6.0);
  else if (max == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  const double hue = 60 * h;
  return hue < 0 ? hue + 360 : hue;
}

}  // namespace vornel::session
