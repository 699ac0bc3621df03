#pragma once

#include "account/account_access_state.h"
#include "account/auth_config.h"
#include "account/auth_error.h"
#include "account/auth_provider.h"
#include "account/auth_session.h"
#include "account/keychain.h"
#include "account/local_service_network.h"
#include "account/token_reply.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QObject>
#include <QUrl>

#include <QPromise>

#include <functional>
#include <memory>
#include <optional>

namespace vornel::shell {
class AppDefaults;
}

class QNetworkReply;
class QNetworkRequest;

namespace vornel::account {

class LocalServiceLink;

// The one account client: browser sign-in with a proof key, the session in
// the keyring, and the gate's state. Lives on the GUI thread; network
// answers come back to it there and nothing waits for them.
class AuthClient : public QObject {
  Q_OBJECT

 public:
  using Clock = std::function<QDateTime()>;
  using BrowserOpener = std::function<void(const QUrl &)>;

  struct Options {
    // Keyring account of the stored session.
    QString keychainAccount = QStringLiteral("session");
    // The current time (tests set it).
    Clock clock;
    // Opens an address in the user's browser (tests see the address).
    BrowserOpener openBrowser;
  };

  // Reads the stored session: with one the gate starts checking it.
  AuthClient(KeychainBackend &keychain, shell::AppDefaults &defaults, std::optional<AuthConfig> config, Options options,
             QObject *parent = nullptr);
  ~AuthClient() override;

  const std::optional<AuthSession> &session() const { return session_; }
  const AccountAccessState &accessState() const { return accessState_; }
  const std::optional<QString> &lastError() const { return lastError_; }
  bool canEnterApp() const { return accessState_.canEnterApp(); }
  const std::optional<AuthConfig> &config() const { return config_; }
  bool isConfigured() const { return config_.has_value(); }
  // Why sign-in cannot be had while it is not configured: the account
  // service of this computer refused its folder, or the build names none.
  static QString notConfiguredReason();
  bool isSignedIn() const { return session_.has_value(); }
  std::optional<QString> userEmail() const;
  // "Apple", "Google" or "Microsoft"; none without a known provider.
  std::optional<QString> providerDisplayName() const;

  // The offline grace: 30 days after the last verification, inclusive.
  static constexpr qint64 offlineGraceSeconds = 2592000;
  static bool withinOfflineGrace(const std::optional<QDateTime> &lastVerified, const QDateTime &now);
  // Where accounts are deleted: VORNEL_ACCOUNT_BASE when set, else the
  // product web API's account endpoint.
  static QString accountBase();

  // Run after a completed sign-in and after a stored session is adopted.
  void setOnSignIn(std::function<void()> onSignIn) { onSignIn_ = std::move(onSignIn); }

  // Opens the provider's sign-in in the browser.
  void signIn(AuthProvider provider);
  // Any address whose scheme is exactly "vornel".
  static bool isCallbackURL(const QUrl &url);
  // Starts exchanging a callback; false when the address is not one.
  bool handleCallback(const QUrl &url);

  // Confirms the stored session with the service when the gate opens (and
  // on retry); a failure that is not a rejection keeps the user in during
  // the offline grace.
  void verifyAppAccessAtLaunch();
  // Picks up a session stored by another run while none is held (the
  // application became active). The keyring is asked at most once a minute.
  void adoptStoredSession();
  // The access token, refreshed first when it expires within a minute;
  // callers during one refresh share it. None on any failure.
  QFuture<std::optional<QString>> validAccessToken();
  // Forgets the session and the AI allowance, ends the session at the
  // service, and stops every request of the client under way: nothing they
  // bring back is stored.
  void signOut();
  // Deletes the account at the product web API, then signs out; the
  // continuation gets the error's text, or none on success.
  void deleteAccount(std::function<void(std::optional<AuthError>)> done);

 signals:
  void sessionChanged();
  void accessStateChanged();
  void lastErrorChanged();

 protected:
  using TokenContinuation = std::function<void(const TokenResult &)>;
  // POSTs to the token endpoint; the continuation runs on the GUI thread.
  void requestToken(const QString &grant, const QVariantMap &body, const std::optional<AuthSession> &previous,
                    TokenContinuation continuation);
  void persist(const AuthSession &session);
  void refreshSession(std::function<void(const TokenResult &)> done);
  // Tracks a request so that sign-out can stop it; the handler runs only
  // while no sign-out happened since the request was sent.
  void track(QNetworkReply *reply, std::function<void(QNetworkReply *)> handler);
  void setSession(std::optional<AuthSession> session);
  void setAccessState(AccountAccessState state);
  void setLastError(std::optional<QString> error);
  QDateTime now() const;

  Keychain keychain_;
  shell::AppDefaults &defaults_;
  std::optional<AuthConfig> config_;
  Options options_;
  LocalServiceNetwork network_;

 private:
  void exchangeCallback(const QUrl &url);
  void openSignIn(AuthProvider provider, const QString &verifier);
  // This computer's service, when it is the account service.
  LocalServiceLink *localLink() const;
  // A request to the account service with its key, and the access token as
  // bearer when one is given.
  QNetworkRequest serviceRequest(const QString &path, const QString &query,
                                 const std::optional<QString> &accessToken) const;
  void endAtService(const AuthSession &session);
  void clearPendingVerifier();

  std::optional<AuthSession> session_;
  AccountAccessState accessState_;
  std::optional<QString> lastError_;
  std::function<void()> onSignIn_;
  std::optional<QString> pendingVerifier_;
  std::optional<AuthProvider> pendingProvider_;
  // Bumped by sign-out; a request of an older generation stores nothing.
  quint64 generation_ = 0;
  QList<QPointer<QNetworkReply>> inFlight_;
  std::shared_ptr<QPromise<std::optional<QString>>> sharedRefreshPromise_;
  std::optional<QDateTime> lastAdoptionRead_;
  bool adoptionReading_ = false;
};

}  // namespace vornel::account
