/*
 * Ties the collision policies and colour spaces to a raw string and a label for display. One table
 * per enum feeds the lists of choices, the texts and the way back from a raw string, through
 * templates shared by both. A new value therefore needs a row in its table to be listed and
 * recognised.
 */
#include "export/export_choices.h"

#include <cstddef>

namespace vornel::exporting {

namespace {

struct CollisionText {
  ExportCollision value;
  const char *raw;
  const char *label;
};

// The row order is the order `allCollisions` returns, and the first row is what `find` falls back
// to.
constexpr CollisionText collisionTexts[] = {
    {ExportCollision::Rename, "rename", "Rename (add a number)"},
    {ExportCollision::Overwrite, "overwrite", "Overwrite"},
    {ExportCollision::Skip, "skip", "Skip"},
};

struct ColorSpaceText {
  ExportColorSpace value;
  const char *raw;
  const char *label;
};

constexpr ColorSpaceText colorSpaceTexts[] = {
    {ExportColorSpace::Srgb, "srgb", "sRGB"},
    {ExportColorSpace::DisplayP3, "displayP3", "Display P3"},
    {ExportColorSpace::AdobeRgb, "adobeRgb", "Adobe RGB"},
    {ExportColorSpace::ProPhoto, "proPhoto", "ProPhoto RGB"},
};

// A value without a row gets the first one, so the result can be used without a check.
template <class Entry, std::size_t N, class Value>
const Entry &find(const Entry (&table)[N], Value value) {
  for (const Entry &entry : table)
    if (entry.value == value) return entry;
  return table[0];
}

// The match is exact and case-sensitive: "skip" is found, "Skip" gives nothing, and the caller
// decides what to use instead.
template <class Entry, std::size_t N>
auto fromRaw(const Entry (&table)[N], const QString &raw) -> std::optional<decltype(Entry::value)> {
  for (const Entry &entry : table)
    if (raw == QLatin1StringView(entry.raw)) return entry.value;
  return std::nullopt;
}

template <class Entry, std::size_t N>
auto valuesOf(const Entry (&table)[N]) {
  QList<decltype(Entry::value)> values;
  for (const Entry &entry : table) values.append(entry.value);
  return values;
}

}  // namespace

const QList<ExportCollision> &allCollisions() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const QList<ExportCollision> values = valuesOf(collisionTexts);
  return values;
}

const QList<ExportColorSpace> &allColorSpaces() {
  static const QList<ExportColorSpace> values = valuesOf(colorSpaceTexts);
  return values;
}

QString rawValue(ExportCollision collision) { return QString::fromLatin1(find(collisionTexts, collision).raw); }
QString label(ExportCollision collision) { return QString::fromLatin1(find(collisionTexts, collision).label); }
std::optional<ExportCollision> collisionFromRaw(const QString &raw) { return fromRaw(collisionTexts, raw); }

QString rawValue(ExportColorSpace space) { return QString::fromLatin1(find(colorSpaceTexts, space).raw); }
QString label(ExportColorSpace space) { return QString::fromLatin1(find(colorSpaceTexts, space).label); }
std::optional<ExportColorSpace> colorSpaceFromRaw(const QString &raw) { return fromRaw(colorSpaceTexts, raw); }

}  // namespace vornel::exporting
