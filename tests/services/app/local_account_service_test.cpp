// How the program finds this computer's account service: only when nothing
// names another, one service for every launch, found again when it runs.

#include "account/local_account_service.h"
#include "local_http_server.h"
#include "local_service_fixture.h"
#include "account/auth_client.h"
#include "basics/app_defaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include <future>

namespace vornel::account {
namespace {

using namespace std::chrono_literals;

class LocalAccountServiceTest : public test::LocalServiceFixture {
 protected:
  static mode_t mode(const QString &path) {
    struct stat info {};
    ::stat(path.toLocal8Bit().constData(), &info);
    return info.st_mode & 0777;
  }
};

TEST_F(LocalAccountServiceTest, IsUsedOnlyWhenNothingNamesAnAccountService) {
  const AuthConfig hosted{QUrl(QStringLiteral("https://accounts.example")), QStringLiteral("hosted-key")};
  EXPECT_FALSE(useLocalServiceUnlessConfigured(hosted, paths_));
  EXPECT_FALSE(QFile::exists(paths_.publication));
  for (const char *variable : variables) EXPECT_FALSE(qEnvironmentVariableIsSet(variable)) << variable;

  // An AI address the user named stays.
  qputenv("VORNEL_LLM_BASE", "http://127.0.0.1:9/own");
  ASSERT_TRUE(useLocalServiceUnlessConfigured(std::nullopt, paths_));
  const std::optional<AuthConfig> local = AuthConfig::load(std::nullopt, std::nullopt);
  ASSERT_TRUE(local);
  EXPECT_EQ(local->supabaseURL.host(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(qEnvironmentVariable("VORNEL_ACCOUNT_BASE"),
            local->supabaseURL.toString() + QStringLiteral("/api/account"));
  EXPECT_EQ(qEnvironmentVariable("VORNEL_LLM_BASE"), QStringLiteral("http://127.0.0.1:9/own"));
  EXPECT_EQ(LocalAccountService::running(paths_.publication)->anonKey, local->anonKey);
}

TEST_F(LocalAccountServiceTest, TwoLaunchesAtOnceShareOneService) {
  auto first = std::async(std::launch::async, [this] { return LocalAccountService::reach(paths_, 60s); });
  auto second = std::async(std::launch::async, [this] { return LocalAccountService::reach(paths_, 60s); });
  const std::optional<AuthConfig> a = first.get();
  const std::optional<AuthConfig> b = second.get();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->supabaseURL, b->supabaseURL);
  EXPECT_EQ(a->anonKey, b->anonKey);
  const qint64 pid = publishedPid();
  ASSERT_GT(pid, 0);

  // A later launch finds the one that runs.
  const std::optional<AuthConfig> later = LocalAccountService::reach(paths_, 60s);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->supabaseURL, a->supabaseURL);
  EXPECT_EQ(publishedPid(), pid);

  // The secrets are the user's alone.
  EXPECT_EQ(mode(paths_.publication), 0600u);
  EXPECT_EQ(mode(paths_.state + QStringLiteral("/anon-key")), 0600u);
  EXPECT_EQ(mode(paths_.state), 0700u);
  QFile log(paths_.state + QStringLiteral("/services.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_FALSE(log.readAll().contains(a->anonKey.toUtf8()));
}

// The service keeps its state in the folder it judged, wherever that goes:
// its folder moved while it runs and another put in its place, what it
// removes as it stops is its own, and the other's files stay.
TEST_F(LocalAccountServiceTest, KeepsItsStateInTheFolderItJudgedWhereverThatGoes) {
  ASSERT_TRUE(LocalAccountService::reach(paths_, 60s));
  const QString moved = paths_.state + QStringLiteral(" moved");
  ASSERT_TRUE(QDir().rename(paths_.state, moved));
  ASSERT_TRUE(QDir().mkpath(paths_.state));
  const QString planted = paths_.state + QStringLiteral("/accounts.db-wal");
  QFile theirs(planted);
  ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
  theirs.write("another's");
  theirs.close();

  stopService();

  EXPECT_TRUE(QFile::exists(planted)) << "the service removed a file of the folder now at its state's name";
  EXPECT_FALSE(QFile::exists(moved + QStringLiteral("/accounts.db-wal")))
      << "the service left its write-ahead log behind";
  EXPECT_TRUE(QFile::exists(moved + QStringLiteral("/accounts.db")));
}

TEST_F(LocalAccountServiceTest, StartsAgainWhenThePublishedServiceIsGone) {
  const std::optional<AuthConfig> first = LocalAccountService::reach(paths_, 60s);
  ASSERT_TRUE(first);
  const qint64 pid = publishedPid();
  stopService();
  EXPECT_FALSE(LocalAccountService::running(paths_.publication));

  // A publication left behind by a service that died names nobody.
  QFile stale(paths_.publication);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write(
      QJsonDocument(QJsonObject{{"url", first->supabaseURL.toString()}, {"anonKey", first->anonKey}, {"pid", pid}})
          .toJson());
  stale.close();
  EXPECT_FALSE(LocalAccountService::running(paths_.publication));

  const std::optional<AuthConfig> again = LocalAccountService::reach(paths_, 60s);
  ASSERT_TRUE(again);
  EXPECT_NE(publishedPid(), pid);
  // The key belongs to the user, not to one run of the service.
  EXPECT_EQ(again->anonKey, first->anonKey);
}

// After the service died, someone else may listen on its port, answering
// the health check as it did. Unless that listener proves that it holds the
// key, it is passed over, gets nothing secret, and a new service is started.
TEST_F(LocalAccountServiceTest, PassesOverAListenerThatCannotProveTheKey) {
  const std::optional<AuthConfig> first = LocalAccountService::reach(paths_, 60s);
  ASSERT_TRUE(first);
  const QByteArray publication = [this] {
    QFile file(paths_.publication);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  killService();

  const std::string wrongProof = R"({"name":"vornel-services","proof":"not-the-keys-proof"})";
  for (const std::string &reply : {std::string(R"({"name":"vornel-services"})"), wrongProof}) {
    SCOPED_TRACE(reply);
    vornel::test::LocalHttpServer impostor;
    impostor.answer("/auth/v1/health", {200, reply});
    QFile stale(paths_.publication);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    QJsonObject published = QJsonDocument::fromJson(publication).object();
    published[QStringLiteral("url")] = QString::fromStdString(impostor.base());
    stale.write(QJsonDocument(published).toJson());
    stale.close();

    EXPECT_FALSE(LocalAccountService::running(paths_.publication));
    const std::optional<AuthConfig> again = LocalAccountService::reach(paths_, 60s);
    ASSERT_TRUE(again);
    EXPECT_NE(again->supabaseURL.toString().toStdString(), impostor.base());
    EXPECT_EQ(again->anonKey, first->anonKey);
    const auto requests = impostor.requests();
    EXPECT_FALSE(requests.empty());
    for (const auto &request : requests) {
      EXPECT_FALSE(request.hasHeader("apikey"));
      std::string seen = request.path + request.query + request.body;
      for (const auto &[name, value] : request.headers) seen += name + value;
      EXPECT_EQ(seen.find(first->anonKey.toStdString()), std::string::npos);
    }
    stopService();
  }
}

// The service takes its AI server from the environment it starts in; the
// settings say "not set up" only while AI requests go to a service without
// one, so that no generations are promised that it cannot make.
TEST_F(LocalAccountServiceTest, RecordsWhetherItsServiceCanAnswerAi) {
  const struct {
    const char *name;
    const char *upstream;  // as the service starts
    const char *ownAiBase;
    bool notSetUp;
  } cases[] = {
      {"no AI server", nullptr, nullptr, true},
      {"an AI server named", "http://127.0.0.1:9/v1", nullptr, false},
      {"AI requests go elsewhere", nullptr, "http://127.0.0.1:9/own", false},
  };
  shell::AppDefaults defaults(folder_.filePath(QStringLiteral("settings.json")));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.upstream) qputenv("VORNEL_LLM_UPSTREAM", c.upstream);
    if (c.ownAiBase) qputenv("VORNEL_LLM_BASE", c.ownAiBase);
    defaults.setValue(shell::AppStorageKeys::aiNotSetUp, !c.notSetUp);
    const std::optional<LocalService> service = useLocalServiceUnlessConfigured(std::nullopt, paths_);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->aiSetUp, c.upstream != nullptr);
    noteLocalAiSetUp(defaults, service);
    EXPECT_EQ(defaults.truth(shell::AppStorageKeys::aiNotSetUp), c.notSetUp);
    TearDown();
  }

  // A hosted service, or none reached: nothing is known of its AI.
  defaults.setValue(shell::AppStorageKeys::aiNotSetUp, true);
  noteLocalAiSetUp(defaults, std::nullopt);
  EXPECT_FALSE(defaults.contains(shell::AppStorageKeys::aiNotSetUp));
}

TEST_F(LocalAccountServiceTest, GivesUpWhenNoServiceCanStart) {
  paths_.program = folder_.filePath(QStringLiteral("missing/vornel-services"));
  EXPECT_FALSE(LocalAccountService::reach(paths_, 2s));
  EXPECT_FALSE(useLocalServiceUnlessConfigured(std::nullopt, paths_));
  EXPECT_FALSE(qEnvironmentVariableIsSet("VORNEL_SUPABASE_URL"));
}

// The service keeps the user's accounts, key and tokens: it is started only
// from a folder that is the user's alone, made so under any umask, and the
// sign-in card says why when it is not. Started by hand from such a folder,
// it leaves at once, saying why.
TEST_F(LocalAccountServiceTest, StartsOnlyFromAFolderThatIsTheUsersAlone) {
  enum class Made { groupWritable, byAnotherUser, dataByAnotherUser, linkIntoAnOpenFolder, linkToAnotherUsers };
  struct Case {
    const char *name;
    Made made;
    bool started;
  };
  const Case cases[] = {
      {"a data folder and state folder their group may write, under umask 002", Made::groupWritable, true},
      {"a state folder made by another user", Made::byAnotherUser, false},
      {"a data folder made by another user", Made::dataByAnotherUser, false},
      {"a state folder that is a link into a folder others may write", Made::linkIntoAnOpenFolder, false},
      {"a state folder that is a link to another user's folder", Made::linkToAnotherUsers, false},
  };
  const QString data = folder_.filePath(QStringLiteral("data/Vornel"));
  const QString shared = folder_.filePath(QStringLiteral("shared"));
  const QByteArray state = QFile::encodeName(paths_.state);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const bool others = c.made != Made::groupWritable && c.made != Made::linkIntoAnOpenFolder;
    if (others && ::geteuid() != 0) continue;
    stopService();
    QDir(folder_.filePath(QStringLiteral("data"))).removeRecursively();
    QDir(shared).removeRecursively();
    const QString target = c.made == Made::dataByAnotherUser ? data : shared + QStringLiteral("/services");
    QDir().mkpath(data);
    if (c.made == Made::groupWritable || c.made == Made::byAnotherUser) QDir().mkpath(paths_.state);
    if (c.made == Made::linkIntoAnOpenFolder || c.made == Made::linkToAnotherUsers) {
      QDir().mkpath(target);
      ASSERT_TRUE(QFile::link(target, paths_.state));
    }
    if (c.made == Made::linkIntoAnOpenFolder) ::chmod(QFile::encodeName(shared).constData(), 0777);
    if (c.made == Made::groupWritable) {
      ::chmod(QFile::encodeName(data).constData(), 0775);
      ::chmod(state.constData(), 0775);
    }
    const QString owned = c.made == Made::byAnotherUser ? paths_.state : target;
    if (others) ASSERT_EQ(::chown(QFile::encodeName(owned).constData(), 65534, 65534), 0);

    const mode_t umask = ::umask(002);
    const std::optional<LocalService> service = LocalAccountService::reach(paths_, c.started ? 60s : 2s);
    ::umask(umask);

    EXPECT_EQ(service.has_value(), c.started);
    if (c.started) {
      EXPECT_FALSE(LocalAccountService::refusal());
      EXPECT_EQ(mode(data), 0700u);
      EXPECT_EQ(mode(paths_.state), 0700u);
      EXPECT_EQ(mode(paths_.state + QStringLiteral("/services.log")), 0600u);
      EXPECT_EQ(mode(paths_.state + QStringLiteral("/anon-key")), 0600u);
      continue;
    }
    EXPECT_FALSE(QFile::exists(paths_.publication));
    ASSERT_TRUE(LocalAccountService::refusal());
    const QString words = *LocalAccountService::refusal();
    EXPECT_TRUE(words.startsWith(QStringLiteral("Vornel can’t start its account service from ") + paths_.state +
                                 QStringLiteral(" — ")))
        << words.toStdString();
    EXPECT_TRUE(
        words.endsWith(QStringLiteral(". To sign in, make it a folder of your own that only you may write in "
                                      "(or set XDG_DATA_HOME to one), then start Vornel again.")))
        << words.toStdString();
    EXPECT_EQ(AuthClient::notConfiguredReason(), words) << "the sign-in card does not say why";
    if (c.made != Made::dataByAnotherUser)
      EXPECT_EQ(QDir(QFileInfo(owned).isDir() ? owned : target)
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList());

    // By hand, as the program started with that folder.
    QProcess program;
    program.start(paths_.program,
                  {QStringLiteral("--state"), paths_.state, QStringLiteral("--publish"), paths_.publication});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains("will not keep its state in"));
    EXPECT_FALSE(QFile::exists(paths_.publication));
  }
}

}  // namespace
}  // namespace vornel::account
