#pragma once

#include "document/json_fwd.h"

#include <QRect>
#include <QSize>

namespace vornel::bridge {

// Crop rectangle (fractions of the image) and geometry.
struct CropM {
  double x = 0;
  double y = 0;
  double w = 1;
  double h = 1;
  double angle = 0;           // straightening, degrees
  qint64 rotateQuarters = 0;  // only its value modulo 4 counts
  double horizontal = 0;      // keystone, -100…100
  double vertical = 0;

  // The one identity test for crops; a NaN anywhere makes it false.
  bool isIdentity() const;
  // Finite, inside the image, angle within ±45°, quarters 0…3, keystone ±100.
  CropM clamped() const;
  // Neither straightened nor keystoned: the engine then cuts whole pixels
  // out of the turned photo, where it samples a turned rectangle otherwise.
  bool isStraight() const;
  // The whole pixels of the turned photo (odd quarter turns swap the sides
  // of `photo`) that the engine cuts for the clamped crop, by the engine's
  // own rule: each leading edge on the nearest pixel edge, each side the
  // nearest whole number of pixels, at least 1. Its size is that of the
  // picture of any crop, straight or not, before a resize.
  QRect pixelWindow(QSize photo) const;
  QSize outputSize(QSize photo) const { return pixelWindow(photo).size(); }
  // The crop as the engine renders it from a photo of `photo` pixels:
  // clamped, and a straight crop's rectangle moved onto the pixels it cuts.
  CropM rendered(QSize photo) const;

  bool operator==(const CropM &) const = default;
};

// Reading takes a missing or null rotateQuarters, horizontal or vertical as 0.
void to_json(Json &out, const CropM &crop);
void from_json(const Json &in, CropM &crop);

}  // namespace vornel::bridge
