#pragma once

#include <QJsonValue>
#include <QSettings>
#include <QVariant>

#include <optional>

namespace vornel::shell {

// A QSettings format that keeps the settings as one JSON object. Text, truth
// values, numbers, lists and dictionaries are JSON's own; data and dates
// travel as tagged objects ({"$data": base64}, {"$date": ISO 8601}) so that
// they read back with their type. Registered once, on first use.
QSettings::Format jsonSettingsFormat();

// The JSON form of a settings value, or none for a value the file cannot
// hold (NaN, infinity, a type with no JSON form).
std::optional<QJsonValue> encodeSettingValue(const QVariant &value);
QVariant decodeSettingValue(const QJsonValue &value);

}  // namespace vornel::shell
