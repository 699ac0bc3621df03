/*
 * Tests and sanitises a crop, resolves it to whole pixels and carries it through JSON.
 * pixelWindow() and rendered() both start from clamped(), so they accept out-of-range records,
 * while isIdentity() and isStraight() read the fields as they stand. Reading from JSON does not
 * clamp either, so a loaded crop holds whatever numbers were stored.
 */
#include "document/crop.h"

#include "document/json_support.h"
#include "document/finite.h"

#include "base/crop_window.h"

#include <algorithm>
#include <cmath>

namespace vornel::bridge {

namespace {
constexpr double kCropNear = 1e-6;
constexpr double kFull = 0.999999;
}  // namespace

// x and y are compared without an absolute value, in line with clamped(), which moves a negative
// origin to 0. Four quarter turns count as none.
bool CropM::isIdentity() const {
  // Comparisons are written so that a NaN fails every one of them.
  return x <= kCropNear && y <= kCropNear && w >= kFull && h >= kFull && std::fabs(angle) <= kCropNear &&
         (rotateQuarters & 3) == 0 && std::fabs(horizontal) <= kCropNear && std::fabs(vertical) <= kCropNear;
}

CropM CropM::clamped() const {
  CropM out;
  // The size is settled first because the origin's upper limit depends on it: x 0.9 with w 0.4
  // becomes x 0.6.
  out.w = std::clamp(finiteOr(w, 1.0), 0.05, 1.0);
  out.h = std::clamp(finiteOr(h, 1.0), 0.05, 1.0);
  out.x = std::min(std::max(finiteOr(x, 0.0), 0.0), 1.0 - out.w);
  out.y = std::min(std::max(finiteOr(y, 0.0), 0.0), 1.0 - out.h);
  out.angle = std::clamp(finiteOr(angle, 0.0), -45.0, 45.0);
  // The mask also folds negative turns into 0…3: -1 & 3 is 3, where -1 % 4 would be -1.
  out.rotateQuarters = rotateQuarters & 3;
  out.horizontal = std::clamp(finiteOr(horizontal, 0.0), -100.0, 100.0);
  out.vertical = std::clamp(finiteOr(vertical, 0.0), -100.0, 100.0);
  return out;
}

bool CropM::isStraight() const {
  return std::fabs(angle) <= kCropNear && std::fabs(horizontal) <= kCropNear && std::fabs(vertical) <= kCropNear;
}

QRect CropM::pixelWindow(QSize photo) const {
  // Returns before the sides are cast to unsigned, where a negative one would become huge.
  if (photo.isEmpty()) return QRect(QPoint(0, 0), photo);
  const CropM c = clamped();
  if (c.rotateQuarters % 2 == 1) photo.transpose();
  // The engine reads the crop in single precision: the same fractions here
  // round to the same pixels.
  const vornel::crop::PixelWindow window = vornel::crop::pixel_window(
      float(c.x), float(c.y), float(c.w), float(c.h), std::uint32_t(photo.width()), std::uint32_t(photo.height()));
  return QRect(int(window.x), int(window.y), int(window.width), int(window.height));
}

CropM CropM::rendered(QSize photo) const {
  CropM crop = clamped();
  if (!crop.isStraight() || photo.isEmpty()) return crop;
  const QRect window = pixelWindow(photo);
  // Swapped only after pixelWindow(), which swaps its own copy; doing it earlier would turn the
  // sides twice.
  if (crop.rotateQuarters % 2 == 1) photo.transpose();
  // Fractions are rebuilt from the pixels cut: w 0.3333 of a 1000 pixel side cuts 333 pixels and
  // becomes 0.333.
  crop.x = double(window.x()) / photo.width();
  crop.y = double(window.y()) / photo.height();
  crop.w = double(window.width()) / photo.width();
  crop.h = double(window.height()) / photo.height();
  return crop;
}

void to_json(Json &out, const CropM &crop) {
  out = Json{{"x", crop.x},
             {"y", crop.y},
             {"w", crop.w},
             {"h", crop.h},
             {"angle", crop.angle},
             {"rotateQuarters", crop.rotateQuarters},
             {"horizontal", crop.horizontal},
             {"vertical", crop.vertical}};
}

void from_json(const Json &in, CropM &crop) {
  crop.x = readMember<double>(in, "x");
  crop.y = readMember<double>(in, "y");
  crop.w = readMember<double>(in, "w");
  crop.h = readMember<double>(in, "h");
  crop.angle = readMember<double>(in, "angle");
  crop.rotateQuarters = readOptionalMember<qint64>(in, "rotateQuarters").value_or(0);
  crop.horizontal = readOptionalMember<double>(in, "horizontal").value_or(0);
  crop.vertical = readOptionalMember<double>(in, "vertical").value_or(0);
}

}  // namespace vornel::bridge
