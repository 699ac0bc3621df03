#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/recipe_map.h"

// The request the application posts to its language model to turn a written
// instruction into a recipe edit. The engine only builds the body; the
// application owns the network.
namespace vornel::ai {

inline constexpr std::string_view kDefaultModel = "mlx-community/Qwen3-14B-4bit";
inline constexpr std::uint32_t kDefaultMaxTokens = 1800;
inline constexpr double kTemperature = 0.3;

// One section per contract group, in the order the groups first appear, one
// line per parameter with its range and help sentence.
std::string param_docs();

// The fixed head, the parameter documentation and the fixed tail with the
// answer format, the film-simulation looks and the worked examples.
std::string system_prompt();

// "Current: name=value, …\n\nRequest: prompt", every contract parameter with
// two decimals; parameters the recipe lacks show their default.
std::string build_user_message(std::string_view prompt, const Recipe &recipe);

// The chat-completion body: max_tokens, messages (system, then user), model,
// temperature. A generic value, so its members come out sorted.
nlohmann::json chat_request_body(std::string_view model, std::string_view user_message, std::uint32_t max_tokens,
                                 double temperature);

}  // namespace vornel::ai
