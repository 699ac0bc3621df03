#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace vornel::kit {

// The colour around the photo on the Develop canvas, stored by raw value
// ("nearBlack", "dim", "mid") in the canvasSurround setting.
enum class CanvasSurround { NearBlack, Dim, Mid };

inline constexpr std::array<CanvasSurround, 3> allCanvasSurrounds{CanvasSurround::NearBlack, CanvasSurround::Dim,
                                                                  CanvasSurround::Mid};

QString rawValue(CanvasSurround surround);
// Exact raw values only; callers supply their own default for anything else.
std::optional<CanvasSurround> canvasSurroundFromRawValue(QStringView text);
QString label(CanvasSurround surround);
QColor color(CanvasSurround surround);

}  // namespace vornel::kit
