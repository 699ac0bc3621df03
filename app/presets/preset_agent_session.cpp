/*
 * Takes a prompt through the entitlement gate, starts an AIRun for it and turns the run's ending
 * into status, proposal and takes. regenerate() and retryPendingPrompt() both go through
 * generate(); the run comes back through finishRun(), failRun() or parkRun(). run_ names the
 * current run, and once it is cleared or replaced a late reply is dropped. The setters emit their
 * signals only when the value really changes, so setting the same value again is silent.
 */
#include "presets/preset_agent_session.h"

#include "account/auth_client.h"
#include "account/entitlements.h"
#include "presets/ai_run.h"
#include "presets/user_characters.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QUuid>

namespace vornel::presets {

namespace {

constexpr qsizetype maxLabelCharacters = 40;

// The category takes in the no-break space and other wide or narrow spaces, but not line breaks.
bool isSpaceOrTab(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

// Spaces and tabs only: a prompt of line breaks is still a prompt.
QString trimmedPrompt(const QString &prompt) {
  qsizetype begin = 0;
  qsizetype end = prompt.size();
  while (begin < end && isSpaceOrTab(prompt[begin])) ++begin;
  while (end > begin && isSpaceOrTab(prompt[end - 1])) --end;
  return prompt.mid(begin, end - begin);
}

// NeedsEntitlement is not a failure, so dismissIfDone() leaves the notice of a parked prompt
// standing.
bool isFailure(const AIRunStatus &status) {
  return status.kind == AIRunStatus::Kind::Error || status.kind == AIRunStatus::Kind::OutOfCredits;
}

std::optional<QString> signedInUser(const account::AuthClient &auth) {
  if (!auth.session()) return std::nullopt;
  return auth.session()->userId;
}

template <class T>
bool assign(T &member, const T &value) {
  if (member == value) return false;
  member = value;
  return true;
}

}  // namespace

PresetAgentSession::PresetAgentSession(account::AuthClient *auth, account::Entitlements *entitlements,
                                       shell::AppDefaults &defaults, Options options, QObject *parent)
    : QObject(parent), auth_(auth), entitlements_(entitlements), defaults_(defaults), options_(std::move(options)) {
  // A request that exceeds this ends with Qt's cancellation error, which AIRun::receive() words as
  // a time-out.
  network_.setTransferTimeout(options_.transferTimeoutMilliseconds);
  if (auth_) {
    // Recorded before connecting, so that the first sessionChanged is compared with the user
    // present at the start.
    accountUser_ = signedInUser(*auth_);
    connect(auth_, &account::AuthClient::sessionChanged, this, &PresetAgentSession::followAccount);
  }
}

// The members still exist here, so the reply is aborted while network_ is alive. The run, a child
// object, goes with the QObject base at the latest.
PresetAgentSession::~PresetAgentSession() { stopRun(); }

void PresetAgentSession::setStatus(const AIRunStatus &status) {
  if (assign(status_, status)) emit statusChanged();
}

void PresetAgentSession::setPendingPrompt(const std::optional<QString> &prompt) {
  if (assign(pendingPrompt_, prompt)) emit pendingPromptChanged();
}

void PresetAgentSession::setProposal(const std::optional<Proposal> &proposal) {
  if (assign(proposal_, proposal)) emit proposalChanged();
}

void PresetAgentSession::setTakes(const QList<Take> &takes) {
  if (assign(takes_, takes)) emit takesChanged();
}

void PresetAgentSession::setStrength(double strength) {
  if (assign(strength_, strength)) emit strengthChanged();
}

void PresetAgentSession::stopRun() {
  if (AIRun *run = run_.data()) {
    // Cleared before cancel(), whose abort() can call back into the run: by then it must no longer
    // be current.
    run_ = nullptr;
    run->cancel();
  }
}

void PresetAgentSession::generate(const QString &prompt, session::EditSession &session) {
  // The argument may refer to pendingPrompt_ or lastPrompt_, both overwritten below, so everything
  // from here on must use this copy.
  const QString trimmed = trimmedPrompt(prompt);
  if (trimmed.isEmpty()) return;
  // A request needs a photo to edit; a parked prompt waits for one.
  if (!session.photoPath()) return;
  if (entitlements_) {
    const account::Entitlements::Decision decision =
        entitlements_->check(account::Entitlements::Capability::AiGenerate);
    if (!decision.allowed) {
      // The refusal comes before anything of the last prompt is reset: its proposal and takes
      // stay, and the new prompt waits for retryPendingPrompt().
      setPendingPrompt(trimmed);
      setStatus(AIRunStatus::needsEntitlement(
          account::Entitlements::message(decision.reason.value_or(account::Entitlements::DenyReason::NeedsSignIn))));
      return;
    }
  }
  setPendingPrompt(std::nullopt);
  // Repeating a prompt asks for a further variation and keeps the takes; another prompt starts
  // over. "warm", "warm", "cool" run with depths 0, 1, 0.
  if (trimmed == lastPrompt_) {
    ++variationDepth_;
  } else {
    variationDepth_ = 0;
    setTakes({});
  }
  if (assign(lastPrompt_, trimmed)) emit lastPromptChanged();
  // Only repeats in a row are merged: a, a, b, a is kept as a, b, a.
  if (promptHistory_.isEmpty() || promptHistory_.last() != trimmed) {
    promptHistory_.append(trimmed);
    emit promptHistoryChanged();
  }
  setProposal(std::nullopt);
  setStrength(1.0);
  stopRun();
  // The recipe as it is now becomes the base of the later proposal, even if the user edits while
  // the run is under way.
  auto *run = new AIRun(*this, session, trimmed, session.doc().recipe, session.photoPath(), variationDepth_);
  run_ = run;
  setStatus(AIRunStatus::running());
  run->start();
}

void PresetAgentSession::cancel() {
  stopRun();
  setStatus(AIRunStatus::idle());
}

void PresetAgentSession::regenerate(session::EditSession &session) {
  // While a run is in flight this does nothing, whereas generate() called directly replaces that
  // run.
  if (lastPrompt_.isEmpty() || status_.kind == AIRunStatus::Kind::Running) return;
  generate(lastPrompt_, session);
}

void PresetAgentSession::dismiss() {
  if (status_.kind == AIRunStatus::Kind::Running) return;
  setStatus(AIRunStatus::idle());
}

void PresetAgentSession::dismissIfDone() { forgetOutcome(false); }

void PresetAgentSession::forgetOutcome(bool anyStatus) {
  // Read before setStatus() overwrites it. The signal goes out last, when proposal and takes are
  // already cleared.
  const bool failed = isFailure(status_);
  if (anyStatus || failed || status_.kind == AIRunStatus::Kind::Done) setStatus(AIRunStatus::idle());
  setProposal(std::nullopt);
  setTakes({});
  variationDepth_ = 0;
  if (failed) emit failureDropped(lastPrompt_);
}

// The card spoke for the account that left: its run stops (the request
// carries that account's token), and the next account starts with a fresh
// card. A prompt parked for want of an account stays, to run after sign-in.
// A refreshed token is the same account and changes nothing.
void PresetAgentSession::followAccount() {
  std::optional<QString> user = signedInUser(*auth_);
  if (user == accountUser_) return;
  accountUser_ = std::move(user);
  stopRun();
  forgetOutcome(true);
}

void PresetAgentSession::selectTake(const Take &take, session::EditSession &session) {
  // A take belongs to the photo it was made for and is ignored on another one.
  if (take.photoPath != session.photoPath()) return;
  // The open recipe may already hold an earlier take, so the existing base is kept: with base A
  // and take B applied, choosing take C gives a proposal from A to C, not from B to C.
  const bridge::Recipe base = proposal_ ? proposal_->base : session.doc().recipe;
  session.applyAIRecipe(take.recipe, false, aiHistoryLabel(lastPrompt_));
  // The recipe is read back from the session, so the proposal records what was really applied.
  setProposal(Proposal{base, session.doc().recipe, take.photoPath});
  setStrength(1.0);
  setStatus(AIRunStatus::done(take.explanation));
}

void PresetAgentSession::retryPendingPrompt(session::EditSession &session) {
  if (pendingPrompt_) generate(*pendingPrompt_, session);
}

// Runs of white space, line breaks included, become single spaces, so the label stays on one line.
// A prompt over the limit is cut, loses spaces at the cut and gets an ellipsis.
QString PresetAgentSession::aiHistoryLabel(const QString &prompt) {
  static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
  QString words = prompt.split(whiteSpace, Qt::SkipEmptyParts).join(QLatin1Char(' '));
  if (words.isEmpty()) return QStringLiteral("AI Edit");
  const QString cut = firstUserCharacters(words, maxLabelCharacters);
  if (cut.size() < words.size()) {
    qsizetype end = cut.size();
    while (end > 0 && isSpaceOrTab(cut[end - 1])) --end;
    words = cut.left(end) + QChar(0x2026);
  }
  return QStringLiteral("AI: ") + words;
}

void PresetAgentSession::finishRun(AIRun *run, const ai::AIEditResult &result) {
  run_ = nullptr;
  // Deletion waits for the event loop, so the run's prompt, recipe and photo path can still be
  // read below.
  run->deleteLater();
  session::EditSession *session = run->session();
  // The photo the prompt was about is gone: the answer belongs to nothing.
  if (!session || session->photoPath() != run->photoPath()) return setStatus(AIRunStatus::idle());
  session->applyAIRecipe(result.recipe, result.reset, aiHistoryLabel(run->prompt()));
  const bridge::Recipe applied = session->doc().recipe;
  setProposal(Proposal{run->recipe(), applied, run->photoPath()});
  setStrength(1.0);
  // Worked on as a copy, so takesChanged is emitted once, after trimming. A fifth take pushes out
  // the oldest.
  QList<Take> takes = takes_;
  takes.append(Take{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), applied, result.explanation,
                    run->photoPath()});
  while (takes.size() > maxTakes) takes.removeFirst();
  setTakes(takes);
  if (entitlements_) entitlements_->noteServerConfirm();
  // Set last, so a listener to statusChanged finds the proposal and takes of this run in place.
  setStatus(AIRunStatus::done(result.explanation));
}

void PresetAgentSession::failRun(AIRun *run, const AIRunStatus &status) {
  run_ = nullptr;
  run->deleteLater();
  setStatus(status);
}

void PresetAgentSession::parkRun(AIRun *run, const QString &message) {
  // The prompt is stored before the status changes, so whoever reacts to the status can already
  // read it.
  setPendingPrompt(run->prompt());
  failRun(run, AIRunStatus::needsEntitlement(message));
}

void PresetAgentSession::storeQuota(const QNetworkReply &reply) {
  const std::pair<const char *, const QString &> headers[] = {
      {"X-Vornel-AI-Remaining", shell::AppStorageKeys::aiRemaining},
      {"X-Vornel-AI-Limit", shell::AppStorageKeys::aiLimit}};
  for (const auto &[header, key] : headers) {
    // Each header stands alone: one that is absent or yields no value leaves the stored number as
    // it was.
    if (!reply.hasRawHeader(header)) continue;
    if (const std::optional<qint64> value = ai::quotaValue(reply.rawHeader(header))) {
      defaults_.setValue(key, *value);
      // Only a service that forwards AI requests reports an allowance.
      if (defaults_.contains(shell::AppStorageKeys::aiNotSetUp)) defaults_.remove(shell::AppStorageKeys::aiNotSetUp);
    }
  }
}

}  // namespace vornel::presets
