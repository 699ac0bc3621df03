/*
 * Fetches a small JSON feed, compares its version with the running one and reports through one of
 * two signals. `start` sets up quiet scheduled checks and `checkNow` asks for one whose outcome is
 * always reported; both go through `check`, whose `scheduled` flag picks the signal. Scheduled
 * finds are remembered in the settings, so each version is announced once in a row.
 */
#include "shell/models/update_checker.h"

#include "basics/app_defaults.h"
#include "basics/service_addresses.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace vornel::shell {

QString UpdateCheckResult::message() const {
  switch (kind) {
    case Kind::Available: return QStringLiteral("Vornel %1 is available.").arg(version);
    case Kind::UpToDate: return QStringLiteral("You’re running the latest version of Vornel.");
    case Kind::Failed: return QStringLiteral("Couldn’t check for updates: ") + error;
    case Kind::NotConfigured: return QStringLiteral("Update checks aren’t set up in this build.");
  }
  return {};
}

// Parts are compared from the left and the first difference decides. "2" equals "2.0", and a part
// that is not a number, such as "4-beta", reads as 0.
int compareVersions(const QString &a, const QString &b) {
  const QStringList left = a.split(QLatin1Char('.'));
  const QStringList right = b.split(QLatin1Char('.'));
  for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
    const qlonglong l = i < left.size() ? left[i].toLongLong() : 0;
    const qlonglong r = i < right.size() ? right[i].toLongLong() : 0;
    if (l != r) return l < r ? -1 : 1;
  }
  return 0;
}

std::optional<QUrl> UpdateChecker::feedFromEnvironment() {
  const QUrl url(qEnvironmentVariable("VORNEL_UPDATE_FEED"), QUrl::StrictMode);
  if (!isUsableServiceAddress(url)) return std::nullopt;
  return url;
}

UpdateChecker::UpdateChecker(std::optional<QUrl> feed, QString currentVersion, AppDefaults &defaults, QObject *parent)
    : QObject(parent), feed_(std::move(feed)), currentVersion_(std::move(currentVersion)), defaults_(defaults) {
  // In milliseconds, as is the interval below. A stalled transfer is aborted after 30 s and
  // reaches the reply handler as an error.
  network_.setTransferTimeout(30000);
  schedule_.setInterval(24 * 60 * 60 * 1000);
  connect(&schedule_, &QTimer::timeout, this, [this] { check(true); });
}

void UpdateChecker::start() {
  if (!feed_) return;
  // The daily timer starts now as well, so the second check comes 24 hours after this call and not
  // after the first check.
  QTimer::singleShot(10 * 1000, this, [this] { check(true); });
  schedule_.start();
}

void UpdateChecker::checkNow() { check(false); }

void UpdateChecker::check(bool scheduled) {
  if (!feed_) {
    // Only a check the user asked for gets an answer without a feed; a scheduled one stays silent.
    if (!scheduled) emit finished({UpdateCheckResult::Kind::NotConfigured, {}, {}, {}});
    return;
  }
  QNetworkRequest request(*feed_);
  // Follows redirects but refuses one that leads from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply *reply = network_.get(request);
  connect(reply, &QNetworkReply::finished, this, [this, reply, scheduled] {
    reply->deleteLater();
    UpdateCheckResult result{UpdateCheckResult::Kind::Failed, {}, {}, {}};
    // Parsed before the error test, which does no harm: an unreadable body gives an empty object
    // and so an empty version.
    const QJsonObject feed = QJsonDocument::fromJson(reply->readAll()).object();
    const QString version = feed.value(QStringLiteral("version")).toString();
    const QUrl page(feed.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (reply->error() != QNetworkReply::NoError) {
      result.error = reply->errorString();
    } else if (version.isEmpty()) {
      result.error = QStringLiteral("the update feed could not be read.");
    } else if (compareVersions(version, currentVersion_) > 0 && page.isValid() &&
               (page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http"))) {
      result = {UpdateCheckResult::Kind::Available, version, page, {}};
    } else {
      result = {UpdateCheckResult::Kind::UpToDate, {}, {}, {}};
    }
    if (!scheduled) {
      emit finished(result);
    } else if (result.kind == UpdateCheckResult::Kind::Available &&
               defaults_.text(AppStorageKeys::updateNotifiedVersion) != result.version) {
      // Stored before the signal, so a check started by a receiver already finds it. `checkNow`
      // never writes it, and a version seen that way can still be announced later.
      defaults_.setValue(AppStorageKeys::updateNotifiedVersion, result.version);
      emit newVersionFound(result);
    }
  });
}

}  // namespace vornel::shell
