#pragma once

#include "bridge/json_fwd.h"

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>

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

// The request of the calls that take a .cube file's text (valid UTF-8),
// built in one piece: the text is ten megabytes for a 64-point table.
std::string cubeRequest(std::string_view utf8Text);

// The table in the .cube parser's enveloped answer; nothing for an "err"
// answer or one that does not decode. Reads as decodedFromAnswer would, but
// puts the "data" integers straight into bytes: as a JSON tree a 64³ table
// is a million nodes, built, copied and freed.
std::optional<CreativeLutM> creativeLutFromAnswer(std::string_view answer);

}  // namespace vornel::bridge
