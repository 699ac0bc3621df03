#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vornel::library {

// A photo's pick or reject mark. The raw values are what other photo software
// reads from xmp:Label, so they must stay exactly these texts.
enum class CullFlag { none, pick, reject };

inline QString rawValue(CullFlag flag) {
  switch (flag) {
    case CullFlag::pick: return QStringLiteral("Pick");
    case CullFlag::reject: return QStringLiteral("Rejected");
    case CullFlag::none: break;
  }
  return QString();
}

// Exact, case-sensitive: "pick" or "Red" are not flags of ours.
inline std::optional<CullFlag> cullFlagFromRawValue(QStringView text) {
  for (const CullFlag flag : {CullFlag::none, CullFlag::pick, CullFlag::reject})
    if (text == rawValue(flag)) return flag;
  return std::nullopt;
}

}  // namespace vornel::library
