#pragma once

// What the canvas readouts say: the loupe's channel rows, the white-balance
// preview's line and the render-latency figure. The views only lay these out.

#include "bridge/engine_replies.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace vornel::develop {

// One channel of the loupe: "R" with "255" and "100%", the numbers
// right-aligned in three places. A value that is not a finite number reads
// "—" in both places.
struct LoupeRow {
  QString letter;
  QString value;
  QString percent;

  bool operator==(const LoupeRow &) const = default;
};

// The red, green and blue rows; a missing channel counts as 0. Values are
// shown as they come: above 1 reads above 255, below 0 negative.
std::array<LoupeRow, 3> loupeRows(const QList<double> &rgb);

// The opaque sRGB colour of the first three channels (missing ones 0,
// clamped to 0…1 for display).
QColor swatchColor(const QList<double> &rgb);

// "5,400 K · Tint -4" for a RAW photo whose answer has a kelvin value, else
// "Temp +25 · Tint −10" in the recipe's grade format.
QString wbPreviewText(const bridge::WbData &preview, bool isRaw);

// The latency figure: "16.0 ms".
QString latencyText(double milliseconds);
// Within one frame at 60 Hz; not a number counts as slow.
bool latencyIsFast(double milliseconds);

// Whether the latency display is on: only for the exact value "1".
bool latencyHudEnabled(const std::optional<QByteArray> &environmentValue);
// Reads VORNEL_LATENCY_HUD from this process's environment.
bool latencyHudEnabledInEnvironment();

}  // namespace vornel::develop
