#pragma once

#include "basics/app_storage_keys.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QVariant>

#include <memory>
#include <optional>

namespace vornel::shell {

// The application's settings: settings.json in the config folder, in the
// JSON format of json_settings_format.h, with a signal for every change.
// Changes are written once the event loop comes round again (or at sync()),
// by the writer of every file the program keeps (files::replace_file), so
// that the file stays whole and keeps its owner, attributes and access list.
// Reads without an explicit fallback take the key table's default; a stored
// value of another type reads as that default too. Lives on the GUI thread.
class AppDefaults : public QObject {
  Q_OBJECT

 public:
  explicit AppDefaults(const QString &filePath, QObject *parent = nullptr);
  ~AppDefaults() override;

  // The process-wide store, made on first use over standardFilePath().
  static AppDefaults &store();
  // Replaces the process-wide store; tests point it at a temporary file.
  static void setStore(std::unique_ptr<AppDefaults> replacement);
  // settings.json in the application's config folder.
  static QString standardFilePath();

  QString filePath() const;

  bool contains(const QString &key) const;
  // What is stored, or an invalid QVariant.
  QVariant object(const QString &key) const;
  // What is stored, else the table's default.
  QVariant value(const QString &key) const;

  // False, storing nothing, for a value the settings file cannot hold (NaN,
  // infinity, an unsupported type).
  bool setValue(const QString &key, const QVariant &value);
  void remove(const QString &key);
  // Writes pending changes to the file now; those that could not be written
  // (a full disk) are written at the next try.
  void sync();

  QString text(const QString &key) const;
  QString text(const QString &key, const QString &fallback) const;
  bool truth(const QString &key) const;
  bool truth(const QString &key, bool fallback) const;
  // Any stored number, truncated.
  qint64 integer(const QString &key) const;
  qint64 integer(const QString &key, qint64 fallback) const;
  // Any stored number.
  double number(const QString &key) const;
  double number(const QString &key, double fallback) const;
  QByteArray data(const QString &key) const;
  QVariantMap dictionary(const QString &key) const;
  QVariantList list(const QString &key) const;
  std::optional<QDateTime> date(const QString &key) const;

  bool sectionExpanded(const QString &sectionName, bool fallback) const;
  void setSectionExpanded(const QString &sectionName, bool expanded);

 signals:
  void changed(const QString &key);

 private:
  // The settings of one file, shared by every store over it in the process,
  // so that each sees the others' changes before they are written.
  struct Shared {
    QVariantMap values;
    bool unwritten = false;
  };

  void changeWritten(const QString &key);

  QString filePath_;
  std::shared_ptr<Shared> shared_;
  bool writeQueued_ = false;
};

}  // namespace vornel::shell
