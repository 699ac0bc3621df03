/*
 * Turns the model's raw reply into a typed edit and merges it into a recipe.
 * parse_edit_from_content chains strip_think_blocks, extract_json and validate_edit, and hands
 * back the first ParseError. apply_edit is a separate step that takes the finished edit and
 * reports no errors. validate_edit and apply_edit both walk param_specs(), so a name outside the
 * contract is never applied. Nothing is kept between calls.
 */
#include "core/ai_edit.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/recipe.h"
#include "core/recipe_contract.h"
#include "json/reader.h"

namespace vornel::ai {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kOpenThink = "<think>";
constexpr std::string_view kCloseThink = "</think>";

// Unicode's White_Space code points.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point starting at `at` and its length in bytes; text that is not
// UTF-8 counts as one non-space byte.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // A length of 0 marks a continuation byte (0x80 to 0xBF), which cannot start a code point.
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  // The bounds test keeps the loop below inside the text when a sequence is cut short. U+FFFD is
  // not white space, so trimming stops there.
  if (length == 0 || at + length > text.size()) return {U'\uFFFD', 1};
  // The mask keeps the lead byte's payload bits. For C2 A0 the lead gives 0xC2 & 0x1F = 2, and 2
  // << 6 | 0x20 is 0xA0, the no-break space.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  return {c, length};
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const auto [c, length] = decode_at(text, 0);
    if (!is_white_space(c)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    // UTF-8 cannot be decoded backwards, so this walks back over continuation bytes to a possible
    // lead byte and decodes forward from there.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const auto [c, length] = decode_at(text, start);
    // The code point must end exactly where the text does. For a space followed by a stray 0x80,
    // start lands on the space with length 1, one byte short of the end, so nothing is cut.
    if (start + length != text.size() || !is_white_space(c)) break;
    text.remove_suffix(length);
  }
  return text;
}

// The answer's parameter values: its "values" object; nothing when "values"
// is a list; otherwise the answer itself, for models that put parameters
// beside "mode".
const Json *value_source(const Json &answer) {
  const auto values = answer.find("values");
  if (values == answer.end()) return &answer;
  if (values->is_object()) return &*values;
  if (values->is_array()) return nullptr;
  return &answer;
}

}  // namespace

float recipe_value(double number) {
  // The limit is a double so that clamping happens before narrowing: casting 1e39 straight to
  // float would be undefined, whereas here it becomes about 3.4e38.
  constexpr double largest = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(number, -largest, largest));
}

std::string strip_think_blocks(std::string_view text) {
  std::string kept;
  while (true) {
    const std::size_t open = text.find(kOpenThink);
    if (open == std::string_view::npos) break;
    kept += text.substr(0, open);
    // The first closing tag ends the block, so blocks do not nest:
    // "<think>a<think>b</think>c</think>" leaves "c</think>".
    const std::size_t close = text.find(kCloseThink, open + kOpenThink.size());
    // A block that never closes is kept, tag included, so an answer inside it can still be found
    // by extract_json.
    if (close == std::string_view::npos) {
      text = text.substr(open);
      break;
    }
    text = text.substr(close + kCloseThink.size());
  }
  kept += text;
  return std::string(trim_white_space(kept));
}

Expected<Json, ParseError> extract_json(std::string_view text) {
  const std::size_t first = text.find('{');
  const std::size_t last = text.rfind('}');
  // The order test covers text such as "} {", where the last "}" comes before the first "{" and
  // the length below would wrap around.
  if (first == std::string_view::npos || last == std::string_view::npos || last < first) {
    return ParseError{"No JSON object found in response"};
  }
  auto parsed = json::read_json<Json>(text.substr(first, last - first + 1));
  if (!parsed) return ParseError{"Invalid JSON object: " + parsed.error()};
  return std::move(*parsed);
}

Expected<RecipeEdit, ParseError> validate_edit(const Json &answer) {
  if (!answer.is_object()) return ParseError{"Not an object"};
  const auto mode = answer.find("mode");
  if (mode == answer.end() || !mode->is_string() || (*mode != "absolute" && *mode != "relative")) {
    return ParseError{"Invalid mode"};
  }
  RecipeEdit edit;
  edit.relative = *mode == "relative";
  if (const Json *source = value_source(answer)) {
    for (const recipe::ParamSpec &spec : recipe::param_specs()) {
      const auto value = source->find(spec.name);
      // Values that are not numbers, such as "0.3" in quotes or null, are skipped without failing
      // the edit. An edit left with no values is still valid; a plain reset to neutral is one.
      if (value == source->end() || !value->is_number()) continue;
      edit.values.insert_or_assign(spec.name, recipe_value(value->get<double>()));
    }
  }
  const auto explanation = answer.find("explanation");
  edit.explanation =
      explanation != answer.end() && explanation->is_string() ? explanation->get<std::string>() : "Edit applied.";
  const auto reset = answer.find("reset");
  // Only a JSON true counts. A 1 or the text "true" leaves reset off, so the current grade is
  // kept.
  edit.reset = reset != answer.end() && reset->is_boolean() && reset->get<bool>();
  return edit;
}

Expected<RecipeEdit, ParseError> parse_edit_from_content(std::string_view content) {
  auto answer = extract_json(strip_think_blocks(content));
  if (!answer) return answer.error();
  return validate_edit(*answer);
}

Recipe apply_edit(const Recipe &current, const RecipeEdit &edit) {
  Recipe base;
  if (edit.reset) {
    base = default_recipe();
    // Corrective parameters carry over from the current recipe. Those it lacks keep their default.
    for (const recipe::ParamSpec &spec : recipe::param_specs()) {
      const auto kept = current.find(spec.name);
      if (spec.domain == "correct" && kept != current.end()) base.insert_or_assign(spec.name, kept->second);
    }
  } else {
    base = current;
  }
  for (const recipe::ParamSpec &spec : recipe::param_specs()) {
    const auto value = edit.values.find(spec.name);
    if (value == edit.values.end()) continue;
    float updated = value->second;
    if (edit.relative) {
      // Deltas add to the base chosen above, so after a reset they start from the defaults or the
      // carried corrective values. With 0.3 in the base, a delta of 0.15 gives 0.45.
      const auto from = base.find(spec.name);
      const float start = from == base.end() ? spec.default_value : from->second;
      // Summed wide so that two large floats meet the range's end, not infinity.
      updated = recipe_value(static_cast<double>(start) + static_cast<double>(updated));
    }
    base.insert_or_assign(spec.name, updated);
  }
  return clamp_recipe(base);
}

}  // namespace vornel::ai
