#include "bridge/engine_lut_cache.h"

#include <QMutexLocker>

#include <array>
#include <cstdio>

namespace vornel::bridge {

std::optional<std::string> cubeText(const CreativeLutM &lut) {
  const qint64 n = lut.size;
  if (n < 2 || n > 64 || lut.data.size() != 4 * n * n * n) return std::nullopt;
  // Six decimals keep byte / 255 within 1.3e-4 of the byte once the reader
  // scales it back, well inside its rounding.
  static const std::array<std::string, 256> components = [] {
    std::array<std::string, 256> texts;
    for (int byte = 0; byte < 256; ++byte) {
      char text[16];
      std::snprintf(text, sizeof text, "%.6f", byte / 255.0);
      texts[byte] = text;
    }
    return texts;
  }();
  std::string text = "LUT_3D_SIZE " + std::to_string(n) + "\n";
  text.reserve(text.size() + std::size_t(n * n * n) * 27);
  const auto *bytes = reinterpret_cast<const unsigned char *>(lut.data.constData());
  // The file lists red fastest, then green, then blue; the atlas puts the
  // point (r, g, b) at row g, column b·n + r.
  for (qint64 b = 0; b < n; ++b)
    for (qint64 g = 0; g < n; ++g)
      for (qint64 r = 0; r < n; ++r) {
        const unsigned char *texel = bytes + 4 * (g * n * n + b * n + r);
        if (texel[3] != 255) return std::nullopt;
        text += components[texel[0]];
        text += ' ';
        text += components[texel[1]];
        text += ' ';
        text += components[texel[2]];
        text += '\n';
      }
  return text;
}

EngineLutCache::Entry *EngineLutCache::find(const CreativeLutM &lut) {
  for (Entry &entry : entries_)
    if (entry.size == lut.size && entry.data == lut.data) return &entry;
  return nullptr;
}

EngineLutCache::Lookup EngineLutCache::lookup(const CreativeLutM &lut) {
  const QMutexLocker lock(&mutex_);
  if (const Entry *entry = find(lut)) return {.id = entry->id, .registerNow = false, .pending = !entry->settled};
  entries_.append({.size = lut.size, .data = lut.data, .id = std::nullopt, .settled = false});
  return {.id = std::nullopt, .registerNow = true, .pending = false};
}

std::optional<QString> EngineLutCache::idFor(const CreativeLutM &lut) {
  const QMutexLocker lock(&mutex_);
  const Entry *entry = find(lut);
  return entry ? entry->id : std::nullopt;
}

void EngineLutCache::settle(const CreativeLutM &lut, std::optional<QString> id) {
  const QMutexLocker lock(&mutex_);
  if (Entry *entry = find(lut)) {
    entry->id = std::move(id);
    entry->settled = true;
  }
}

}  // namespace vornel::bridge
