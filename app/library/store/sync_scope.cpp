/*
 * Holds the default scopes and moves a scope between memory, JSON and the application's settings.
 * save writes what toJson gives; load reads it back through syncScopeFromJson, which accepts a
 * document whole or not at all. Anything it refuses makes load fall back to defaultValue, so a
 * caller of load gets a usable scope either way.
 */
#include "library/store/sync_scope.h"

#include "basics/app_defaults.h"
#include "basics/app_storage_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace vornel::library {

namespace {

// lensCorrection is left out on purpose: it may be missing from the stored form, and
// syncScopeFromJson handles it separately.
const char *const requiredSwitches[] = {"whiteBalance", "curves", "masks", "creativeLut", "dateStamp"};

}  // namespace

const QStringList &SyncScope::defaultGroups() {
  static const QStringList groups{QStringLiteral("Light"),     QStringLiteral("Color"),      QStringLiteral("Curve"),
                                  QStringLiteral("Color Mix"), QStringLiteral("Grading"),    QStringLiteral("Detail"),
                                  QStringLiteral("Effects"),   QStringLiteral("Calibration")};
  return groups;
}

SyncScope SyncScope::defaultValue() {
  const QStringList &names = defaultGroups();
  // The values are matched by position to the fields of SyncScope, so reordering those fields
  // changes the meaning here and in all(). As it stands, masks and dateStamp are off and the other
  // four switches on.
  return {QSet<QString>(names.cbegin(), names.cend()), true, true, false, true, false, true};
}

void SyncScope::setGroup(const QString &group, bool enabled) {
  if (enabled)
    groups.insert(group);
  else
    groups.remove(group);
}

SyncScope SyncScope::all(const QStringList &contractGroups) {
  return {QSet<QString>(contractGroups.cbegin(), contractGroups.cend()), true, true, true, true, true, true};
}

QByteArray toJson(const SyncScope &scope) {
  QStringList groups(scope.groups.cbegin(), scope.groups.cend());
  // A QSet has no fixed order; sorting makes equal scopes give the same bytes.
  groups.sort();
  QJsonObject object;
  object.insert(QStringLiteral("groups"), QJsonArray::fromStringList(groups));
  object.insert(QStringLiteral("whiteBalance"), scope.whiteBalance);
  object.insert(QStringLiteral("curves"), scope.curves);
  object.insert(QStringLiteral("masks"), scope.masks);
  object.insert(QStringLiteral("creativeLut"), scope.creativeLut);
  object.insert(QStringLiteral("dateStamp"), scope.dateStamp);
  object.insert(QStringLiteral("lensCorrection"), scope.lensCorrection);
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SyncScope> syncScopeFromJson(const QByteArray &json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  const QJsonValue groups = object.value(QStringLiteral("groups"));
  if (!groups.isArray()) return std::nullopt;
  SyncScope scope;
  for (const QJsonValue &group : groups.toArray()) {
    // One entry that isn't a string refuses the whole document, so that a scope with fewer groups
    // than were stored is never returned.
    if (!group.isString()) return std::nullopt;
    scope.groups.insert(group.toString());
  }
  // Checked before the reads below because toBool() gives false for a missing or mistyped value,
  // which would pass for a switch turned off.
  for (const char *name : requiredSwitches)
    if (!object.value(QLatin1String(name)).isBool()) return std::nullopt;
  scope.whiteBalance = object.value(QStringLiteral("whiteBalance")).toBool();
  scope.curves = object.value(QStringLiteral("curves")).toBool();
  scope.masks = object.value(QStringLiteral("masks")).toBool();
  scope.creativeLut = object.value(QStringLiteral("creativeLut")).toBool();
  scope.dateStamp = object.value(QStringLiteral("dateStamp")).toBool();
  const QJsonValue lens = object.value(QStringLiteral("lensCorrection"));
  // Undefined means the key is absent. An explicit null is neither undefined nor a bool, and
  // refuses the document.
  if (lens.isUndefined())
    scope.lensCorrection = true;
  else if (lens.isBool())
    scope.lensCorrection = lens.toBool();
  else
    return std::nullopt;
  return scope;
}

SyncScope SyncScope::load(const shell::AppDefaults &defaults) {
  const QVariant stored = defaults.object(shell::AppStorageKeys::syncScope);
  // Covers a setting never stored as well as one of another type; toByteArray() could convert a
  // string, which is not accepted here.
  if (stored.typeId() != QMetaType::QByteArray) return defaultValue();
  return syncScopeFromJson(stored.toByteArray()).value_or(defaultValue());
}

void SyncScope::save(shell::AppDefaults &defaults) const {
  defaults.setValue(shell::AppStorageKeys::syncScope, toJson(*this));
}

}  // namespace vornel::library
