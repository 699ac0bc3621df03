// The crop and its geometry: slider bindings, the overlay's live crop, the
// aspect presets and the quarter turns.

#include "document/crop_fit.h"
#include "session/edit_session.h"

#include <cmath>

namespace vornel::session {

std::optional<double> EditSession::cropAspect(const bridge::CropM &crop) const {
  return bridge::shownAspect(crop, photoWidth_, photoHeight_);
}

void EditSession::installCrop(const bridge::CropM &crop, const QString &label, bool coalesced) {
  bridge::EditDoc next = doc_;
  // The engine repeats the photo's edge pixels under a frame that leaves it.
  const std::optional<double> aspect = cropAspect(crop);
  next.crop = aspect ? bridge::cropFrameKeptInside(crop, *aspect) : crop.clamped();
  setDoc(next);
  if (coalesced) {
    commitSoon(label, std::nullopt);
  } else {
    commit(label);
  }
  enqueueRender(false, true);
}

kit::ValueBinding EditSession::cropBinding(double bridge::CropM::*member) {
  const QPointer<EditSession> self(this);
  return {
      [self, member] { return self ? self->doc_.crop.*member : bridge::CropM{}.*member; },
      [self, member](double value) {
        if (!self) return;
        const bridge::CropM &current = self->doc_.crop;
        bridge::CropM crop = current;
        crop.*member = value;
        crop = crop.clamped();
        // A turned frame stops at the photo's edge; a new angle refits it.
        if (const std::optional<double> aspect = self->cropAspect(crop))
          crop = member == &bridge::CropM::angle ? bridge::cropStraightened(current, crop.angle, *aspect)
                                                 : bridge::cropApproached(current, crop, *aspect);
        self->installCrop(crop, QStringLiteral("Crop"), true);
      },
  };
}

void EditSession::setCrop(const bridge::CropM &crop) { installCrop(crop, QStringLiteral("Crop"), true); }

void EditSession::resetCrop() { installCrop(bridge::CropM{}, QStringLiteral("Reset Crop"), false); }

void EditSession::applyAspect(std::optional<double> ratio) {
  const bridge::CropM &current = doc_.crop;
  bridge::CropM crop = current;
  crop.horizontal = 0;
  crop.vertical = 0;
  // A ratio that is not a positive number has no shape to fit: the whole
  // frame, as for a free aspect.
  const std::optional<double> shown = cropAspect(current);
  const bool fits = ratio && std::isfinite(*ratio) && *ratio > 0 && shown;
  if (!fits) {
    crop.x = 0, crop.y = 0, crop.w = 1, crop.h = 1;
    installCrop(crop, QStringLiteral("Crop"), false);
    return;
  }
  const double frame = *shown;
  double width = current.w;
  double height = current.w * frame / *ratio;
  if (height > 1) {
    height = 1;
    width = *ratio / frame;
  }
  crop.x = current.x + current.w / 2 - width / 2;
  crop.y = current.y + current.h / 2 - height / 2;
  crop.w = width;
  crop.h = height;
  installCrop(crop, QStringLiteral("Crop"), false);
}

void EditSession::rotateQuarter(int quarters) {
  bridge::CropM crop = doc_.crop;
  crop.x = 0, crop.y = 0, crop.w = 1, crop.h = 1;
  crop.rotateQuarters = (((crop.rotateQuarters + quarters) % 4) + 4) % 4;
  installCrop(crop, QStringLiteral("Rotate"), false);
}

}  // namespace vornel::session
