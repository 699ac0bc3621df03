#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vornel::account {

// Where the account service is and the anonymous key it takes. Supplied by
// whoever deploys the program: the environment first (a variable that is set
// but empty still wins), then the values the build was configured with.
struct AuthConfig {
  QUrl supabaseURL;
  QString anonKey;

  // From the environment, else the build's values.
  static std::optional<AuthConfig> load();
  // From the environment, else the given values.
  static std::optional<AuthConfig> load(const std::optional<QString> &builtURL, const std::optional<QString> &builtKey);
};

}  // namespace vornel::account
