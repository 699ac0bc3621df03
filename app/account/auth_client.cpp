/*
 * Signs the user in through the browser, keeps the session in the keyring and sets the state of
 * the gate. signIn stores a verifier and opens the provider's page; handleCallback then exchanges
 * the returned code and that verifier for a session through requestToken, and persist stores it.
 * verifyAppAccessAtLaunch and validAccessToken reach requestToken through refreshSession. Requests
 * sent through track remember generation_, and signOut raises it before aborting them, so a late
 * reply cannot bring a session back. config_ must hold a value before a request to the account
 * service is built.
 */
#include "account/auth_client.h"

#include "account/local_service_link.h"
#include "account/pkce.h"
#include "basics/app_defaults.h"
#include "basics/service_addresses.h"
#include "kit/future_result.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace vornel::account {
namespace {

const QString verifierAccount = QStringLiteral("pkce.verifier");
const QString notConfigured = QStringLiteral("Sign-in isn't configured in this build.");
const QString incomplete = QStringLiteral("Sign-in didn't complete — please try again.");
const QString noLocalService = QStringLiteral("The account service of this computer could not be started.");

// The value of the first query item of that exact name, percent escapes
// decoded and "+" kept; none for a missing item or one without "=".
std::optional<QString> queryValue(const QUrl &url, const QString &name) {
  // The query stays encoded until it has been split, so an escaped separator remains part of its
  // value: "code=a%26b" gives one item with the value "a&b", not two items.
  const QString query = url.query(QUrl::FullyEncoded);
  if (query.isEmpty()) return std::nullopt;
  for (const QString &item : query.split(QLatin1Char('&'))) {
    const qsizetype equals = item.indexOf(QLatin1Char('='));
    const QString itemName = QUrl::fromPercentEncoding((equals < 0 ? item : item.left(equals)).toUtf8());
    if (itemName != name) continue;
    // The first item of that name decides, even without "=": "code&code=x" gives none.
    if (equals < 0) return std::nullopt;
    return QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8());
  }
  return std::nullopt;
}

}  // namespace

AuthClient::AuthClient(KeychainBackend &keychain, shell::AppDefaults &defaults, std::optional<AuthConfig> config,
                       Options options, QObject *parent)
    : QObject(parent),
      keychain_(keychain),
      defaults_(defaults),
      config_(std::move(config)),
      options_(std::move(options)) {
  network_.setTransferTimeout(30000);
  // The service of this computer may be started again elsewhere.
  if (LocalServiceLink *link = localLink()) {
    connect(link, &LocalServiceLink::moved, this, [this, link] {
      config_ = AuthConfig{link->service().supabaseURL, link->service().anonKey};
    });
  }
  // Text that fromJson cannot read counts as no session, so the gate then starts at
  // SignInRequired.
  if (const std::optional<QByteArray> stored = keychain_.get(options_.keychainAccount)) {
    session_ = AuthSession::fromJson(*stored);
  }
  // This only sets the starting state and sends nothing; verifyAppAccessAtLaunch makes the request
  // that settles Checking.
  accessState_ = session_ ? AccountAccessState::checking() : AccountAccessState::signInRequired();
  // Linux reports activation at every focus change; adoption limits itself.
  if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) adoptStoredSession();
    });
  }
}

AuthClient::~AuthClient() = default;

QString AuthClient::notConfiguredReason() { return LocalAccountService::refusal().value_or(notConfigured); }

QDateTime AuthClient::now() const { return options_.clock ? options_.clock() : QDateTime::currentDateTimeUtc(); }

// Assigns before it emits, so a slot that calls session() sees the new value, and stays silent
// when nothing changed. The two setters below follow the same rule.
void AuthClient::setSession(std::optional<AuthSession> session) {
  if (session == session_) return;
  session_ = std::move(session);
  emit sessionChanged();
}

void AuthClient::setAccessState(AccountAccessState state) {
  if (state == accessState_) return;
  accessState_ = std::move(state);
  emit accessStateChanged();
}

void AuthClient::setLastError(std::optional<QString> error) {
  if (error == lastError_) return;
  lastError_ = std::move(error);
  emit lastErrorChanged();
}

