/*
 * Decides whether a photo's last sync falls on the current local date and passes the answer to the
 * base store, for a scanned list or a single path.
 */
#include "library/synced_today_store.h"

namespace vornel::library {

namespace {

bool isToday(const std::optional<QDateTime> &instant, const QDateTime &now) {
  return instant && instant->toLocalTime().date() == now.toLocalTime().date();
}

}  // namespace

SyncedTodayStore::SyncedTodayStore(Clock clock, QObject *parent)
    : SidecarScanStore(parent), clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime)) {}

void SyncedTodayStore::ensureScored(const QList<LibraryPhoto> &photos, const bridge::RecipeSidecarStore &recipeStore) {
  // The callback carries its own copy of the clock and asks it on each call, not once per scan.
  scan(photos, recipeStore.storageDirectory(),
       [clock = clock](const bridge::RecipeSidecar &sidecar) { return isToday(sidecar.lastSyncedAt, clock()); });
}

void SyncedTodayStore::set(const QString &path, const std::optional<QDateTime> &lastSyncedAt) {
  SidecarScanStore::set(path, isToday(lastSyncedAt, clock()));
}

}  // namespace vornel::library
