#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/expected.h"
#include "core/recipe_map.h"

// Reading the language model's answer and applying the edit it describes.
namespace vornel::ai {

// The validated edit; `values` holds only contract parameter names.
struct RecipeEdit {
  std::string explanation;
  Recipe values;
  bool relative = false;  // values are deltas rather than new settings
  bool reset = false;     // start from the defaults, keeping corrective parameters
};

// Why an answer could not be read; shown to the user as the message alone.
struct ParseError {
  std::string message;
};

// Drops "<think>…</think>" reasoning blocks and trims white space.
std::string strip_think_blocks(std::string_view text);

// The value spanning the first "{" to the last "}", so that prose and code
// fences around a single object are ignored.
Expected<nlohmann::json, ParseError> extract_json(std::string_view text);

Expected<RecipeEdit, ParseError> validate_edit(const nlohmann::json &answer);

Expected<RecipeEdit, ParseError> parse_edit_from_content(std::string_view content);

// The edited recipe: every contract parameter, each inside its range.
Recipe apply_edit(const Recipe &current, const RecipeEdit &edit);

// A JSON number as a recipe value. Numbers beyond float range become the
// largest float of their sign, so that clamping takes them to the nearer end
// of the parameter's range instead of mistaking them for missing values.
float recipe_value(double number);

}  // namespace vornel::ai
