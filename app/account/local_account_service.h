#pragma once

#include "account/auth_config.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace vornel::shell {
class AppDefaults;
}

namespace vornel::account {

// This computer's service as its health check answered: where it is, and
// whether it has an AI server to forward AI requests to.
struct LocalService : AuthConfig {
  bool aiSetUp = false;
};

// The account service and web API of this computer: the vornel-services
// program, one per user, shared by every running Vornel. Used when neither
// the environment nor the build names an account service.
class LocalAccountService {
 public:
  struct Paths {
    QString program;      // the vornel-services executable
    QString state;        // its accounts and anonymous key
    QString publication;  // where a running service publishes its address and key
  };
  // The service beside this executable, its state in the user's data folder
  // ("services") and its publication in the runtime folder.
  static Paths standardPaths();

  // The running service, else a new one once it answers; nothing when none
  // answers within the time.
  static std::optional<LocalService> reach(const Paths &paths, std::chrono::milliseconds timeout);
  // The service that the publication names, when it answers.
  static std::optional<LocalService> running(const QString &publication);
  // Why the last start of this run was refused, in the sign-in card's words:
  // its state folder is not the user's alone (base/data_folder.h), and no
  // service is started from it. Nothing once one starts.
  static std::optional<QString> refusal();
};

// Points the account client, the deletion address and the AI address at
// the local service (reached or started) when nothing else is configured;
// addresses the environment names stay. Answers the service it used.
std::optional<LocalService> useLocalServiceUnlessConfigured(const std::optional<AuthConfig> &configured,
                                                            const LocalAccountService::Paths &paths);

// Keeps "vornel.ai.notSetUp" true exactly while AI requests go to the local
// service (the service given, as the last check found it) and it reported
// no AI server.
void noteLocalAiSetUp(shell::AppDefaults &defaults, const std::optional<LocalService> &service);

}  // namespace vornel::account
