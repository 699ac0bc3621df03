#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace vornel::library {

// The raw texts of an enumeration, in declaration order: they are stored,
// written into XMP and shown as labels, so a text is parsed back exactly
// (case-sensitive) or not at all.
template <typename Enum, std::size_t N>
struct RawValueTable {
  std::array<std::pair<Enum, const char *>, N> rows;

  QString rawValue(Enum value) const {
    for (const auto &[e, text] : rows)
      if (e == value) return QString::fromUtf8(text);
    return QString();
  }

  std::optional<Enum> fromRawValue(QStringView text) const {
    for (const auto &[e, raw] : rows)
      if (text == QString::fromUtf8(raw)) return e;
    return std::nullopt;
  }

  QList<Enum> allCases() const {
    QList<Enum> cases;
    for (const auto &row : rows) cases.append(row.first);
    return cases;
  }
};

}  // namespace vornel::library
