/*
 * Keeps settings in memory as a map loaded from one file, answers typed reads from that map, and
 * writes the whole map back after changes. Stores opened over the same path share one map and one
 * unwritten flag, while each queues its own write. A change goes into the map first, then marks it
 * unwritten, queues sync() and emits the signal. Typed reads check the stored type and fall back
 * to the caller's value or the key table's default.
 */
#include "basics/app_defaults.h"

#include "basics/json_settings_format.h"

#include "base/file_replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cstring>

namespace vornel::shell {
namespace {

Q_LOGGING_CATEGORY(settingsFileLog, "settings")

// The settings the file holds; an unreadable file is kept aside, and the
// next write replaces it.
QVariantMap readSettingsFile(const QString &path) {
  QFile file(path);
  // A file that is missing or cannot be opened gives empty settings, without a warning or a kept
  // copy.
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::optional<QVariantMap> settings = parseJsonSettings(file.readAll());
  if (settings) return *settings;
  const QString keep = path + QStringLiteral(".unreadable");
  // QFile::copy does not overwrite, so an earlier kept copy has to go first. Only the latest
  // unreadable file is kept.
  QFile::remove(keep);
  QFile::copy(path, keep);
  qCWarning(settingsFileLog) << "settings file is not a JSON object; kept it as" << keep;
  return {};
}

std::unique_ptr<AppDefaults> &sharedStore() {
  static std::unique_ptr<AppDefaults> store;
  return store;
}

QVariant tableDefault(const QString &key) {
  const std::optional<StorageKey> row = findStorageKey(key);
  return row ? row->defaultValue : QVariant();
}

// Bool is not listed, so a stored true reads as the fallback in integer() and number(), not as 1.
bool isNumber(const QVariant &value) {
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double: return true;
    default: return false;
  }
}

bool holds(const QVariant &value, QMetaType::Type type) { return value.metaType().id() == type; }

}  // namespace

AppDefaults::AppDefaults(const QString &filePath, QObject *parent) : QObject(parent), filePath_(filePath) {
  // The map holds weak pointers, so the settings live only as long as some store uses them. Once
  // the last store over a path is gone, lock() gives null and the next store reads the file again.
  // The path text is the key exactly as passed.
  static QHash<QString, std::weak_ptr<Shared>> open;
  shared_ = open.value(filePath).lock();
  if (!shared_) {
    shared_ = std::make_shared<Shared>(Shared{readSettingsFile(filePath)});
    open.insert(filePath, shared_);
  }
}

// Qt drops a queued call when its receiver is destroyed, so changes still waiting are written
// here.
AppDefaults::~AppDefaults() { sync(); }

AppDefaults &AppDefaults::store() {
  std::unique_ptr<AppDefaults> &store = sharedStore();
  if (!store) store = std::make_unique<AppDefaults>(standardFilePath());
  return *store;
}

void AppDefaults::setStore(std::unique_ptr<AppDefaults> replacement) { sharedStore() = std::move(replacement); }

QString AppDefaults::standardFilePath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
      .filePath(QStringLiteral("settings.json"));
}

QString AppDefaults::filePath() const { return filePath_; }

bool AppDefaults::contains(const QString &key) const { return shared_->values.contains(key); }

QVariant AppDefaults::object(const QString &key) const { return shared_->values.value(key); }

// Unlike the typed readers, this returns a stored value of whatever type it has; the default
// serves only when nothing valid is stored.
QVariant AppDefaults::value(const QString &key) const {
  const QVariant stored = object(key);
  return stored.isValid() ? stored : tableDefault(key);
}

bool AppDefaults::setValue(const QString &key, const QVariant &value) {
  // Checked before the map is touched, so a refused value leaves the earlier one in place and
  // emits no signal.
  if (!encodeSettingValue(value)) return false;
  shared_->values.insert(key, value);
  changeWritten(key);
  return true;
}

void AppDefaults::remove(const QString &key) {
  shared_->values.remove(key);
  changeWritten(key);
}

