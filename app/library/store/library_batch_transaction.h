#pragma once

#include "document/edit_doc.h"
#include "document/recipe_sidecar.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vornel::library {

// One photo's edits at one moment, as its sidecar held them.
struct LibraryBatchSnapshot {
  bridge::EditDoc doc{};
  std::optional<QList<bridge::PhotoVersionSidecar>> versions{};
  std::optional<QList<bridge::HistoryStepSidecar>> history{};
  std::optional<QDateTime> lastSyncedAt{};
  bool sidecarExisted = false;

  bool operator==(const LibraryBatchSnapshot &) const = default;
};

// One step of the library's own undo history: the photos a batch rewrote,
// before and after.
struct LibraryBatchTransaction {
  QString label;
  QHash<QString, LibraryBatchSnapshot> before;
  QHash<QString, LibraryBatchSnapshot> after;

  bool operator==(const LibraryBatchTransaction &) const = default;
};

}  // namespace vornel::library
