/*
 * Carries a LUT to and from JSON, writing its bytes as plain numbers and refusing numbers that do
 * not fit a byte when reading.
 */
#include "document/creative_lut.h"

#include "document/json_support.h"

namespace vornel::bridge {

void to_json(Json &out, const CreativeLutM &lut) {
  Json bytes = Json::array();
  // char may be signed: without the cast, the byte 0xFF could be written as -1 instead of 255.
  for (const char byte : lut.data) bytes.push_back(static_cast<unsigned char>(byte));
  out = Json{{"size", lut.size}, {"data", std::move(bytes)}, {"amount", lut.amount}};
}

void from_json(const Json &in, CreativeLutM &lut) {
  lut.size = readMember<qint64>(in, "size");
  const QList<qint64> bytes = readMember<QList<qint64>>(in, "data");
  lut.data.clear();
  lut.data.reserve(bytes.size());
  for (const qint64 byte : bytes) {
    // Checked before the narrowing cast, which would turn 256 into 0. The throw leaves `lut`
    // partly filled.
    if (byte < 0 || byte > 255) throw DecodeError("LUT byte out of range");
    lut.data.append(static_cast<char>(byte));
  }
  lut.amount = readMember<double>(in, "amount");
}

}  // namespace vornel::bridge
