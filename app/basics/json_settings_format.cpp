/*
 * Converts settings between QVariant and JSON text. Encoding and decoding recurse through maps and
 * lists, with one-key tag objects carrying the types JSON lacks. A value that cannot be encoded
 * fails every map or list around it, up to its top-level setting, which jsonSettingsBytes drops
 * while still writing the others. Reading refuses a document as a whole if it is malformed, but
 * has no failure for a single value inside it.
 */
#include "basics/json_settings_format.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cmath>

namespace vornel::shell {
namespace {

Q_LOGGING_CATEGORY(settingsLog, "settings")

const QString dataTag = QStringLiteral("$data");
const QString dateTag = QStringLiteral("$date");
const QString dictionaryTag = QStringLiteral("$dict");

// Only one-key maps can be mistaken for a tag, since decodeSettingValue looks for tags under the
// same size test. {"$date": "x"} is written as {"$dict": {"$date": "x"}}, while a map with a
// second key goes out as it is.
bool looksTagged(const QVariantMap &map) {
  return map.size() == 1 && (map.contains(dataTag) || map.contains(dateTag) || map.contains(dictionaryTag));
}

std::optional<QJsonValue> encodeMap(const QVariantMap &map) {
  QJsonObject object;
  for (auto it = map.begin(); it != map.end(); ++it) {
    std::optional<QJsonValue> encoded = encodeSettingValue(it.value());
    // One bad entry gives up the whole map, so a dictionary is never stored with entries silently
    // gone.
    if (!encoded) return std::nullopt;
    object.insert(it.key(), *encoded);
  }
  // A dictionary that happens to look like a tag is wrapped, so it reads
  // back as a dictionary.
  if (looksTagged(map)) return QJsonObject{{dictionaryTag, object}};
  return object;
}

std::optional<QJsonValue> encodeList(const QVariantList &list) {
  QJsonArray array;
  for (const QVariant &item : list) {
    std::optional<QJsonValue> encoded = encodeSettingValue(item);
    // Skipping the item instead would shift the positions of those after it.
    if (!encoded) return std::nullopt;
    array.append(*encoded);
  }
  return array;
}

}  // namespace

std::optional<QJsonValue> encodeSettingValue(const QVariant &value) {
  switch (value.metaType().id()) {
    case QMetaType::QString: return QJsonValue(value.toString());
    case QMetaType::Bool: return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return QJsonValue(value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
      const double number = value.toDouble();
      // JSON has no notation for NaN or infinity; Qt would write null and the number would be lost
      // on reading.
      if (!std::isfinite(number)) return std::nullopt;
      return QJsonValue(number);
    }
    // Base64 is plain ASCII, so the Latin-1 conversions here and in decodeSettingValue lose
    // nothing.
    case QMetaType::QByteArray: return QJsonObject{{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QDateTime: {
      const QDateTime date = value.toDateTime();
      if (!date.isValid()) return std::nullopt;
      // The instant survives to the millisecond, but the original time zone does not: the date
      // reads back in UTC.
      return QJsonObject{{dateTag, date.toUTC().toString(Qt::ISODateWithMs)}};
    }
    case QMetaType::QVariantMap: return encodeMap(value.toMap());
    case QMetaType::QVariantList:
    // A string list becomes an ordinary JSON array and so reads back as a QVariantList of strings.
    case QMetaType::QStringList: return encodeList(value.toList());
    default: return std::nullopt;
  }
}

QVariant decodeSettingValue(const QJsonValue &value) {
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    if (object.size() == 1) {
      // A missing key gives an undefined value, which is no string, so this also tests for
      // presence. A tag holding the wrong type, such as {"$data": 5}, falls through and is read as
      // an ordinary dictionary.
      if (object.value(dataTag).isString()) {
        return QByteArray::fromBase64(object.value(dataTag).toString().toLatin1());
      }
      if (object.value(dateTag).isString()) {
        return QDateTime::fromString(object.value(dateTag).toString(), Qt::ISODateWithMs);
      }
      if (object.value(dictionaryTag).isObject()) {
        QVariantMap map;
        const QJsonObject inner = object.value(dictionaryTag).toObject();
        // Decodes the entries one by one rather than passing `inner` itself to decodeSettingValue,
        // which would take its single key for a tag again and undo the wrapping.
        for (auto it = inner.begin(); it != inner.end(); ++it) map.insert(it.key(), decodeSettingValue(it.value()));
        return map;
      }
    }
    QVariantMap map;
    for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), decodeSettingValue(it.value()));
    return map;
  }
  if (value.isArray()) {
    QVariantList list;
    for (const QJsonValue &item : value.toArray()) list.append(decodeSettingValue(item));
    return list;
  }
  if (value.isDouble()) {
    // Whole numbers come back as integers, so a stored count stays a count.
    const double number = value.toDouble();
    // The bound lies just under 2^53 (about 9.007e15), below which a double holds every whole
    // number exactly, and it keeps the cast within qint64. So 3.0 comes back as the integer 3,
    // even if stored from a double, while 2.5 and 1e16 stay doubles.
    if (std::trunc(number) == number && std::fabs(number) < 9.0e15) return QVariant(qint64(number));
    return number;
  }
  return value.toVariant();
}

std::optional<QVariantMap> parseJsonSettings(const QByteArray &bytes) {
  QVariantMap map;
  // Tested before parsing because the parser reports empty input as an error.
  if (bytes.trimmed().isEmpty()) return map;
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const QJsonObject object = document.object();
  for (auto it = object.begin(); it != object.end(); ++it) map.insert(it.key(), decodeSettingValue(it.value()));
  return map;
}

QByteArray jsonSettingsBytes(const QVariantMap &settings) {
  QJsonObject object;
  for (auto it = settings.begin(); it != settings.end(); ++it) {
    std::optional<QJsonValue> encoded = encodeSettingValue(it.value());
    if (!encoded) {
      qCWarning(settingsLog) << "settings value of" << it.key() << "has no JSON form; not written";
      continue;
    }
    object.insert(it.key(), *encoded);
  }
  return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

}  // namespace vornel::shell
