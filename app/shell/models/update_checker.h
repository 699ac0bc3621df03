#pragma once

#include <QMetaType>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <optional>

namespace vornel::shell {

class AppDefaults;

// What one look at the update feed found.
struct UpdateCheckResult {
  enum class Kind { Available, UpToDate, Failed, NotConfigured };
  Kind kind;
  // The newer version and its download page (Available).
  QString version;
  QUrl downloadURL;
  // Why the check failed (Failed).
  QString error;

  // The sentence the user is shown.
  QString message() const;
};

// Compares dotted version numbers numerically ("1.10.0" > "1.9.2"); missing
// parts count as 0. Negative, zero or positive like a comparison.
int compareVersions(const QString &a, const QString &b);

// Reads the update feed (JSON {"version", "url"}) and says whether a newer
// Vornel exists. It only tells; it never downloads or runs anything.
class UpdateChecker : public QObject {
  Q_OBJECT

 public:
  // The feed from VORNEL_UPDATE_FEED: https, or http to this computer only;
  // none otherwise.
  static std::optional<QUrl> feedFromEnvironment();

  UpdateChecker(std::optional<QUrl> feed, QString currentVersion, AppDefaults &defaults, QObject *parent = nullptr);

  // Checks shortly after launch and then daily.
  void start();
  // A check the user asked for; `finished` carries its result.
  void checkNow();

 signals:
  void finished(const UpdateCheckResult &result);
  // A scheduled check found a version the user has not been told about.
  void newVersionFound(const UpdateCheckResult &result);

 private:
  void check(bool scheduled);

  std::optional<QUrl> feed_;
  QString currentVersion_;
  AppDefaults &defaults_;
  QNetworkAccessManager network_;
  QTimer schedule_;
};

}  // namespace vornel::shell

Q_DECLARE_METATYPE(vornel::shell::UpdateCheckResult)
