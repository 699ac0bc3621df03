#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vornel::shell {

// The long-edge choices of the export defaults, in pixels; 0 is full size.
inline constexpr std::array<int, 5> longEdgeOptions{0, 4096, 2560, 2048, 1024};

// "Full resolution", or the number followed by " px".
QString longEdgeLabel(int pixels);
// The size without its fraction, followed by " px".
QString thumbnailSizeReadout(double size);
// The quality to the nearest whole number, halves away from zero.
QString qualityReadout(double quality);
// Why the quality does not apply: none for "jpeg" (exactly).
std::optional<QString> qualityHint(const QString &format);
// The AI allowance as the server last reported it: "Available" while
// unknown (negative), else "N of L left this month", a limit under 1 being 5;
// none while the service of this computer has no AI server.
QString allowanceText(qint64 remaining, qint64 limit, bool aiNotSetUp);

}  // namespace vornel::shell
