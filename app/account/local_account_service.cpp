#include "account/local_account_service.h"

#include "account/local_service_link.h"
#include "account/loopback_http_reply.h"
#include "account/pkce.h"
#include "basics/app_defaults.h"
#include "base/data_folder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace vornel::account {
namespace {

constexpr int socketWaitMs = 5000;
constexpr qint64 logLimit = 1 << 20;
constexpr int restartMs = 3000;
constexpr const char *logName = "services.log";
constexpr const char *oldLogName = "services.log.1";

// One GET to the service, over a connection checked as every request to
// it is; the body of a 200 reply, else nothing.
QJsonObject healthReply(const AuthConfig &service, const QByteArray &query, const QByteArray &key = {}) {
  QUrl address = serviceURL(service.supabaseURL, QStringLiteral("auth/v1/health"));
  address.setQuery(QString::fromLatin1(query));
  QNetworkRequest request(address);
  if (!key.isEmpty()) request.setRawHeader("apikey", key);
  LoopbackHttpReply reply(QNetworkAccessManager::GetOperation, request, {}, std::chrono::milliseconds(0));
  reply.start();
  reply.waitForFinished(QDeadlineTimer(socketWaitMs));
  if (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return {};
  const QJsonObject body = QJsonDocument::fromJson(reply.readAll()).object();
  return body.value(QLatin1String("name")).toString() == QLatin1String("vornel-services") ? body : QJsonObject();
}

// Whether the address is this user's service, which holds the key: a
// stale publication names a port that is closed or someone else's. Nothing
// is sent over a connection that is not known to reach this user, and the
// key only once the service proved that it holds it; then the keyed check
// counts as a request of the user's, which keeps the service from its idle
// exit, and tells whether AI is set up there. Answers that keyed reply.
std::optional<QJsonObject> answers(const AuthConfig &service) {
  QByteArray challenge(32, Qt::Uninitialized);
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(challenge.data()), challenge.size() / 4);
  const QByteArray encoded = challenge.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  const QByteArray expected = QMessageAuthenticationCode::hash("vornel-services health " + encoded,
                                                               service.anonKey.toUtf8(), QCryptographicHash::Sha256)
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  const QJsonObject proof = healthReply(service, "challenge=" + encoded);
  if (proof.value(QLatin1String("proof")).toString().toLatin1() != expected) return std::nullopt;
  QJsonObject keyed = healthReply(service, {}, service.anonKey.toUtf8());
  if (keyed.isEmpty()) return std::nullopt;
  return keyed;
}

// The service's state folder, judged (made for the user alone where it, or
// the data folder that holds it, is missing) and held open; or why its
// state may not be kept there.
files::DataSubfolder stateFolder(const QString &state) {
  const QFileInfo named(state);
  return files::open_own_subfolder(QFile::encodeName(named.path()).toStdString(),
                                   QFile::encodeName(named.fileName()).toStdString());
}

// Written by whichever thread starts the service, read by the window's.
struct Refusal {
  QMutex lock;
  std::optional<QString> words;
};
Refusal &refusal() {
  static Refusal told;
  return told;
}

void setRefusal(std::optional<QString> words) {
  Refusal &told = refusal();
  const QMutexLocker hold(&told.lock);
  told.words = std::move(words);
}

// Starts the service on its own: it outlives this program. What it reports
// goes to a log beside its state, kept small and the user's alone.
bool start(const LocalAccountService::Paths &paths) {
  const files::DataSubfolder folder = stateFolder(paths.state);
  if (folder.fd < 0) {
    const QString words = QStringLiteral("Vornel can’t start its account service from ") + paths.state +
                          QStringLiteral(" — ") + QString::fromStdString(folder.why) +
                          QStringLiteral(". To sign in, ") + QString::fromUtf8(files::data_folder_remedy) +
                          QLatin1Char('.');
    std::fprintf(stderr, "vornel: %s\n", qPrintable(words));
    setRefusal(words);
    return false;
  }
  setRefusal(std::nullopt);
  // The log goes in through the folder judged, never by its name again.
  const int held = folder.fd;
  const std::string through = files::path_through(held);
  struct stat logged {};
  if (::fstatat(held, logName, &logged, 0) == 0 && logged.st_size > logLimit)
    ::renameat(held, logName, held, oldLogName);
  const int made = ::openat(held, logName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (made >= 0) ::close(made);
  const QString log = QFile::decodeName((through + "/" + logName).c_str());
  QProcess process;
  process.setProgram(paths.program);
  process.setArguments({QStringLiteral("--state"), paths.state, QStringLiteral("--publish"), paths.publication});
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(log, QIODevice::Append);
  process.setStandardErrorFile(log, QIODevice::Append);
  const bool started = process.startDetached();
  ::close(held);
  if (started) return true;
  std::fprintf(stderr, "vornel: could not start %s\n", qPrintable(paths.program));
  return false;
}

QString aiBase(const AuthConfig &service) { return service.supabaseURL.toString() + QStringLiteral("/api/llm"); }

void setUnlessSet(const char *variable, const QString &value) {
  if (!qEnvironmentVariableIsSet(variable)) qputenv(variable, value.toUtf8());
}

}  // namespace

LocalAccountService::Paths LocalAccountService::standardPaths() {
  return {QCoreApplication::applicationDirPath() + QStringLiteral("/vornel-services"),
          QFile::decodeName(files::data_folder_path().c_str()) + QStringLiteral("/services"),
          QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/vornel-services.json")};
}

std::optional<LocalService> LocalAccountService::running(const QString &publication) {
  QFile file(publication);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QJsonObject published = QJsonDocument::fromJson(file.readAll()).object();
  const QUrl url(published.value(QLatin1String("url")).toString(), QUrl::StrictMode);
  const QString key = published.value(QLatin1String("anonKey")).toString();
  if (!url.isValid() || url.host() != QLatin1String("127.0.0.1") || url.port() <= 0 || key.isEmpty())
    return std::nullopt;
  LocalService service{{url, key}};
  const std::optional<QJsonObject> health = answers(service);
  if (!health) return std::nullopt;
  service.aiSetUp = health->value(QLatin1String("ai")).toObject().value(QLatin1String("setUp")).toBool();
  return service;
}

std::optional<QString> LocalAccountService::refusal() {
  Refusal &told = ::vornel::account::refusal();
  const QMutexLocker hold(&told.lock);
  return told.words;
}

std::optional<LocalService> LocalAccountService::reach(const Paths &paths, std::chrono::milliseconds timeout) {
  if (auto service = running(paths.publication)) return service;
  // Another Vornel may start one at the same moment, or one may be on its
  // way out: the service that holds the state folder's lock publishes, any
  // other leaves at once. So one is started again while none answers.
  const QDeadlineTimer deadline(timeout);
  QDeadlineTimer nextStart(0);
  while (!deadline.hasExpired()) {
    if (nextStart.hasExpired()) {
      if (!start(paths)) return std::nullopt;
      nextStart.setRemainingTime(restartMs);
    }
    QThread::msleep(50);
    if (auto service = running(paths.publication)) return service;
  }
  std::fprintf(stderr, "vornel: the account service of this computer did not start (see %s/services.log)\n",
               qPrintable(paths.state));
  return std::nullopt;
}

std::optional<LocalService> useLocalServiceUnlessConfigured(const std::optional<AuthConfig> &configured,
                                                            const LocalAccountService::Paths &paths) {
  if (configured) return std::nullopt;
  std::optional<LocalService> service = LocalAccountService::reach(paths, std::chrono::seconds(30));
  if (!service) return std::nullopt;
  const QString base = service->supabaseURL.toString();
  qputenv("VORNEL_SUPABASE_URL", base.toUtf8());
  qputenv("VORNEL_SUPABASE_ANON_KEY", service->anonKey.toUtf8());
  setUnlessSet("VORNEL_ACCOUNT_BASE", base + QStringLiteral("/api/account"));
  setUnlessSet("VORNEL_LLM_BASE", aiBase(*service));
  return service;
}

void noteLocalAiSetUp(shell::AppDefaults &defaults, const std::optional<LocalService> &service) {
  // An AI address of the user's own: what it offers is not known. One at
  // an earlier address of the service goes where the service is now.
  const QUrl aiAddress(qEnvironmentVariable("VORNEL_LLM_BASE"));
  const LocalServiceLink *link = LocalServiceLink::active();
  const QString followed = (link ? link->follow(aiAddress) : aiAddress).toString();
  const bool notSetUp = service && !service->aiSetUp && followed == aiBase(*service);
  if (notSetUp) {
    defaults.setValue(shell::AppStorageKeys::aiNotSetUp, true);
  } else {
    defaults.remove(shell::AppStorageKeys::aiNotSetUp);
  }
}

}  // namespace vornel::account
