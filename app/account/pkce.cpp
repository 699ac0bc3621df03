/*
 * Builds what a browser sign-in with PKCE needs: a random verifier, its challenge and the
 * authorize address. The address carries the SHA-256 challenge and not the verifier, so the caller
 * has to keep the verifier to prove later that it began the sign-in.
 */
#include "account/pkce.h"

#include <QCryptographicHash>

#include <sys/random.h>

namespace vornel::account {

QString base64url(const QByteArray &bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QString> randomVerifier() {
  QByteArray bytes(64, '\0');
  qsizetype filled = 0;
  while (filled < bytes.size()) {
    // The kernel may give fewer bytes than asked for, so the loop goes on from where it stopped:
    // after 40 of 64 bytes it asks for the other 24. A signal that interrupts the call just
    // repeats it.
    const ssize_t got = ::getrandom(bytes.data() + filled, size_t(bytes.size() - filled), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += got;
  }
  return base64url(bytes);
}

QString pkceChallenge(const QString &verifier) {
  return base64url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QUrl serviceURL(const QUrl &base, const QString &path) {
  QUrl url = base;
  QString basePath = url.path();
  // A base path of "/api" gives "/api/auth/v1/token" and an empty one "/auth/v1/token"; without
  // the slash the two parts would run together.
  if (!basePath.endsWith(QLatin1Char('/'))) basePath += QLatin1Char('/');
  url.setPath(basePath + path);
  url.setQuery(QString());
  url.setFragment(QString());
  return url;
}

std::optional<QUrl> authorizeURL(const AuthConfig &config, AuthProvider provider, const QString &verifier) {
  QUrl url = serviceURL(config.supabaseURL, QStringLiteral("auth/v1/authorize"));
  if (!url.isValid()) return std::nullopt;
  // Written by hand: the callback's ":" and "/" stay as they are and the
  // spaces of the scopes become %20.
  const auto encode = [](const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value, ":/")); };
  QString query = QStringLiteral("provider=") + encode(authProviderRawValue(provider)) +
                  QStringLiteral("&redirect_to=") + encode(redirectURI) + QStringLiteral("&code_challenge=") +
                  encode(pkceChallenge(verifier)) + QStringLiteral("&code_challenge_method=s256");
  if (provider == AuthProvider::Microsoft)
    query += QStringLiteral("&scopes=") + encode(QStringLiteral("openid email profile"));
  // Strict mode takes the escapes as written and makes the URL invalid on a malformed query, which
  // the check below turns into none.
  url.setQuery(query, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

}  // namespace vornel::account
