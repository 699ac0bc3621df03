#pragma once

// The AI preset agent: a written instruction becomes one undoable edit of
// the photo open in Develop, through the product web API's AI endpoint and
// the engine's two AI calls. Keeps the prompts, the last proposal with its
// blend strength and the takes of the current prompt for the AI card.

#include "account/local_service_network.h"
#include "bridge/engine_calls.h"
#include "document/recipe.h"
#include "presets/ai_edit_exchange.h"
#include "presets/ai_run.h"
#include "presets/ai_run_status.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace vornel::account {
class AuthClient;
class Entitlements;
}  // namespace vornel::account
namespace vornel::shell {
class AppDefaults;
}

namespace vornel::presets {

struct PresetAgentOptions {
  // Where the AI endpoint lives; tests aim it at a local server.
  QString base = ai::llmBase();
  const bridge::EngineCalls *engine = &bridge::linkedEngineCalls();
  int transferTimeoutMilliseconds = 60000;
};

class PresetAgentSession : public QObject {
  Q_OBJECT

 public:
  struct Proposal {
    bridge::Recipe base{};
    bridge::Recipe proposed{};
    std::optional<QString> photoPath{};
    bool operator==(const Proposal &) const = default;
  };
  struct Take {
    QString id{};
    bridge::Recipe recipe{};
    QString explanation{};
    std::optional<QString> photoPath{};
    bool operator==(const Take &) const = default;
  };
  using Options = PresetAgentOptions;

  static constexpr qsizetype maxTakes = 4;

  // Without entitlements every prompt passes the gate; without an account
  // client requests carry no token.
  PresetAgentSession(account::AuthClient *auth, account::Entitlements *entitlements, shell::AppDefaults &defaults,
                     Options options = {}, QObject *parent = nullptr);
  ~PresetAgentSession() override;

  const AIRunStatus &status() const { return status_; }
  const std::optional<QString> &pendingPrompt() const { return pendingPrompt_; }
  const QString &lastPrompt() const { return lastPrompt_; }
  const QStringList &promptHistory() const { return promptHistory_; }
  const std::optional<Proposal> &proposal() const { return proposal_; }
  double strength() const { return strength_; }
  const QList<Take> &takes() const { return takes_; }

  // The AI card's slider and the Develop bench set it; the agent only
  // resets it and never applies it.
  void setStrength(double strength);

  void generate(const QString &prompt, session::EditSession &session);
  void cancel();
  void regenerate(session::EditSession &session);
  void dismiss();
  // Another photo opened: the look applied to the last one and a failure of
  // a prompt about it are behind the user; a run in flight goes on.
  void dismissIfDone();
  void selectTake(const Take &take, session::EditSession &session);
  void retryPendingPrompt(session::EditSession &session);

  static QString aiHistoryLabel(const QString &prompt);

 signals:
  void statusChanged();
  void pendingPromptChanged();
  void lastPromptChanged();
  void promptHistoryChanged();
  void proposalChanged();
  void strengthChanged();
  void takesChanged();
  // A failed run's outcome was let go of for another photo or account; the
  // prompt was that run's.
  void failureDropped(const QString &prompt);

 private:
  friend class AIRun;

  void setStatus(const AIRunStatus &status);
  void setPendingPrompt(const std::optional<QString> &prompt);
  void setProposal(const std::optional<Proposal> &proposal);
  void setTakes(const QList<Take> &takes);
  void stopRun();
  // Forgets the proposal and the takes, and the status when it is `done`, a
  // failure, or (with `anyStatus`) whatever it is.
  void forgetOutcome(bool anyStatus);
  // Another account, or none, took over.
  void followAccount();
  bool isCurrent(const AIRun *run) const { return run && run == run_; }
  // The end of a run that is still current: each of the exchange's endings.
  void finishRun(AIRun *run, const ai::AIEditResult &result);
  void failRun(AIRun *run, const AIRunStatus &status);
  void parkRun(AIRun *run, const QString &message);
  void storeQuota(const class QNetworkReply &reply);

  account::AuthClient *auth_;
  account::Entitlements *entitlements_;
  shell::AppDefaults &defaults_;
  Options options_;
  account::LocalServiceNetwork network_;

  AIRunStatus status_ = AIRunStatus::idle();
  std::optional<QString> pendingPrompt_;
  QString lastPrompt_;
  QStringList promptHistory_;
  std::optional<Proposal> proposal_;
  double strength_ = 1.0;
  QList<Take> takes_;
  int variationDepth_ = 0;
  QPointer<AIRun> run_;
  // The user of the account the agent works for; none while signed out.
  std::optional<QString> accountUser_;
};

}  // namespace vornel::presets
