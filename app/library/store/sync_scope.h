#pragma once

// Which parts of an edit document a copy, paste or sync of develop settings
// carries: some of the recipe contract's parameter groups, and six switches
// for the edit layers outside the flat recipe. The last confirmed scope is
// kept in the settings as compact JSON.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace vornel::shell {
class AppDefaults;
}

namespace vornel::library {

struct SyncScope {
  QSet<QString> groups;
  bool whiteBalance = false;
  bool curves = false;
  bool masks = false;
  bool creativeLut = false;
  bool dateStamp = false;
  bool lensCorrection = false;

  // Also the order of group names in the sync summary.
  static const QStringList &defaultGroups();
  static SyncScope defaultValue();

  bool isEmpty() const {
    return groups.isEmpty() && !whiteBalance && !curves && !masks && !creativeLut && !dateStamp && !lensCorrection;
  }
  bool containsGroup(const QString &group) const { return groups.contains(group); }
  void setGroup(const QString &group, bool enabled);

  // Every listed group and every switch on.
  static SyncScope all(const QStringList &contractGroups);

  // The default value when nothing usable is stored.
  static SyncScope load(const shell::AppDefaults &defaults);
  void save(shell::AppDefaults &defaults) const;

  friend bool operator==(const SyncScope &, const SyncScope &) = default;
};

// The stored form: "groups" and the five switches up to "dateStamp" are
// required; a missing "lensCorrection" reads as on.
QByteArray toJson(const SyncScope &scope);
std::optional<SyncScope> syncScopeFromJson(const QByteArray &json);

enum class SyncScopeAction { copy, sync };

// One presentation of the sync-scope sheet; a new id opens a fresh sheet.
struct SyncScopeSheetState {
  QUuid id;
  SyncScopeAction action = SyncScopeAction::copy;
  SyncScope scope;

  SyncScopeSheetState(SyncScopeAction action, SyncScope scope)
      : id(QUuid::createUuid()), action(action), scope(std::move(scope)) {}

  friend bool operator==(const SyncScopeSheetState &, const SyncScopeSheetState &) = default;
};

}  // namespace vornel::library
