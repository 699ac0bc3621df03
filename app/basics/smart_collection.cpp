/*
 * Supplies the ids, labels, symbols and filter rules of the built-in collections as functions of
 * the enum value. An id is read back by comparing it with what smartCollectionId writes for each
 * entry of allSmartCollections. The filter functions only state a rule; applying it to photos is
 * left to the caller.
 */
#include "basics/smart_collection.h"

namespace vornel::shell {

QString smartCollectionId(SmartCollection collection) {
  switch (collection) {
    case SmartCollection::Picks3: return QStringLiteral("picks3");
    case SmartCollection::Edited: return QStringLiteral("edited");
    case SmartCollection::Unedited: return QStringLiteral("unedited");
    case SmartCollection::SyncedToday: return QStringLiteral("syncedToday");
  }
  // Only a value outside the enum gets here, and its empty id is never matched to a collection by
  // smartCollectionFromId.
  return {};
}

std::optional<SmartCollection> smartCollectionFromId(const QString &id) {
  for (const SmartCollection collection : allSmartCollections) {
    // Compares ids rather than labels, so "Edited" is not found while "edited" is.
    if (smartCollectionId(collection) == id) return collection;
  }
  return std::nullopt;
}

QString smartCollectionLabel(SmartCollection collection) {
  switch (collection) {
    // In this narrow literal the escapes become several bytes each, read here as UTF-8; they are
    // the star and the greater-or-equal sign.
    case SmartCollection::Picks3: return QString::fromUtf8("Picks \u2605\u22653");
    case SmartCollection::Edited: return QStringLiteral("Edited");
    case SmartCollection::Unedited: return QStringLiteral("Unedited");
    case SmartCollection::SyncedToday: return QStringLiteral("Synced Today");
  }
  return {};
}

QString smartCollectionSystemImage(SmartCollection collection) {
  switch (collection) {
    case SmartCollection::Picks3: return QStringLiteral("star.fill");
    case SmartCollection::Edited: return QStringLiteral("pencil.circle.fill");
    case SmartCollection::Unedited: return QStringLiteral("pencil.slash");
    case SmartCollection::SyncedToday: return QStringLiteral("arrow.triangle.2.circlepath");
  }
  return {};
}

// The result has three states, so callers must check that it holds a value before reading it:
// Unedited returns a present false, which is a filter, unlike the empty result.
std::optional<bool> smartCollectionRequiredEditState(SmartCollection collection) {
  switch (collection) {
    case SmartCollection::Edited: return true;
    case SmartCollection::Unedited: return false;
    // Picks3 and SyncedToday do not depend on edits. A newly added collection would also land
    // here, without the missing-case warning the switches above can give.
    default: return std::nullopt;
  }
}

bool smartCollectionFiltersBySyncedToday(SmartCollection collection) {
  return collection == SmartCollection::SyncedToday;
}

}  // namespace vornel::shell
