/*
 * Carries one prompt through an asynchronous exchange: build the request body, wait for an access
 * token, post, then turn the reply into an edit or a failure. Each step asks stopped() before it
 * acts, because the agent may have moved on in between. Endings go back through the agent's
 * finishRun(), failRun() and parkRun(), which also release the run. recipeText_ and sentToken_
 * carry what was sent over to the reading of the reply.
 */
#include "presets/ai_run.h"

#include "account/auth_client.h"
#include "account/entitlements.h"
#include "kit/future_result.h"
#include "presets/ai_edit_exchange.h"
#include "presets/preset_agent_session.h"
#include "session/edit_session.h"
#include "basics/service_addresses.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace vornel::presets {

// The agent is the parent, so a run cannot outlive it. Prompt, recipe and photo path are held by
// value: edits made during the exchange do not change what was asked.
AIRun::AIRun(PresetAgentSession &agent, session::EditSession &session, QString prompt, bridge::Recipe recipe,
             std::optional<QString> photoPath, int variationDepth)
    : QObject(&agent),
      agent_(&agent),
      session_(&session),
      prompt_(std::move(prompt)),
      recipe_(std::move(recipe)),
      photoPath_(std::move(photoPath)),
      variationDepth_(variationDepth) {}

session::EditSession *AIRun::session() const { return session_; }

void AIRun::start() {
  // Even a build that fails at once reports only after generate() has returned. With this as
  // context, the call is dropped if the run is destroyed first.
  QTimer::singleShot(0, this, [this] { build(); });
}

void AIRun::cancel() {
  // The flag must be set before abort(), which emits finished() at once: receive() then runs
  // inside this call and has to find the run stopped.
  cancelled_ = true;
  if (reply_) reply_->abort();
  deleteLater();
}

bool AIRun::stopped() const { return cancelled_ || !agent_ || !agent_->isCurrent(this); }

void AIRun::build() {
  if (stopped()) return;
  const std::optional<std::string> recipe = ai::recipeText(recipe_);
  if (!recipe)
    return agent_->failRun(this, AIRunStatus::error(ai::buildFailedText(QStringLiteral("recipe encode failed"))));
  // Kept for receive(), where readEdit() needs the same text the request was built from.
  recipeText_ = *recipe;
  const auto body = ai::requestBody(*agent_->options_.engine, prompt_, recipeText_);
  if (const QString *failure = std::get_if<QString>(&body)) return agent_->failRun(this, AIRunStatus::error(*failure));
  body_ = ai::variationBody(std::get<QByteArray>(body), variationDepth_);
  // The token goes only where it cannot be read on the way.
  if (!shell::isUsableServiceAddress(QUrl(agent_->options_.base + QStringLiteral("/v1/chat/completions"))))
    return agent_->failRun(this, AIRunStatus::error(ai::unusableAddressText));
  if (!agent_->auth_) return send(std::nullopt);
  kit::onResult(this, agent_->auth_->validAccessToken(), [this](const std::optional<QString> &token) { send(token); });
}

void AIRun::send(const std::optional<QString> &token) {
  // The wait for the token may have outlasted the run.
  if (stopped()) return;
  QNetworkRequest request(QUrl(agent_->options_.base + QStringLiteral("/v1/chat/completions")));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setRawHeader("X-Vornel-Client", ai::clientId().toUtf8());
  if (token) {
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    sentToken_ = true;
  }
  QNetworkReply *reply = agent_->network_.post(request, body_);
  reply_ = reply;
  connect(reply, &QNetworkReply::finished, this, [this, reply] { receive(reply); });
}

void AIRun::receive(QNetworkReply *reply) {
  reply->deleteLater();
  // Qt reports its own time-out as a cancellation too: only the run's flag
  // says the user cancelled.
  if (stopped()) return;
  PresetAgentSession &agent = *agent_;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No HTTP status means the transfer itself failed. Qt also sets an error for 4xx and 5xx
  // replies, but those have a status and belong to the switch below.
  if (!status.isValid() && reply->error() != QNetworkReply::NoError) {
    const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError;
    return agent.failRun(this, AIRunStatus::error(timedOut ? ai::timedOutText : reply->errorString()));
  }
  const QByteArray body = reply->readAll();
  if (status.isValid()) {
    switch (const int code = status.toInt()) {
      case 200: agent.storeQuota(*reply); break;
      case 401:
        // A 401 has two meanings: with a token sent, the session has expired and the run fails;
        // without one, the prompt is parked until sign-in. If signOut() leads followAccount() to
        // clear the card first, failRun() still puts up the message afterwards.
        if (sentToken_) {
          if (agent.auth_) agent.auth_->signOut();
          return agent.failRun(this, AIRunStatus::error(ai::expiredSessionText));
        }
        return agent.parkRun(this, ai::serverMessage(body).value_or(
                                       account::Entitlements::message(account::Entitlements::DenyReason::NeedsSignIn)));
      case 402: agent.storeQuota(*reply); return agent.failRun(this, AIRunStatus::outOfCredits());
      default: return agent.failRun(this, AIRunStatus::error(ai::httpErrorText(code)));
    }
  }
  const std::optional<QString> content = ai::replyContent(body);
  if (!content) return agent.failRun(this, AIRunStatus::error(ai::unavailableText));
  if (stopped()) return;
  auto edit = ai::readEdit(*agent.options_.engine, *content, recipeText_);
  if (const QString *failure = std::get_if<QString>(&edit)) return agent.failRun(this, AIRunStatus::error(*failure));
  agent.finishRun(this, std::get<ai::AIEditResult>(edit));
}

}  // namespace vornel::presets
