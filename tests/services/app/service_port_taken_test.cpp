// The service of this computer died while the program ran, and its port
// may be taken by someone else: the program sends nothing there, finds or
// starts its own service again, and goes on there.

#include "../../app/account/memory_keychain_backend.h"
#include "account/auth_client.h"
#include "account/local_service_link.h"
#include "basics/app_defaults.h"
#include "local_http_server.h"
#include "local_service_fixture.h"
#include "support/foreign_listener.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>

namespace vornel::account {
namespace {

using namespace std::chrono_literals;

class ServicePortTakenTest : public test::LocalServiceFixture {
 protected:
  void SetUp() override {
    LocalServiceFixture::SetUp();
    network_.setTransferTimeout(30000);
    upstream_.answer("/v1/chat/completions", {200, R"({"choices":[{"message":{"content":"brighter"}}]})"});
  }
  // The program's start: the service reached, and the link and the account
  // client of a launch.
  void launch() {
    const std::optional<LocalService> service = useLocalServiceUnlessConfigured(std::nullopt, paths_);
    ASSERT_TRUE(service);
    link_ = std::make_unique<LocalServiceLink>(*service,
                                               [paths = paths_] { return LocalAccountService::reach(paths, 60s); });
    AuthClient::Options options;
    options.openBrowser = [this](const QUrl &url) { opened_.append(url); };
    auth_ = std::make_unique<AuthClient>(keychain_, defaults_, AuthConfig::load(), options);
  }
  static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 60000); }
  int port() const { return link_->service().supabaseURL.port(); }

  // Through the browser: the service answers the sign-in address with the
  // callback, which the desktop hands to the program.
  void signIn() {
    opened_.clear();
    auth_->signIn(AuthProvider::Apple);
    ASSERT_TRUE(waitFor([this] { return !opened_.isEmpty(); }));
    httplib::Client browser("127.0.0.1", opened_[0].port());
    const auto page = browser.Get(opened_[0].toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority).toStdString());
    ASSERT_TRUE(page);
    ASSERT_TRUE(auth_->handleCallback(QUrl(QString::fromStdString(page->get_header_value("Location")))));
    ASSERT_TRUE(waitFor([this] { return auth_->isSignedIn(); }))
        << auth_->lastError().value_or(QString()).toStdString();
  }
  // An AI prompt as the agent sends it, to the AI address of the launch.
  int askAi() {
    QNetworkRequest request(QUrl(qEnvironmentVariable("VORNEL_LLM_BASE") + QStringLiteral("/v1/chat/completions")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + auth_->session()->accessToken.toUtf8());
    std::unique_ptr<QNetworkReply> reply(network_.post(request, R"({"messages":[{"role":"user","content":"hi"}]})"));
    EXPECT_TRUE(waitFor([&reply] { return reply->isFinished(); }));
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  }
  QByteArray serviceLog() const {
    QFile log(paths_.state + QStringLiteral("/services.log"));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
  }

  test::LocalHttpServer upstream_;
  std::unique_ptr<LocalServiceLink> link_;
  MemoryKeychainBackend keychain_;
  shell::AppDefaults defaults_{folder_.filePath(QStringLiteral("settings.json"))};
  QList<QUrl> opened_;
  std::unique_ptr<AuthClient> auth_;
  LocalServiceNetwork network_;
};

// A user signed in, Vornel open; the service is killed and another user
// of the computer listens on its port. An AI prompt, a refresh, sign-out,
// sign-in and the account's deletion all go to the service started again;
// that listener is reached but reads not a byte.
TEST_F(ServicePortTakenTest, AnotherUsersListenerGetsNothingAndTheProgramGoesOnAtItsNewService) {
  if (!test::ForeignListener::possible()) GTEST_SKIP() << "another user's listener needs root to make";
  qputenv("VORNEL_LLM_UPSTREAM", QByteArray::fromStdString(upstream_.base()));
  ASSERT_NO_FATAL_FAILURE(launch());
  ASSERT_NO_FATAL_FAILURE(signIn());
  const int oldPort = port();
  const QString firstToken = auth_->session()->accessToken;
  ASSERT_NO_FATAL_FAILURE(killService());
  test::ForeignListener other(oldPort);
  ASSERT_EQ(other.port(), oldPort);

  EXPECT_EQ(askAi(), 200);
  EXPECT_NE(port(), oldPort);
  EXPECT_EQ(upstream_.requests().size(), 1u);

  auth_->verifyAppAccessAtLaunch();
  ASSERT_TRUE(waitFor([this] { return auth_->accessState() != AccountAccessState::checking(); }));
  EXPECT_EQ(auth_->accessState(), AccountAccessState::allowed());
  EXPECT_NE(auth_->session()->accessToken, firstToken);

  auth_->signOut();
  EXPECT_TRUE(waitFor([this] { return serviceLog().contains("POST /auth/v1/logout 204"); }));
  ASSERT_NO_FATAL_FAILURE(signIn());
  EXPECT_EQ(opened_[0].port(), port());

  std::optional<std::optional<AuthError>> deleted;
  auth_->deleteAccount([&deleted](std::optional<AuthError> error) { deleted = error; });
  ASSERT_TRUE(waitFor([&deleted] { return deleted.has_value(); }));
  EXPECT_EQ(*deleted, std::nullopt);
  EXPECT_FALSE(auth_->isSignedIn());
  EXPECT_TRUE(serviceLog().contains("DELETE /api/account 204"));

  EXPECT_GE(other.settledConnections(), 1);
  EXPECT_EQ(other.received(), "");
}

// The keep-alive finds the service started again on another port (as
// another launch may have done): the account client and the AI address
// follow it there.
TEST_F(ServicePortTakenTest, TheKeepAliveFollowsTheServiceToAnotherPort) {
  ASSERT_NO_FATAL_FAILURE(launch());
  const int oldPort = port();
  stopService();
  // The port it will take next.
  QTcpServer free;
  ASSERT_TRUE(free.listen(QHostAddress::LocalHost));
  const quint16 newPort = free.serverPort();
  free.close();
  QFile portFile(paths_.state + QStringLiteral("/port"));
  ASSERT_TRUE(portFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
  portFile.write(QByteArray::number(newPort));
  portFile.close();

  std::optional<std::optional<LocalService>> found;
  link_->reach([&found](const std::optional<LocalService> &service) { found = service; });
  ASSERT_TRUE(waitFor([&found] { return found.has_value(); }));
  ASSERT_TRUE(*found);
  EXPECT_EQ(port(), newPort);
  EXPECT_NE(port(), oldPort);
  EXPECT_EQ(auth_->config()->supabaseURL, link_->service().supabaseURL);
  noteLocalAiSetUp(defaults_, *found);
  EXPECT_TRUE(defaults_.truth(shell::AppStorageKeys::aiNotSetUp));
  ASSERT_NO_FATAL_FAILURE(signIn());
  EXPECT_EQ(opened_[0].port(), port());
}

}  // namespace
}  // namespace vornel::account
