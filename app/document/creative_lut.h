#pragma once

#include "document/json_fwd.h"

#include <QByteArray>

namespace vornel::bridge {

// A creative 3D LUT as the engine's .cube reader produced it: `size`³ texels
// of red, green, blue, 255. The application keeps the bytes as received and
// sends them back unchanged.
struct CreativeLutM {
  qint64 size = 0;
  QByteArray data{};
  double amount = 1;

  bool operator==(const CreativeLutM &) const = default;
};

// `data` travels as an array of integers 0…255.
void to_json(Json &out, const CreativeLutM &lut);
void from_json(const Json &in, CreativeLutM &lut);

}  // namespace vornel::bridge
