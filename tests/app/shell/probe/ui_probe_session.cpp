// Runs the real vornel program's layout self-check past the sign-in gate, as
// an ordinary signed-in user: a session is stored in the desktop keyring (the
// Secret Service of the caller's D-Bus session), and a stand-in account
// service on 127.0.0.1 accepts that session's verification at launch.
//
//   vornel_ui_probe_session VORNEL OFFSCREEN_CONFIG
//
// Passes the program's standard output and error through; exits 0 exactly
// when the program exited 0 after the geometry line and the PASS line.

#include "account/auth_session.h"
#include "account/keychain.h"
#include "account/system_keyring_backend.h"
#include "local_http_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>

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

  const QDateTime now = QDateTime::currentDateTimeUtc();
  const vornel::account::AuthSession session{QStringLiteral("probe-access"),
                                             QStringLiteral("probe-refresh"),
                                             now.addSecs(3600),
                                             QStringLiteral("probe-user"),
                                             QStringLiteral("probe@example.com"),
                                             std::nullopt,
                                             now};
  vornel::account::SystemKeyringBackend keyring;
  if (!vornel::account::Keychain(keyring).set(session.toJson(), QStringLiteral("session"))) {
    return fail("the session could not be stored in the keyring");
  }

  vornel::test::LocalHttpServer service;
  service.answer("/auth/v1/token",
                 {200, R"({"access_token":"probe-access-2","refresh_token":"probe-refresh-2","expires_in":3600,)"
                       R"("user":{"id":"probe-user","email":"probe@example.com"}})"});
  const QString base = QString::fromStdString(service.base());

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("VORNEL_UI_PROBE"), QStringLiteral("1"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + arguments[2]);
  environment.insert(QStringLiteral("VORNEL_SUPABASE_URL"), base);
  environment.insert(QStringLiteral("VORNEL_SUPABASE_ANON_KEY"), QStringLiteral("probe-anon-key"));
  environment.insert(QStringLiteral("VORNEL_ACCOUNT_BASE"), base + QStringLiteral("/api/account"));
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

  bool verified = false;
  for (const auto &request : service.requests()) verified |= request.path == "/auth/v1/token";
  if (!finished) return fail("vornel did not end its layout self-check in time");
  if (program.exitStatus() != QProcess::NormalExit) return fail("vornel crashed");
  if (!verified) return fail("vornel never verified the stored session with the account service");
  if (program.exitCode() != 0) return fail("vornel's layout self-check failed");
  if (!passed(output)) return fail("vornel exited 0 without the geometry and PASS lines");
  return 0;
}
