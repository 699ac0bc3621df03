#pragma once

// The crop of an edit as requests carry it under "crop". Sanitising and
// applying it live beside it in the crop module.

#include <cstdint>

namespace vornel::crop {

struct CropState {
  float x = 0;  // rectangle, as fractions of the turned image
  float y = 0;
  float w = 1;
  float h = 1;
  float angle = 0;                   // straightening, degrees
  std::uint8_t rotate_quarters = 0;  // clockwise quarter turns
  float horizontal = 0;              // keystone, -100..100
  float vertical = 0;
  bool flip_horizontal = false;
  bool flip_vertical = false;
};

// Key list for the JSON reader (json/reader.h), in its fixed order.
template <class F>
void json_fields(F &f, CropState &c) {
  f.record("CropState");
  f.field("x", c.x);
  f.field("y", c.y);
  f.field("w", c.w);
  f.field("h", c.h);
  f.field("angle", c.angle);
  f.defaulted("rotateQuarters", c.rotate_quarters);
  f.defaulted("horizontal", c.horizontal);
  f.defaulted("vertical", c.vertical);
  f.defaulted("flipHorizontal", c.flip_horizontal);
  f.defaulted("flipVertical", c.flip_vertical);
}

}  // namespace vornel::crop
