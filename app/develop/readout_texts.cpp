/*
 * Turns colour samples, white-balance previews and render times into display text, and a sample
 * into a swatch colour. The loupe rows and the swatch read channels through the same helper, but
 * only the swatch limits them to the displayable range.
 */
#include "develop/readout_texts.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

#include "kit/param_format.h"
#include "kit/whole_number.h"

namespace vornel::develop {

namespace {

// Two spaces and the dash fill the same three places as a padded number.
const QString notANumber = QStringLiteral("  \u2014");

double channel(const QList<double> &rgb, qsizetype index) { return index < rgb.size() ? rgb[index] : 0.0; }

// A value of 0.2 reads " 51" and " 20%".
LoupeRow row(const QString &letter, double value) {
  if (!std::isfinite(value)) return {letter, notANumber, notANumber};
  return {letter, QString::asprintf("%3lld", static_cast<long long>(kit::roundedWhole(value * 255))),
          QString::asprintf("%3lld%%", static_cast<long long>(kit::roundedWhole(value * 100)))};
}

// Clamping alone would let a NaN through; infinities become 0 here too, not 1.
double displayable(double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; }

}  // namespace

std::array<LoupeRow, 3> loupeRows(const QList<double> &rgb) {
  return {row(QStringLiteral("R"), channel(rgb, 0)), row(QStringLiteral("G"), channel(rgb, 1)),
          row(QStringLiteral("B"), channel(rgb, 2))};
}

QColor swatchColor(const QList<double> &rgb) {
  return QColor::fromRgbF(float(displayable(channel(rgb, 0))), float(displayable(channel(rgb, 1))),
                          float(displayable(channel(rgb, 2))));
}

QString wbPreviewText(const bridge::WbData &preview, bool isRaw) {
  static const QString separator = QStringLiteral(" \u00b7 Tint ");
  // A RAW answer without a kelvin value falls through to the relative grade format.
  if (isRaw && preview.kelvin) {
    return kit::ParamFormat::kelvin().string(*preview.kelvin) + separator +
           QString::number(kit::roundedWhole(preview.tint));
  }
  return QStringLiteral("Temp ") +
         kit::ParamFormat::grade(QStringLiteral("temperature"), -1, 1).string(preview.temperature) + separator +
         kit::ParamFormat::grade(QStringLiteral("tint"), -1, 1).string(preview.tint);
}

QString latencyText(double milliseconds) { return QString::asprintf("%.1f ms", milliseconds); }

bool latencyIsFast(double milliseconds) { return milliseconds <= 16; }

// An unset variable, an empty value and "true" all leave the display off.
bool latencyHudEnabled(const std::optional<QByteArray> &environmentValue) {
  return environmentValue && *environmentValue == "1";
}

bool latencyHudEnabledInEnvironment() {
  if (!qEnvironmentVariableIsSet("VORNEL_LATENCY_HUD")) return latencyHudEnabled(std::nullopt);
  return latencyHudEnabled(qgetenv("VORNEL_LATENCY_HUD"));
}

}  // namespace vornel::develop
