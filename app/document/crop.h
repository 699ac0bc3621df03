#pragma once

#include "document/json_fwd.h"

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
  // The pixels this crop cuts from a photo of `photo` pixels, as the engine
  // exports them before any resize: odd quarter turns swap the sides, then
  // each side is the rounded fraction of the turned side, at least 1.
  QSize outputSize(QSize photo) const;

  bool operator==(const CropM &) const = default;
};

// Reading takes a missing or null rotateQuarters, horizontal or vertical as 0.
void to_json(Json &out, const CropM &crop);
void from_json(const Json &in, CropM &crop);

}  // namespace vornel::bridge
