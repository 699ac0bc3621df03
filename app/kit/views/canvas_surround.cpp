/*
 * Looks up the stored name, label and colour of a canvas surround in one table, so that the three
 * can't drift apart.
 */
#include "kit/views/canvas_surround.h"

#include "kit/views/theme.h"

namespace vornel::kit {

namespace {

struct Row {
  CanvasSurround surround;
  const char *raw;
  const char *label;
  const char16_t *hex;
};

constexpr std::array<Row, 3> rows{{
    {CanvasSurround::NearBlack, "nearBlack", "Near Black", u"080808"},
    {CanvasSurround::Dim, "dim", "Dim Grey (default)", u"0e0e0e"},
    {CanvasSurround::Mid, "mid", "Mid Grey", u"1c1c1c"},
}};

// Indexes by enum value, so the rows have to follow the enum's order: Dim is 1 and must be the
// second row.
const Row &rowOf(CanvasSurround surround) { return rows[size_t(surround)]; }

}  // namespace

QString rawValue(CanvasSurround surround) { return QLatin1StringView(rowOf(surround).raw); }

// The comparison is case-sensitive: "dim" gives Dim, while "Dim" and empty text give nullopt.
std::optional<CanvasSurround> canvasSurroundFromRawValue(QStringView text) {
  for (const Row &row : rows) {
    if (text == QLatin1StringView(row.raw)) return row.surround;
  }
  return std::nullopt;
}

QString label(CanvasSurround surround) { return QLatin1StringView(rowOf(surround).label); }

QColor color(CanvasSurround surround) { return hexColor(rowOf(surround).hex); }

}  // namespace vornel::kit
