#pragma once

// The selection rules the document's mask and spot lists share.

#include <QtGlobal>

#include <optional>

namespace vornel::session {

// Set and inside a list of `count` entries.
inline bool isValidSelection(std::optional<qint64> index, qsizetype count) {
  return index && *index >= 0 && *index < count;
}

// The selection once entry `removed` is gone: dropped when it was that one,
// one lower when it lay above it.
inline std::optional<qint64> selectionAfterRemoval(std::optional<qint64> selection, qsizetype removed) {
  if (!selection) return selection;
  if (*selection == removed) return std::nullopt;
  if (*selection > removed) return *selection - 1;
  return selection;
}

// Choosing the selected entry again (or none twice) deselects.
inline std::optional<qint64> toggledSelection(std::optional<qint64> current, std::optional<qsizetype> chosen) {
  const std::optional<qint64> wanted = chosen ? std::optional<qint64>(*chosen) : std::nullopt;
  return wanted == current ? std::nullopt : wanted;
}

}  // namespace vornel::session
