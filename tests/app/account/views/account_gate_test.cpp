/*
 * Shows the account gate over a real client and a local HTTP server, and checks which page a user
 * meets: sign-in, checking, the notice of a missing configuration, or the workspace. Texts are
 * read from the accessibility tree, which tests their order and visibility together. Callbacks go
 * straight to the client or through the app delegate, and the tests run the event loop until the
 * gate has changed pages. A stored session has to be in the keychain before the client is made.
 */
#include <gtest/gtest.h>

#include "local_http_server.h"
#include "../memory_keychain_backend.h"
#include "account/auth_client.h"
#include "account/views/account_gate_root.h"
#include "basics/app_defaults.h"
#include "basics/app_delegate.h"

#include <QAccessible>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace vornel::account {
namespace {

const QDateTime fixedNow(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

// The names a screen reader finds on screen, in reading order.
void collectNames(QAccessibleInterface *node, QStringList &names) {
  // An invisible node ends the walk for its whole subtree, so the names on a hidden page are left
  // out.
  if (!node || node->state().invisible) return;
  const QString name = node->text(QAccessible::Name);
  if (!name.isEmpty()) names.append(name);
  // A node's own name goes in before those of its children, which gives the order the tests
  // compare.
  for (int i = 0; i < node->childCount(); ++i) collectNames(node->child(i), names);
}

QStringList visibleNames(QWidget *widget) {
  QStringList names;
  collectNames(QAccessible::queryAccessibleInterface(widget), names);
  return names;
}

class GateTest : public ::testing::Test {
 protected:
  std::unique_ptr<AuthClient> makeClient(bool configured = true) {
    AuthClient::Options options;
    options.clock = [] { return fixedNow; };
    options.openBrowser = [this](const QUrl &url) { opened_.append(url); };
    std::optional<AuthConfig> config;
    if (configured) config = AuthConfig{QUrl(QString::fromStdString(server_.base())), QStringLiteral("anon")};
    return std::make_unique<AuthClient>(keychain_, defaults_, config, options);
  }
  // The session has an hour left by the fixed clock: it expires at 13:00 while the clock stands at
  // 12:00.
  void storeSession() {
    const AuthSession session{QStringLiteral("at"),
                              QStringLiteral("rt"),
                              fixedNow.addSecs(3600),
                              QStringLiteral("u"),
                              std::nullopt,
                              std::nullopt,
                              fixedNow};
    Keychain(keychain_).set(session.toJson(), QStringLiteral("session"));
  }
  std::unique_ptr<AccountGateRoot> makeRoot(AuthClient &client) {
    // The tests use this pointer to tell whether the gate's current page is the workspace; each
    // call replaces it with a new label.
    workspace_ = new QLabel(QStringLiteral("workspace"));
    auto root = std::make_unique<AccountGateRoot>(client, delegate_, workspace_);
    root->resize(900, 700);
    return root;
  }

  test::LocalHttpServer server_;
  MemoryKeychainBackend keychain_;
  QTemporaryDir dir_;
  shell::AppDefaults defaults_{dir_.filePath(QStringLiteral("settings.json"))};
  shell::AppDelegate delegate_;
  QList<QUrl> opened_;
  QLabel *workspace_ = nullptr;
};

TEST_F(GateTest, FirstLaunchAsksToSignIn) {
  auto client = makeClient();
  auto root = makeRoot(*client);
  root->show();
  const QStringList names = visibleNames(root.get());
  // Comparing the whole list fixes the order too, and fails on any name that should not be on the
  // page.
  const QStringList expected{
      "Welcome to Vornel",
      "Sign in to start editing. Your Vornel account powers AI that tunes the full develop recipe from a sentence — "
      "free during early access; paid plans come later.",
      "Continue with Apple",
      "Continue with Google",
      "Continue with Microsoft",
      "A browser window opens to finish signing in.",
      "Retry"};
  EXPECT_EQ(names, expected);
  EXPECT_GE(root->minimumSizeHint().width(), 420);
  EXPECT_GE(root->currentWidget()->minimumSize().height(), 420);
}

TEST_F(GateTest, ErrorsShowLiterallyBetweenButtonsAndNote) {
  // The message holds markup, and its tags must reach the screen as plain characters.
  server_.answer("/auth/v1/token", {400, R"({"msg":"<b>x</b>"})"});
  auto client = makeClient();
  auto root = makeRoot(*client);
  root->show();
  client->signIn(AuthProvider::Google);
  ASSERT_TRUE(client->handleCallback(QUrl(QStringLiteral("vornel://auth/callback?code=c"))));
  ASSERT_TRUE(QTest::qWaitFor([&] { return client->lastError().has_value(); }, 30000));
  const QStringList names = visibleNames(root.get());
  const qsizetype error = names.indexOf(QStringLiteral("Sign-in failed: <b>x</b>"));
  // A missing name gives -1, which would pass the last comparison below, so its presence is
  // settled first.
  ASSERT_GE(error, 0) << names.join('|').toStdString();
  EXPECT_GT(error, names.indexOf(QStringLiteral("Continue with Microsoft")));
  EXPECT_LT(error, names.indexOf(QStringLiteral("A browser window opens to finish signing in.")));
}

TEST_F(GateTest, AStoredSessionIsCheckedThenTheWorkspaceShows) {
  storeSession();
  // The reply is held back for 300 ms so that the checking page is still up when its names are
  // read.
  server_.answer("/auth/v1/token", {200, R"({"access_token":"new"})", std::chrono::milliseconds(300)});
  auto client = makeClient();
  auto root = makeRoot(*client);
  root->show();
  const QStringList names = visibleNames(root.get());
  EXPECT_TRUE(names.contains(QStringLiteral("Checking your Vornel account…")));
  EXPECT_TRUE(names.contains(QStringLiteral("Checking your account…")));
  EXPECT_FALSE(names.contains(QStringLiteral("Retry")));
  EXPECT_FALSE(names.contains(QStringLiteral("Continue with Apple")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return root->currentWidget() == workspace_; }, 30000));
  // One request in all: the stored session was checked once on the way to the workspace.
  EXPECT_EQ(server_.requests().size(), 1u);

  client->signOut();
  // No wait is needed, as the gate has left the workspace by the time signOut returns.
  EXPECT_NE(root->currentWidget(), workspace_);
  EXPECT_TRUE(visibleNames(root.get()).contains(QStringLiteral("Retry")));
}

TEST_F(GateTest, UnconfiguredShowsTheNoticeOnly) {
  auto client = makeClient(false);
  auto root = makeRoot(*client);
  root->show();
  const QStringList names = visibleNames(root.get());
  // signIn is not called here: the gate shows the notice by itself.
  EXPECT_TRUE(names.contains(QStringLiteral("Sign-in isn't configured in this build.")));
  EXPECT_FALSE(names.contains(QStringLiteral("Continue with Apple")));
}

TEST_F(GateTest, CallbacksAreHandledOnceBeforeAndWhileTheGateShows) {
  server_.answer("/auth/v1/token", {200, R"({"access_token":"at"})"});
  auto client = makeClient();
  client->signIn(AuthProvider::Apple);
  // There is no gate yet, so the address has to be kept until the one made below takes it up.
  delegate_.openTexts({QStringLiteral("vornel://auth/callback?code=early")}, QStringLiteral("/"));
  auto root = makeRoot(*client);
  root->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return root->currentWidget() == workspace_; }, 30000));
  // Leaves time for a second exchange of the same callback to reach the server before the count is
  // taken.
  QTest::qWait(100);
  // Counted by path, so that the request made by signing out does not add to the number.
  const auto exchanges = [this] {
    const auto requests = server_.requests();
    return std::count_if(requests.begin(), requests.end(),
                         [](const auto &request) { return request.path == "/auth/v1/token"; });
  };
  EXPECT_EQ(exchanges(), 1);

  client->signOut();  // which also ends the session at the service
  client->signIn(AuthProvider::Apple);
  // The same route with the gate already showing: this callback must add exactly one exchange,
  // from 1 to 2.
  delegate_.openTexts({QStringLiteral("vornel://auth/callback?code=later")}, QStringLiteral("/"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return root->currentWidget() == workspace_; }, 30000));
  EXPECT_EQ(exchanges(), 2);
}

}  // namespace
}  // namespace vornel::account
