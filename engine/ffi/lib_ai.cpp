// The AI and .cube text calls: session-free, text in, text out.

#include <string>

#include <nlohmann/json.hpp>

#include "core/ai_edit.h"
#include "core/ai_prompt.h"
#include "core/edit_cube_lut.h"
#include "core/recipe.h"
#include "ffi/envelope.h"
#include "json/reader.h"
#include "ffi/request_members.h"
#include "ffi/request_text.h"
#include "ffi/requests.h"
#include "ffi/session.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

using Json = nlohmann::json;

// The request's "recipe": the default recipe when it is missing or not an
// object; otherwise its numeric members, so that one stray value does not
// cost the user every other setting.
Recipe request_recipe(const Json &request) {
  const Json *given = find_member(request, "recipe");
  if (given == nullptr || !given->is_object()) return default_recipe();
  // Starts from an empty map, not from the defaults: names the object leaves out stay out, and
  // "recipe": {} gives an empty recipe where a missing one gives default_recipe().
  Recipe recipe;
  for (const auto &[name, value] : given->items()) {
    // Booleans are not numbers to nlohmann, so true is dropped just like a string or null.
    if (value.is_number()) recipe.insert_or_assign(name, ai::recipe_value(value.get<double>()));
  }
  return recipe;
}

// Answers without the envelope: the chat body itself, or "{}" when the text is refused or is not
// JSON. Each member has its own fallback, so a request of {} still yields a full body, with the
// default model, an empty prompt, the default recipe and the default token limit.
std::string build_request(const char *text) {
  const auto checked = request_text(text);
  if (!checked) return "{}";
  const auto request = json::read_json<Json>(*checked);
  if (!request) return "{}";
  const std::string *prompt = text_member(*request, "prompt");
  const std::string *model = text_member(*request, "model");
  const Json body =
      ai::chat_request_body(model != nullptr ? std::string_view(*model) : ai::kDefaultModel,
                            ai::build_user_message(prompt != nullptr ? std::string_view(*prompt) : std::string_view(),
                                                   request_recipe(*request)),
                            u32_member(*request, "maxTokens", ai::kDefaultMaxTokens), ai::kTemperature);
  json::Writer writer;
  writer.value(body);
  return writer.take();
}

// Runs the model's reply through the parser and applies the edit to the request's recipe. A
// missing "content" is parsed as an empty text, so the parser decides what to answer for it.
std::string apply_edit(const char *text) {
  const auto checked = request_text(text);
  if (!checked) return err_json("null input");
  const auto request = json::read_json<Json>(*checked);
  if (!request) return err_json("invalid json");
  const std::string *content = text_member(*request, "content");
  const auto edit = ai::parse_edit_from_content(content != nullptr ? std::string_view(*content) : "");
  if (!edit) return err_json(edit.error().message);
  // Created as an object so that a recipe without members is written as {} and not as null.
  Json recipe = Json::object();
  for (const auto &[name, value] : ai::apply_edit(request_recipe(*request), *edit)) recipe[name] = value;
  return ok_json(Json{{"explanation", edit->explanation}, {"recipe", std::move(recipe)}, {"reset", edit->reset}});
}

// The parser's own reason is not passed on: each failure to parse answers the same
// cube_lut_refusal text.
std::string parse_cube(const char *text) {
  const auto request = read_request<FfiCubeRequest>(text);
  if (!request) return err_json(request.error());
  const auto lut = edit::parse_cube_lut(request->text);
  if (!lut) return err_json(edit::cube_lut_refusal);
  return ok_json(*lut);
}

}  // namespace
}  // namespace vornel::ffi

using namespace vornel;

// The pointer is captured by reference, which is sound as long as answer runs the lambda before
// this call returns.
extern "C" char *vornel_ai_build_request(const char *request) {
  return ffi::answer([&] { return ffi::build_request(request); });
}

extern "C" char *vornel_ai_apply_edit(const char *request) {
  return ffi::answer([&] { return ffi::apply_edit(request); });
}

extern "C" char *vornel_parse_cube_lut(const char *request) {
  return ffi::answer([&] { return ffi::parse_cube(request); });
}
