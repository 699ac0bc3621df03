// Runs the real vornel program's layout self-check past the sign-in gate, as
// an ordinary signed-in user: this computer's account service signs the
// user in (the browser's and the client's requests, made here), the session
// goes to the desktop keyring (the Secret Service of the caller's D-Bus
// session), and the program, with no account service named, finds that same
// service and verifies the session with it at launch.
//
//   vornel_ui_probe_session VORNEL OFFSCREEN_CONFIG
//
// Passes the program's standard output and error through; exits 0 exactly
// when the program exited 0 after the geometry line and the PASS line.

#include "account/auth_session.h"
#include "account/keychain.h"
#include "account/local_account_service.h"
#include "account/pkce.h"
#include "account/system_keyring_backend.h"
#include "account/token_reply.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrlQuery>

#include <csignal>
#include <cstdio>

namespace {

const QByteArray passLine =
    "VORNEL_UI_PROBE: PASS — Export stays pinned, the Develop tool rail stays seated, and no application-title "
    "fallback appears across workspace transitions";
const QByteArray geometryStart = "VORNEL_UI_PROBE: geometry — Export anchor maxX ";
// The sanitizer build starts slowly on a loaded machine; the run itself takes
// about seven seconds.
constexpr int programTimeoutMs = 100'000;

int fail(const char *message) {
  std::fprintf(stderr, "vornel_ui_probe_session: %s\n", message);
  return 1;
}

// A browser sign-in with the provider "apple", as the browser and the
// account client make it.
std::optional<vornel::account::AuthSession> signIn(const vornel::account::AuthConfig &service) {
  using namespace vornel::account;
  const QString verifier = randomVerifier().value_or(QString());
  const std::optional<QUrl> authorize = authorizeURL(service, AuthProvider::Apple, verifier);
  if (verifier.isEmpty() || !authorize) return std::nullopt;
  httplib::Client client(service.supabaseURL.host().toStdString(), service.supabaseURL.port());
  client.set_read_timeout(std::chrono::seconds(30));
  const auto redirect = client.Get(authorize->toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
  if (!redirect || redirect->status != 302) return std::nullopt;
  const QUrl callback(QString::fromStdString(redirect->get_header_value("Location")));
  const QString code = QUrlQuery(callback).queryItemValue(QStringLiteral("code"));
  const QByteArray body = QJsonDocument(QJsonObject{{"auth_code", code}, {"code_verifier", verifier}}).toJson();
  const auto reply = client.Post("/auth/v1/token?grant_type=pkce", {{"apikey", service.anonKey.toStdString()}},
                                 body.toStdString(), "application/json");
  if (!reply) return std::nullopt;
  const TokenResult result =
      readTokenReply(reply->status, QByteArray::fromStdString(reply->body),
                     {QStringLiteral("pkce"), std::nullopt, QStringLiteral("apple"), QDateTime::currentDateTimeUtc()});
  if (const auto *session = std::get_if<AuthSession>(&result)) return *session;
  return std::nullopt;
}

// The service outlives the program; the probe's home goes, so it goes too.
struct ServiceStop {
  QString publication;
  ~ServiceStop() {
    QFile file(publication);
    if (!file.open(QIODevice::ReadOnly)) return;
    if (const qint64 pid = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("pid")).toInteger())
      ::kill(pid_t(pid), SIGTERM);
  }
};

bool passed(const QByteArray &output) {
  const QList<QByteArray> lines = output.split('\n');
  const qsizetype pass = lines.indexOf(passLine);
  return pass > 0 && lines[pass - 1].startsWith(geometryStart);
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 3) return fail("usage: vornel_ui_probe_session VORNEL OFFSCREEN_CONFIG");

  using vornel::account::LocalAccountService;
  const LocalAccountService::Paths paths = LocalAccountService::standardPaths();
  const std::optional<vornel::account::AuthConfig> service =
      LocalAccountService::reach(paths, std::chrono::seconds(60));
  const ServiceStop stop{paths.publication};
  if (!service) return fail("this computer's account service did not start");
  const std::optional<vornel::account::AuthSession> session = signIn(*service);
  if (!session) return fail("the account service did not sign the user in");
  vornel::account::SystemKeyringBackend keyring;
  vornel::account::Keychain keychain(keyring);
  if (!keychain.set(session->toJson(), QStringLiteral("session")))
    return fail("the session could not be stored in the keyring");

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VORNEL_UI_PROBE"), QStringLiteral("1"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + arguments[2]);
  for (const char *variable :
       {"VORNEL_SUPABASE_URL", "VORNEL_SUPABASE_ANON_KEY", "VORNEL_ACCOUNT_BASE", "VORNEL_LLM_BASE"})
    environment.remove(QString::fromLatin1(variable));
  environment.remove(QStringLiteral("VORNEL_UPDATE_FEED"));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(arguments[1], {});
  if (!program.waitForStarted(30'000)) return fail("vornel did not start");
  const bool finished = program.waitForFinished(programTimeoutMs);
  if (!finished) {
    program.kill();
    program.waitForFinished(10'000);
  }
  const QByteArray output = program.readAllStandardOutput();
  const QByteArray errors = program.readAllStandardError();
  std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
  std::fflush(stdout);
  std::fwrite(errors.constData(), 1, size_t(errors.size()), stderr);
  std::fflush(stderr);

  // Verifying refreshes the session, and the service rotates its refresh
  // token: a stored session with a new one was verified.
  const auto stored = vornel::account::AuthSession::fromJson(keychain.get(QStringLiteral("session")).value_or(""));
  const bool verified = stored && stored->refreshToken != session->refreshToken;
  if (!finished) return fail("vornel did not end its layout self-check in time");
  if (program.exitStatus() != QProcess::NormalExit) return fail("vornel crashed");
  if (!verified) return fail("vornel never verified the stored session with the account service");
  if (program.exitCode() != 0) return fail("vornel's layout self-check failed");
  if (!passed(output)) return fail("vornel exited 0 without the geometry and PASS lines");
  return 0;
}