void AuthClient::signIn(AuthProvider provider) {
  if (!config_) {
    setLastError(notConfiguredReason());
    return;
  }
  setLastError(std::nullopt);
  pendingProvider_ = provider;
  const std::optional<QString> verifier = randomVerifier();
  if (!verifier) {
    setLastError(incomplete);
    return;
  }
  // Held in memory for a callback that reaches this run, and in the keyring for one that arrives
  // after a restart. A new sign-in replaces the earlier verifier in both places.
  pendingVerifier_ = verifier;
  keychain_.set(verifier->toUtf8(), verifierAccount);
  // The browser goes to this computer's service only where it answers now:
  // whoever took an address it had could show a page of their own. When
  // none answers, no address is the user's.
  if (LocalServiceLink *link = localLink()) {
    // The answer may come after this client is gone, hence the QPointer instead of a bare this.
    // The verifier is copied so that the page opened belongs to this very call.
    link->reach([client = QPointer<AuthClient>(this), provider,
                 verifier = *verifier](const std::optional<LocalService> &service) {
      if (!client) return;
      if (!service) return client->setLastError(noLocalService);
      client->openSignIn(provider, verifier);
    });
    return;
  }
  openSignIn(provider, *verifier);
}

// Reads config_ when it runs, not when signIn was called, so an address taken over from moved() in
// between is the one used.
void AuthClient::openSignIn(AuthProvider provider, const QString &verifier) {
  const std::optional<QUrl> address = authorizeURL(*config_, provider, verifier);
  if (!address) return;
  if (options_.openBrowser) {
    options_.openBrowser(*address);
  } else {
    QDesktopServices::openUrl(*address);
  }
}

// Null unless a link is active and it serves the configured address; with a remote account service
// signIn therefore opens the browser directly.
LocalServiceLink *AuthClient::localLink() const {
  LocalServiceLink *link = LocalServiceLink::active();
  return link && config_ && link->serves(config_->supabaseURL) ? link : nullptr;
}

bool AuthClient::isCallbackURL(const QUrl &url) { return url.scheme() == QLatin1String("vornel"); }

bool AuthClient::handleCallback(const QUrl &url) {
  if (!isCallbackURL(url)) return false;
  // Queued, so the caller gets its answer first and the exchange starts from the event loop. With
  // this as context, the call is dropped if the client is destroyed before then.
  QMetaObject::invokeMethod(
      this, [this, url] { exchangeCallback(url); }, Qt::QueuedConnection);
  return true;
}

void AuthClient::clearPendingVerifier() {
  pendingVerifier_.reset();
  keychain_.remove(verifierAccount);
}

void AuthClient::exchangeCallback(const QUrl &url) {
  if (!config_ || !url.isValid()) return;
  // The readable description is preferred; the short "error" code is used only when there is none.
  std::optional<QString> error = queryValue(url, QStringLiteral("error_description"));
  if (!error) error = queryValue(url, QStringLiteral("error"));
  if (error) {
    // queryValue keeps "+", which stands for a space in a query: "access+denied" is shown as
    // "access denied".
    setLastError(QString(*error).replace(QLatin1Char('+'), QLatin1Char(' ')));
    clearPendingVerifier();
    return;
  }
  std::optional<QString> verifier = pendingVerifier_;
  // The memory copy is gone if the program was restarted while the browser was open, so the
  // keyring copy takes its place.
  if (!verifier) {
    if (const std::optional<QByteArray> stored = keychain_.get(verifierAccount)) {
      const QString text = QString::fromUtf8(*stored);
      // Invalid UTF-8 would be decoded with replacement characters; converting back and comparing
      // rejects such bytes instead of sending an altered verifier.
      if (text.toUtf8() == *stored) verifier = text;
    }
  }
  const std::optional<QString> code = queryValue(url, QStringLiteral("code"));
  // The stored verifier is left in place here, so a later callback that does carry a code can
  // still be exchanged.
  if (!code || !verifier) {
    setLastError(incomplete);
    return;
  }
  // A verifier serves one exchange. It is cleared before the request goes out, so the same
  // callback delivered twice does not send a second one; the local copy goes into the body.
  clearPendingVerifier();
  requestToken(QStringLiteral("pkce"),
               {{QStringLiteral("auth_code"), *code}, {QStringLiteral("code_verifier"), *verifier}}, std::nullopt,
               [this](const TokenResult &result) {
                 if (const auto *failure = std::get_if<AuthError>(&result)) {
                   setLastError(failure->description());
                   return;
                 }
                 persist(std::get<AuthSession>(result));
                 setLastError(std::nullopt);
                 if (onSignIn_) onSignIn_();
               });
}

