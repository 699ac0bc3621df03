#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vornel::shell {

// The built-in collections of the library sidebar, in its row order.
enum class SmartCollection { Picks3, Edited, Unedited, SyncedToday };

inline constexpr std::array<SmartCollection, 4> allSmartCollections{
    SmartCollection::Picks3, SmartCollection::Edited, SmartCollection::Unedited, SmartCollection::SyncedToday};

// "picks3", "edited", "unedited", "syncedToday"; also the collection's id.
QString smartCollectionId(SmartCollection collection);
// Exact, case-sensitive.
std::optional<SmartCollection> smartCollectionFromId(const QString &id);
// "Picks ★≥3", "Edited", "Unedited", "Synced Today".
QString smartCollectionLabel(SmartCollection collection);
// The symbol name of the sidebar row.
QString smartCollectionSystemImage(SmartCollection collection);
// True keeps only edited photos, false only unedited ones, none either.
std::optional<bool> smartCollectionRequiredEditState(SmartCollection collection);
bool smartCollectionFiltersBySyncedToday(SmartCollection collection);

}  // namespace vornel::shell
