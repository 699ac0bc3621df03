#pragma once

#include "library/sidecar_scan_store.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace vornel::library {

// The photos into which develop settings were synced today, for the smart
// collection of synced photos. "Today" is judged when a sidecar is read or
// a sync time is set, in local time; membership stays when the day changes.
class SyncedTodayStore : public SidecarScanStore {
  Q_OBJECT
 public:
  using Clock = std::function<QDateTime()>;

  // Tests give a clock; by default the system's.
  explicit SyncedTodayStore(Clock clock = {}, QObject *parent = nullptr);

  bool isSyncedToday(const QString &path) const { return contains(path); }
  const QSet<QString> &syncedTodayPaths() const { return paths(); }

  void ensureScored(const QList<LibraryPhoto> &photos, const bridge::RecipeSidecarStore &recipeStore);
  void set(const QString &path, const std::optional<QDateTime> &lastSyncedAt);

 private:
  Clock clock;
};

}  // namespace vornel::library