// Needs config_ to hold a value; exchangeCallback and refreshSession test it first. The
// continuation can run before this method returns, when no valid address can be built, and does
// not run at all if signOut comes before the reply.
void AuthClient::requestToken(const QString &grant, const QVariantMap &body, const std::optional<AuthSession> &previous,
                              TokenContinuation continuation) {
  const QNetworkRequest request =
      serviceRequest(QStringLiteral("auth/v1/token"), QStringLiteral("grant_type=") + grant, std::nullopt);
  if (!request.url().isValid()) {
    continuation(AuthError::badResponse());
    return;
  }
  QNetworkReply *reply =
      network_.post(request, QJsonDocument(QJsonObject::fromVariantMap(body)).toJson(QJsonDocument::Compact));
  TokenRequestContext context{
      grant, previous, pendingProvider_ ? std::optional(authProviderRawValue(*pendingProvider_)) : std::nullopt, {}};
  track(reply, [this, context, continuation](QNetworkReply *reply) mutable {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status code no HTTP answer arrived, as with a lost connection or a time-out. An
    // HTTP error such as 400 does have one and goes on to readTokenReply.
    if (!status.isValid()) {
      continuation(reply->error() != QNetworkReply::NoError ? AuthError::transport(reply->errorString())
                                                            : AuthError::badResponse());
      return;
    }
    // Taken when the reply is read, not when the request was sent, so the time spent waiting is
    // not lost from the reckoning.
    context.now = now();
    continuation(readTokenReply(status.toInt(), reply->readAll(), context));
  });
}

void AuthClient::persist(const AuthSession &session) {
  setSession(session);
  keychain_.set(session.toJson(), options_.keychainAccount);
  setAccessState(AccountAccessState::allowed());
}

}  // namespace vornel::account

