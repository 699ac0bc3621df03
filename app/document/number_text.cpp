#include "document/number_text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace vornel::bridge {

QString numberText(double value) {
  if (std::isnan(value)) return QStringLiteral("nan");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
  // nlohmann writes shortest round-trip digits in exactly this notation.
  return QString::fromStdString(nlohmann::json(value).dump());
}

}  // namespace vornel::bridge
