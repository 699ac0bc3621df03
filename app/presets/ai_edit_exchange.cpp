/*
 * Prepares and reads the texts of an AI edit without doing any networking. On the way out,
 * recipeText serialises the recipe, requestBody has the engine build the body, and variationBody
 * can raise its temperature. On the way back, replyContent extracts the model's answer and
 * readEdit has the engine apply it to a recipe. Failures come back as empty optionals or as
 * display texts in a variant, where the QString alternative means failure.
 */
#include "presets/ai_edit_exchange.h"

#include "bridge/ffi_call.h"
#include "bridge/json_codec.h"
#include "document/json_support.h"
#include "basics/service_addresses.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace vornel::presets::ai {

using bridge::Json;

// The JSON library finds this by argument-dependent lookup, so it must stay in AIEditResult's
// namespace. The result is assigned only after all three members have been read.
void from_json(const Json &in, AIEditResult &result) {
  result = AIEditResult{bridge::readMember<bridge::Recipe>(in, "recipe"), bridge::readMember<bool>(in, "reset"),
                        bridge::readMember<QString>(in, "explanation")};
}

QString buildFailedText(const QString &detail) { return QStringLiteral("Could not build request: ") + detail; }

QString httpErrorText(int status) {
  if (status == 429) return QStringLiteral("Rate limit reached — try again later");
  return QStringLiteral("Server error (%1)").arg(status);
}

const QString &llmBase() {
  static const QString base = qEnvironmentVariableIsSet("VORNEL_LLM_BASE")
                                  ? qEnvironmentVariable("VORNEL_LLM_BASE")
                                  : shell::productWebAPIBase + QStringLiteral("/api/llm");
  return base;
}

QString clientIdFor(const QString &applicationVersion) {
  return QStringLiteral("macos/") + (applicationVersion.isEmpty() ? QStringLiteral("0") : applicationVersion);
}

// Fixed at the first call, so the application version has to be set before then; a later change is
// not picked up.
const QString &clientId() {
  static const QString id = clientIdFor(QCoreApplication::applicationVersion());
  return id;
}

std::optional<std::string> recipeText(const bridge::Recipe &recipe) {
  const Json json = recipe;
  // JSON holds no NaN or infinity: written, they would become null.
  if (bridge::firstNonFinitePath(json)) return std::nullopt;
  try {
    return json.dump();
  } catch (const Json::exception &) {
    return std::nullopt;  // a name that is not UTF-8
  }
}

// The prompt is escaped into a string literal, but the recipe is pasted in as it is and must
// already be valid JSON, such as recipeText returns. A recipe of {"contrast":5} becomes the object
// member "recipe":{"contrast":5}.
std::string builderInput(const QString &prompt, const std::string &recipe) {
  return "{\"prompt\":" + bridge::jsonStringLiteral(prompt) + ",\"recipe\":" + recipe +
         ",\"model\":\"placeholder\",\"maxTokens\":1800}";
}

std::variant<QByteArray, QString> requestBody(const bridge::EngineCalls &calls, const QString &prompt,
                                              const std::string &recipe) {
  const std::optional<std::string> body = bridge::ffiCall(calls, builderInput(prompt, recipe), calls.ai_build_request);
  if (!body) return buildFailedText(QStringLiteral("request body build failed"));
  return QByteArray::fromStdString(*body);
}

// With a body temperature of 0.3, depth 2 gives 0.6 and depth 5 reaches the cap, 1.05 becoming
// 1.0. A temperature that is not a number counts as 0.3 and is overwritten, and one already above
// 1.0 is brought down to it.
QByteArray variationBody(const QByteArray &body, int depth) {
  if (depth < 1) return body;
  // The false argument makes bad input yield a discarded value instead of an exception.
  Json json = Json::parse(body.toStdString(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return body;
  const auto current = json.find("temperature");
  const double base = current != json.end() && current->is_number() ? current->get<double>() : 0.3;
  json["temperature"] = std::min(base + 0.15 * depth, 1.0);
  try {
    return QByteArray::fromStdString(json.dump());
  } catch (const Json::exception &) {
    return body;
  }
}

// Reads only the first choice. Each level's type is checked before it is entered, because front on
// an empty array is undefined and get_ref on a non-string throws.
std::optional<QString> replyContent(const QByteArray &body) {
  const Json json = Json::parse(body.toStdString(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  const auto choices = json.find("choices");
  if (choices == json.end() || !choices->is_array() || choices->empty() || !choices->front().is_object())
    return std::nullopt;
  const auto message = choices->front().find("message");
  if (message == choices->front().end() || !message->is_object()) return std::nullopt;
  const auto content = message->find("content");
  if (content == message->end() || !content->is_string() || content->get_ref<const std::string &>().empty())
    return std::nullopt;
  return QString::fromStdString(content->get<std::string>());
}

std::optional<QString> serverMessage(const QByteArray &body) {
  const Json json = Json::parse(body.toStdString(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  // Only a non-empty string counts, so an "error" that holds an object is passed over, and a blank
  // "message" lets "error" answer instead.
  for (const char *key : {"message", "error"}) {
    const auto member = json.find(key);
    if (member != json.end() && member->is_string() && !member->get_ref<const std::string &>().empty())
      return QString::fromStdString(member->get<std::string>());
  }
  return std::nullopt;
}

// The pattern comes first because Qt's number parser tolerates surrounding spaces: "-1" and "+5"
// pass, " 12" and "1.5" do not. Digits beyond the 64-bit range match the pattern but clear ok, and
// give nothing.
std::optional<qint64> quotaValue(const QByteArray &header) {
  static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
  if (!decimal.match(QString::fromLatin1(header)).hasMatch()) return std::nullopt;
  bool ok = false;
  const qint64 value = header.toLongLong(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

// As in builderInput, the content is escaped while the recipe must be JSON already. An engine call
// without an answer and an answer without a usable payload end in the same text, so callers cannot
// tell them apart.
std::variant<AIEditResult, QString> readEdit(const bridge::EngineCalls &calls, const QString &content,
                                             const std::string &recipe) {
  const std::string input = "{\"content\":" + bridge::jsonStringLiteral(content) + ",\"recipe\":" + recipe + "}";
  const std::optional<std::string> answer = bridge::ffiCall(calls, input, calls.ai_apply_edit);
  if (!answer) return unparsableEditText;
  std::optional<AIEditResult> result = bridge::JsonCodec::okPayload<AIEditResult>(*answer);
  if (!result) return unparsableEditText;
  return std::move(*result);
}

}  // namespace vornel::presets::ai
