#pragma once

// The pieces of one AI edit exchange with the product web API that need no
// network: the texts handed to the engine's two AI calls, the variation
// temperature, the reading of the reply and its quota headers, and the
// failure texts the agent shows.

#include "bridge/engine_calls.h"
#include "document/json_fwd.h"
#include "document/recipe.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <variant>

namespace vornel::presets::ai {

// The engine's reading of the model's answer: the whole recipe after the
// edit, whether it started over from the defaults, and the explanation.
struct AIEditResult {
  bridge::Recipe recipe{};
  bool reset = false;
  QString explanation{};

  bool operator==(const AIEditResult &) const = default;
};
void from_json(const bridge::Json &in, AIEditResult &result);

inline const QString unavailableText = QStringLiteral("AI is temporarily unavailable — please try again.");
inline const QString unparsableEditText = QStringLiteral("Could not parse the AI edit — try rephrasing");
inline const QString expiredSessionText = QStringLiteral("Your session has expired — please sign in again.");
inline const QString timedOutText = QStringLiteral("The AI service did not answer in time — please try again.");
inline const QString unusableAddressText =
    QStringLiteral("The AI service address is not usable — check VORNEL_LLM_BASE");

QString buildFailedText(const QString &detail);
// "Rate limit reached — try again later" for 429, else "Server error (N)".
QString httpErrorText(int status);

// VORNEL_LLM_BASE whenever it is set (even empty), else the web API's
// address with "/api/llm"; read once per process.
const QString &llmBase();
// What the service reads as this client: "macos/" and the version.
const QString &clientId();
QString clientIdFor(const QString &applicationVersion);

// The compact recipe object; nothing when a value cannot be written.
std::optional<std::string> recipeText(const bridge::Recipe &recipe);
// The builder's input: prompt, recipe, model and token limit, in that order.
std::string builderInput(const QString &prompt, const std::string &recipe);
// The request body the engine builds, or a buildFailed text.
std::variant<QByteArray, QString> requestBody(const bridge::EngineCalls &calls, const QString &prompt,
                                              const std::string &recipe);
// A variation is sent a little hotter: 0.15 per depth above the body's own
// temperature (0.3 without one), at most 1.0. Depth 0, or a body that is no
// JSON object, goes out unchanged.
QByteArray variationBody(const QByteArray &body, int depth);

// The model's answer in a chat-completion reply; nothing when there is none.
std::optional<QString> replyContent(const QByteArray &body);
// The "message", else the "error" text of a reply body; nothing without one.
std::optional<QString> serverMessage(const QByteArray &body);
// A quota header's value when it is a whole decimal integer that fits.
std::optional<qint64> quotaValue(const QByteArray &header);

// The engine's reading of the content against the recipe; the failure text
// when it gives none.
std::variant<AIEditResult, QString> readEdit(const bridge::EngineCalls &calls, const QString &content,
                                             const std::string &recipe);

}  // namespace vornel::presets::ai
