#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QVariant>

#include <optional>

namespace vornel::shell {

// The settings file keeps the settings as one JSON object. Text, truth
// values, numbers, lists and dictionaries are JSON's own; data and dates
// travel as tagged objects ({"$data": base64}, {"$date": ISO 8601}) so that
// they read back with their type.

// The settings the file's bytes hold (none for an empty file); nothing when
// they are not a JSON object.
std::optional<QVariantMap> parseJsonSettings(const QByteArray &bytes);
// The file's bytes for `settings`, leaving out (with a warning) any value
// without a JSON form.
QByteArray jsonSettingsBytes(const QVariantMap &settings);

// The JSON form of a settings value, or none for a value the file cannot
// hold (NaN, infinity, a type with no JSON form).
std::optional<QJsonValue> encodeSettingValue(const QVariant &value);
QVariant decodeSettingValue(const QJsonValue &value);

}  // namespace vornel::shell