namespace vornel::account {

void AuthClient::track(QNetworkReply *reply, std::function<void(QNetworkReply *)> handler) {
  inFlight_.append(reply);
  // Copied now and compared on completion: sent at generation 3, a request whose reply arrives
  // after a sign-out finds 4, and its handler is skipped.
  const quint64 generation = generation_;
  connect(reply, &QNetworkReply::finished, this, [this, reply, generation, handler] {
    reply->deleteLater();
    inFlight_.removeAll(reply);
    if (generation != generation_) return;
    handler(reply);
  });
}

std::optional<QString> AuthClient::userEmail() const { return session_ ? session_->email : std::nullopt; }

std::optional<QString> AuthClient::providerDisplayName() const {
  if (!session_ || !session_->provider) return std::nullopt;
  const std::optional<AuthProvider> provider = authProviderFromRawValue(*session_->provider);
  return provider ? std::optional(authProviderDisplayName(*provider)) : std::nullopt;
}

// Verified on 1 January at 00:00 UTC, the grace still holds on 31 January at 00:00 (2592000
// seconds) and ends one second later. Without a verification time there is no grace.
bool AuthClient::withinOfflineGrace(const std::optional<QDateTime> &lastVerified, const QDateTime &now) {
  return lastVerified && lastVerified->secsTo(now) <= offlineGraceSeconds;
}

// A variable that is set but empty still wins; deleteAccount then finds no valid address and
// reports BadResponse.
QString AuthClient::accountBase() {
  if (qEnvironmentVariableIsSet("VORNEL_ACCOUNT_BASE")) return qEnvironmentVariable("VORNEL_ACCOUNT_BASE");
  return shell::productWebAPIBase + QStringLiteral("/api/account");
}

void AuthClient::refreshSession(std::function<void(const TokenResult &)> done) {
  if (!config_ || !session_) {
    done(AuthError::invalidSession(QStringLiteral("Please sign in to continue.")));
    return;
  }
  requestToken(QStringLiteral("refresh_token"), {{QStringLiteral("refresh_token"), session_->refreshToken}}, session_,
               [this, done](const TokenResult &result) {
                 // Stored before done runs, so the caller's continuation already sees the new
                 // session in session().
                 if (const auto *session = std::get_if<AuthSession>(&result)) persist(*session);
                 done(result);
               });
}

void AuthClient::verifyAppAccessAtLaunch() {
  if (!session_) {
    setAccessState(AccountAccessState::signInRequired());
    return;
  }
  if (!config_) {
    setAccessState(AccountAccessState::signInRequired(notConfiguredReason()));
    return;
  }
  // A copy, because session_ can change while the request is under way; the grace is judged by the
  // session that was sent for checking.
  const AuthSession kept = *session_;
  setAccessState(AccountAccessState::checking());
  refreshSession([this, kept](const TokenResult &result) {
    if (std::holds_alternative<AuthSession>(result)) {
      setAccessState(AccountAccessState::allowed());
      return;
    }
    const AuthError &failure = std::get<AuthError>(result);
    if (failure.kind == AuthError::Kind::InvalidSession) {
      // signOut ends by setting SignInRequired without a message, so the state with the service's
      // message has to be set after it.
      signOut();
      setAccessState(AccountAccessState::signInRequired(failure.message));
    } else if (withinOfflineGrace(kept.lastVerifiedAt, now())) {
      setAccessState(AccountAccessState::offlineGrace());
    } else {
      // The session stays in memory and in the keyring, so a retry with a connection can still
      // succeed without a new sign-in.
      setAccessState(
          AccountAccessState::signInRequired(QStringLiteral("Connect to the internet to verify your account.")));
    }
  });
}

void AuthClient::adoptStoredSession() {
  if (session_ || adoptionReading_) return;
  const QDateTime current = now();
  // After a read at 12:00:00, a call at 12:00:59 is skipped and one at 12:01:00 reads again. A
  // negative difference means the clock was set back; without the second test that could block
  // reading for far longer than a minute.
  if (lastAdoptionRead_ && lastAdoptionRead_->secsTo(current) < 60 && lastAdoptionRead_->secsTo(current) >= 0) return;
  lastAdoptionRead_ = current;
  adoptionReading_ = true;
  const std::optional<QByteArray> stored = keychain_.get(options_.keychainAccount);
  adoptionReading_ = false;
  // session_ is tested again, so one that arrived during the read is not replaced by the stored
  // one.
  if (session_ || !stored) return;
  const std::optional<AuthSession> session = AuthSession::fromJson(*stored);
  if (!session) return;
  setSession(session);
  setAccessState(AccountAccessState::allowed());
  if (onSignIn_) onSignIn_();
}

QFuture<std::optional<QString>> AuthClient::validAccessToken() {
  if (!session_) return QtFuture::makeReadyFuture(std::optional<QString>());
  // With 61 seconds left the current token is returned; with 60 it is refreshed first.
  if (now().secsTo(session_->expiresAt) > 60) return QtFuture::makeReadyFuture(std::optional(session_->accessToken));
  if (sharedRefreshPromise_) return sharedRefreshPromise_->future();
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  // Set before refreshSession, which can call back at once when there is no configuration. Set
  // afterwards, the finished promise would stay behind and be handed to later callers.
  sharedRefreshPromise_ = promise;
  refreshSession([this, promise](const TokenResult &result) {
    const auto *session = std::get_if<AuthSession>(&result);
    // Reset before the promise finishes, so that a continuation asking for a token again does not
    // get this completed refresh.
    if (sharedRefreshPromise_ == promise) sharedRefreshPromise_.reset();
    promise->addResult(session ? std::optional(session->accessToken) : std::nullopt);
    promise->finish();
  });
  return promise->future();
}

void AuthClient::signOut() {
  // Must come first, while session_ still holds the tokens. These requests are not put in
  // inFlight_, so the abort below leaves them running.
  if (session_) endAtService(*session_);
  // Raised before the aborts, because abort() makes a reply emit finished; track's handler then
  // sees an older generation and is skipped.
  ++generation_;
  setSession(std::nullopt);
  pendingProvider_.reset();
  clearPendingVerifier();
  // The refresh handler that would finish this promise is now skipped, so it is finished here with
  // none; otherwise its callers would wait forever.
  if (const auto promise = std::exchange(sharedRefreshPromise_, nullptr)) {
    promise->addResult(std::nullopt);
    promise->finish();
  }
  // The list is moved out first, since the finished handlers remove their reply from inFlight_
  // during this loop.
  for (const QPointer<QNetworkReply> &reply : std::exchange(inFlight_, {})) {
    if (reply) reply->abort();
  }
  keychain_.remove(options_.keychainAccount);
  defaults_.remove(shell::AppStorageKeys::aiRemaining);
  defaults_.remove(shell::AppStorageKeys::aiLimit);
  setAccessState(AccountAccessState::signInRequired());
}

QNetworkRequest AuthClient::serviceRequest(const QString &path, const QString &query,
                                           const std::optional<QString> &accessToken) const {
  QUrl address = serviceURL(config_->supabaseURL, path);
  address.setQuery(query);
  QNetworkRequest request(address);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setRawHeader("apikey", config_->anonKey.toUtf8());
  if (accessToken) request.setRawHeader("Authorization", "Bearer " + accessToken->toUtf8());
  return request;
}

// Ends the session at the service too, so that its refresh token stops
// working there; nobody waits for the answer. An expired access token is
// refreshed first, as the service signs out only a session it recognises.
void AuthClient::endAtService(const AuthSession &session) {
  if (!config_) return;
  const auto logout = [this](const QString &accessToken) {
    QNetworkReply *reply = network_.post(
        serviceRequest(QStringLiteral("auth/v1/logout"), QStringLiteral("scope=local"), accessToken), QByteArray());
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
  };
  // The same one-minute margin as in validAccessToken, but with a request of its own: that
  // method's refresh would be stopped by the sign-out in progress.
  if (now().secsTo(session.expiresAt) > 60) return logout(session.accessToken);
  const QJsonObject body{{QStringLiteral("refresh_token"), session.refreshToken}};
  QNetworkReply *reply = network_.post(
      serviceRequest(QStringLiteral("auth/v1/token"), QStringLiteral("grant_type=refresh_token"), std::nullopt),
      QJsonDocument(body).toJson(QJsonDocument::Compact));
  connect(reply, &QNetworkReply::finished, this, [reply, logout] {
    reply->deleteLater();
    const QString access =
        QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("access_token")).toString();
    if (reply->error() == QNetworkReply::NoError && !access.isEmpty()) logout(access);
  });
}