void AppDefaults::changeWritten(const QString &key) {
  shared_->unwritten = true;
  // One queued write covers every change made before the event loop runs it: ten setValue() calls
  // in a row emit ten signals but queue one sync().
  if (!writeQueued_) {
    writeQueued_ = true;
    QMetaObject::invokeMethod(this, &AppDefaults::sync, Qt::QueuedConnection);
  }
  // Emitted after the map has changed, so a directly connected slot already reads the new value.
  // Only this store emits, not others sharing the map.
  emit changed(key);
}

void AppDefaults::sync() {
  // Cleared before any return, so that a change after a failed or unneeded write can queue the
  // next one.
  writeQueued_ = false;
  // Another store over the same file may have written the shared changes already.
  if (!shared_->unwritten) return;
  QDir().mkpath(QFileInfo(filePath_).absolutePath());
  const QByteArray bytes = jsonSettingsBytes(shared_->values);
  const int failed = files::replace_file(QFile::encodeName(filePath_).toStdString(), [&bytes](int file) {
    return files::write_all(file, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  });
  // The unwritten flag stays set on failure, but no retry is queued: the next change, sync() call
  // or destruction tries again.
  if (failed != 0) {
    qCWarning(settingsFileLog) << "settings not written:" << std::strerror(failed);
    return;
  }
  shared_->unwritten = false;
}

QString AppDefaults::text(const QString &key) const { return text(key, tableDefault(key).toString()); }

QString AppDefaults::text(const QString &key, const QString &fallback) const {
  const QVariant stored = object(key);
  return holds(stored, QMetaType::QString) ? stored.toString() : fallback;
}

bool AppDefaults::truth(const QString &key) const { return truth(key, tableDefault(key).toBool()); }

bool AppDefaults::truth(const QString &key, bool fallback) const {
  const QVariant stored = object(key);
  return holds(stored, QMetaType::Bool) ? stored.toBool() : fallback;
}

qint64 AppDefaults::integer(const QString &key) const { return integer(key, tableDefault(key).toLongLong()); }

qint64 AppDefaults::integer(const QString &key, qint64 fallback) const {
  const QVariant stored = object(key);
  if (!isNumber(stored)) return fallback;
  // The cast truncates toward zero, where QVariant's own conversion would round: a stored 2.7
  // gives 2, not 3.
  return holds(stored, QMetaType::Double) || holds(stored, QMetaType::Float) ? qint64(stored.toDouble())
                                                                             : stored.toLongLong();
}

double AppDefaults::number(const QString &key) const { return number(key, tableDefault(key).toDouble()); }

double AppDefaults::number(const QString &key, double fallback) const {
  const QVariant stored = object(key);
  return isNumber(stored) ? stored.toDouble() : fallback;
}

QByteArray AppDefaults::data(const QString &key) const {
  const QVariant stored = object(key);
  return holds(stored, QMetaType::QByteArray) ? stored.toByteArray() : tableDefault(key).toByteArray();
}

QVariantMap AppDefaults::dictionary(const QString &key) const {
  const QVariant stored = object(key);
  return holds(stored, QMetaType::QVariantMap) ? stored.toMap() : tableDefault(key).toMap();
}

QVariantList AppDefaults::list(const QString &key) const {
  const QVariant stored = object(key);
  // A QStringList is a type of its own in QVariant, so it is accepted by name and converted.
  if (holds(stored, QMetaType::QVariantList) || holds(stored, QMetaType::QStringList)) return stored.toList();
  return tableDefault(key).toList();
}

std::optional<QDateTime> AppDefaults::date(const QString &key) const {
  const QVariant stored = object(key);
  if (holds(stored, QMetaType::QDateTime) && stored.toDateTime().isValid()) return stored.toDateTime();
  const QVariant fallback = tableDefault(key);
  // A table row without a default holds an invalid QVariant, which ends as nullopt instead of an
  // invalid date.
  if (fallback.isValid()) return fallback.toDateTime();
  return std::nullopt;
}

bool AppDefaults::sectionExpanded(const QString &sectionName, bool fallback) const {
  return truth(AppStorageKeys::sectionExpanded(sectionName), fallback);
}

void AppDefaults::setSectionExpanded(const QString &sectionName, bool expanded) {
  setValue(AppStorageKeys::sectionExpanded(sectionName), expanded);
}

}  // namespace vornel::shell
