#pragma once

#include "photos/raw_value_table.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace vornel::library {

// A photo's pick or reject mark. The raw values are what other photo software
// reads from xmp:Label, so they must stay exactly these texts.
enum class CullFlag { none, pick, reject };

inline constexpr RawValueTable<CullFlag, 3> cullFlagTexts{
    {{{CullFlag::none, ""}, {CullFlag::pick, "Pick"}, {CullFlag::reject, "Rejected"}}}};

inline QString rawValue(CullFlag flag) { return cullFlagTexts.rawValue(flag); }

// Exact, case-sensitive: "pick" or "Red" are not flags of ours.
inline std::optional<CullFlag> cullFlagFromRawValue(QStringView text) { return cullFlagTexts.fromRawValue(text); }

// The symbol drawn for the flag; an unflagged photo shows none.
inline std::optional<QString> systemImage(CullFlag flag) {
  switch (flag) {
    case CullFlag::pick: return QStringLiteral("checkmark.circle.fill");
    case CullFlag::reject: return QStringLiteral("xmark.circle.fill");
    case CullFlag::none: break;
  }
  return std::nullopt;
}

}  // namespace vornel::library