void AuthClient::deleteAccount(std::function<void(std::optional<AuthError>)> done) {
  kit::onAnswer(this, validAccessToken(), [this, done](const std::optional<QString> &token) {
    const QUrl address(accountBase(), QUrl::StrictMode);
    // A relative text such as "api/account" parses as a valid QUrl, so the scheme is tested as
    // well.
    if (!token || !address.isValid() || address.scheme().isEmpty()) {
      done(AuthError::badResponse());
      return;
    }
    QNetworkRequest request(address);
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    QNetworkReply *reply = network_.deleteResource(request);
    const quint64 generation = generation_;
    inFlight_.append(reply);
    // Not sent through track, because done has to run even when a sign-out aborts the request; it
    // then gets a transport error.
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, done] {
      reply->deleteLater();
      inFlight_.removeAll(reply);
      const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
      if (!status.isValid()) {
        done(reply->error() != QNetworkReply::NoError ? AuthError::transport(reply->errorString())
                                                      : AuthError::badResponse());
        return;
      }
      const int code = status.toInt();
      if (code == 200 || code == 204) {
        // Skipped when a sign-out already happened meanwhile, so a session begun since then is not
        // ended.
        if (generation == generation_) signOut();
        done(std::nullopt);
        return;
      }
      const QJsonDocument body = QJsonDocument::fromJson(reply->readAll());
      const QJsonValue message = body.object().value(QStringLiteral("message"));
      // A body that is not JSON, or has no text under "message", falls back to the status, such as
      // "HTTP 500".
      done(AuthError::accountDeletionFailed(message.isString() ? message.toString()
                                                               : QStringLiteral("HTTP %1").arg(code)));
    });
  });
}

}  // namespace vornel::account
