#pragma once

#include <QString>

namespace vornel::library {

// "1 photo", "3 photos": how the store's messages count photos.
inline QString photoCount(qsizetype count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" photo") : QStringLiteral(" photos"));
}

}  // namespace vornel::library
