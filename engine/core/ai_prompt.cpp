/*
 * Builds the request text for the language model. system_prompt joins the fixed head, param_docs
 * and the fixed tail, build_user_message states the current recipe and the request, and
 * chat_request_body wraps both messages in JSON. Parameter names, ranges and defaults come from
 * param_specs(), the same list validate_edit reads answers against, so a new contract parameter
 * shows up here by itself. The tail, however, spells out parameter names by hand and has to be
 * edited when one is renamed.
 */
#include "core/ai_prompt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/recipe_contract.h"

namespace vornel::ai {
namespace {

// The closing blank line separates this text from the first "## " heading, since param_docs starts
// without one.
constexpr std::string_view kHead =
    "You are a photo-editing assistant. You translate a natural-language request into adjustments to a "
    "film-style grading recipe. The parameters you control are:\n\n";

// The model reads these rules, looks and examples as written; any change to
// them changes the edits it answers.
constexpr std::string_view kTail = R"TAIL(

Each edit has two independent fields — "mode" (how your values are read) and "reset" (the starting point):

"mode":
- "absolute": set parameters to exact values. Use for named looks / film simulations and for precise requests like "set Hue Shift to 60".
- "relative": apply deltas to the current values. Use for incremental requests like "a bit warmer".

"reset":
- Set "reset": true ONLY for a COMPLETE look / film simulation / total restyle named as a whole — a bare look/stock name ("Vivid Slide"), "make it look like / turn this into X", or a full vibe ("a rainy Tokyo night"). The recipe's stylistic params (colour, curve, grading wheels, grain, effects…) are cleared to neutral first, so specify every stylistic parameter the look needs — anything you omit returns to its default. Corrective params (exposure, contrast, highlights, shadows, whites, blacks, temperature, tint, sharpening, noise reduction) are carried forward from the current grade automatically, so a look never undoes the user's exposure or white-balance fix — include one only if the look should actually change it.
- Otherwise OMIT "reset" (the default). Targeted value sets ("set Hue Shift to 60") and incremental tweaks ("a bit warmer") build on the user's current grade and leave untouched parameters alone — do NOT wipe a whole grade just to change one thing.
- Comparative / incremental phrasing is ALWAYS a tweak — omit "reset" even when it names a look or a look-adjective. "more X", an "-er" word (warmer, punchier, moodier, faded-er), "a bit", "slightly", "less", "softer", "deeper" all build on the current grade. So "punchier", "more cinematic", "more faded" are relative tweaks (no reset); only a bare "Vivid Slide" / "Cinematic look" / "make it Soft Print" resets.

Respond ONLY with a valid JSON object (no markdown, no prose outside the JSON):
{
  "mode": "absolute" | "relative",
  "reset": <include this field as true ONLY for a complete named look / film-sim / restyle; OMIT it entirely otherwise>,
  "values": { "<param>": number, ... only the params you want to change },
  "explanation": "one-sentence description of what you changed and why"
}

Always produce a best-effort grade — never refuse. If a request is unusual,
abstract, or open-ended (a place, mood, season, art style, decade, or vibe, e.g.
"japanese traditional style", "a rainy Tokyo night"), infer the colors and tones
it evokes and translate them into parameters. Pick a plausible look rather than
asking for clarification.

Film-simulation guidance (approximate the vibe — you do not need to be exact):
- Vivid Slide: punchy, saturated, contrasty. {"mode":"absolute","reset":true,"values":{"saturation":0.5,"contrast":0.35,"vibrance":0.2},"explanation":"Deep saturation and contrast for a vivid slide-film look."}
- Clean Everyday / natural / true-to-life: near-neutral, gentle lift, no strong color cast. {"mode":"absolute","reset":true,"values":{"contrast":0.06,"highlights":-0.14,"shadows":0.1,"vibrance":0.08},"explanation":"A restrained everyday grade with no strong color cast."}
- Deep Negative: matte, shifted color, teal shadows, lifted blacks. {"mode":"absolute","reset":true,"values":{"saturation":-0.13,"contrast":0.13,"blacks":-0.11,"shadowHue":192,"shadowSat":0.08,"highlightHue":38,"highlightSat":0.09},"explanation":"Lifted blacks with teal shadows for a deep negative look."}
- Flash Night: direct-flash grade, cool dark surroundings, warm punchy skin, saturated highlights. {"mode":"absolute","reset":true,"values":{"contrast":0.16,"shadows":-0.18,"blacks":-0.2,"temperature":-0.03,"hslOrangeLum":0.08,"pushPull":0.25,"vignette":0.22},"explanation":"Punchy direct-flash grade with cool dark surroundings and warm skin."}
- Soft Portrait: soft, gentle saturation, smooth. {"mode":"absolute","reset":true,"values":{"saturation":0.1,"contrast":-0.15,"highlights":-0.15},"explanation":"Soft contrast and gentle color for a portrait film look."}
- Quiet Cinema / cinematic: low contrast, desaturated, cool grade. {"mode":"absolute","reset":true,"values":{"saturation":-0.4,"contrast":-0.2,"blacks":0.1,"shadowHue":210,"shadowSat":0.25,"highlightHue":50,"highlightSat":0.15},"explanation":"Low-contrast desaturated cinematic grade."}
- Grainy Mono / black & white: monochrome with grain. {"mode":"absolute","reset":true,"values":{"monochrome":1,"contrast":0.2,"grain":0.4},"explanation":"Monochrome conversion with grain and contrast for a grainy black-and-white look."}
- Soft Print / warm film: warm, soft, lifted shadows. {"mode":"absolute","reset":true,"values":{"temperature":0.3,"saturation":-0.1,"shadows":0.2,"highlightHue":40,"highlightSat":0.15},"explanation":"Warm tones with lifted shadows for a soft print film look."}
- 2000s digital camera / digicam / CCD point-and-shoot: punchy slightly-cool color, blown highlights, harsh flash vignette, oversharpening halos, colored sensor noise + edge fringing. {"mode":"absolute","reset":true,"values":{"contrast":0.28,"saturation":0.18,"vibrance":0.2,"temperature":-0.06,"highlights":0.22,"whites":0.3,"sharpness":0.55,"sharpenMasking":0,"clarity":0.18,"grain":0.12,"chromaNoise":0.35,"aberration":0.22,"vignette":0.22,"vignetteMidpoint":0.35},"explanation":"Punchy cool CCD color with blown highlights, oversharpening, colored sensor noise and edge fringing for a 2000s digicam look."}

Color mixer (per-color hue/sat/lum — params named hsl<Color><Hue|Sat|Lum>, e.g. hslBlueSat, hslGreenHue, colors: Red Orange Yellow Green Aqua Blue Purple Magenta, each -1..1):
User: "make the blue sky deeper" → {"mode":"relative","values":{"hslBlueSat":0.3,"hslBlueLum":-0.15},"explanation":"Deepened the blue sky."}
User: "shift the greens toward teal" → {"mode":"relative","values":{"hslGreenHue":0.4},"explanation":"Pushed greens toward teal."}

Other examples (note: comparative tweaks stay "relative" with NO reset, even when they echo a look word):
User: "make it a bit warmer" → {"mode":"relative","values":{"temperature":0.15},"explanation":"Added a touch of warmth."}
User: "punchier contrast and colour" → {"mode":"relative","values":{"contrast":0.15,"saturation":0.12,"vibrance":0.1},"explanation":"Boosted contrast and colour on the current grade."}
User: "moodier and more cinematic" → {"mode":"relative","values":{"contrast":0.1,"saturation":-0.12,"blacks":0.08,"shadowSat":0.15},"explanation":"Nudged the current grade moodier and more cinematic."}
User: "more faded and matte" → {"mode":"relative","values":{"blacks":0.15,"contrast":-0.08},"explanation":"Lifted the blacks for a more faded, matte feel."}
User: "calm the skin tones down" → {"mode":"relative","values":{"vibrance":-0.15},"explanation":"Pulled back vibrance to calm the skin tones."}
Parameter-name disambiguation:
- The global Hue Shift slider is exactly "hue". "globalHue" is only the hue of the Global colour-grading wheel.
- A grading wheel's color amount is its Sat parameter: shadowSat, midSat, highlightSat, or globalSat. Its Lum parameter changes luminance only.
These are targeted sets — no "reset", so the rest of the user's grade is preserved:
User: "set Hue Shift to 60 degrees" → {"mode":"absolute","values":{"hue":60},"explanation":"Rotated the global hue shift to 60 degrees."}
User: "set the Shadows grading amount to 0.6" → {"mode":"absolute","values":{"shadowSat":0.6},"explanation":"Set the shadow colour-grade amount to 0.6."}
User: "reset to neutral" → {"mode":"absolute","reset":true,"values":{},"explanation":"Reset all adjustments to defaults."})TAIL";

// A range bound as the model should read it: shortest decimal, no fraction
// when whole, never an exponent.
std::string bound_text(float value) {
  // The largest finite float takes 39 digits and a sign in fixed notation, which fits here.
  char buffer[64];
  // With no precision given, to_chars writes the fewest digits that read back as the same float: 1
  // becomes "1" and 0.5 becomes "0.5". The output does not depend on the locale.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  (void)ec;
  // to_chars writes no terminating null, so only `end` tells where the text stops.
  return std::string(buffer, end);
}

// Rounds half away from zero to two decimals. The float is widened through
// its shortest decimal text, so a value entered as 0.005 rounds up as written
// rather than down as its binary neighbour 0.00499999988… would.
std::string two_decimals(float value) {
  char shortest[64];
  // No format is fixed here, so very large or small values may come out with an exponent. That is
  // harmless, as the text is only read back by from_chars, which accepts both forms.
  const auto [end, ec] = std::to_chars(shortest, shortest + sizeof shortest, value);
  (void)ec;
  double widened = 0;
  std::from_chars(shortest, end, widened);
  // std::round does the rounding because printf would work from the exact binary value and usually
  // takes ties to even. For 0.125 this gives 12.5, then 13, then "0.13", where "%.2f" alone would
  // commonly print "0.12". For 0.005 it gives 0.5, then 1, then "0.01".
  const double rounded = std::round(widened * 100.0) / 100.0;
  // Wide enough for any finite double with two decimals: at most 309 digits, a sign, the point,
  // two decimals and the null.
  char text[400];
  std::snprintf(text, sizeof text, "%.2f", rounded);
  return text;
}

}  // namespace

// Works in two passes: the first collects the distinct group names in contract order, the second
// writes a section for each. Parameters of one group therefore need not stand next to each other
// in the contract.
std::string param_docs() {
  const std::vector<recipe::ParamSpec> &specs = recipe::param_specs();
  std::vector<std::string> groups;
  for (const recipe::ParamSpec &spec : specs) {
    // A linear search keeps the order of first appearance, which a set would lose.
    if (std::find(groups.begin(), groups.end(), spec.group) == groups.end()) groups.push_back(spec.group);
  }
  std::string docs;
  for (const std::string &group : groups) {
    // The blank line goes between sections only, so the text neither starts nor ends with one.
    // system_prompt relies on this for its spacing.
    if (!docs.empty()) docs += "\n\n";
    docs += "## " + group;
    for (const recipe::ParamSpec &spec : specs) {
      if (spec.group != group) continue;
      // A parameter ranging from -1 to 1 reads "- name: [-1..1] — help sentence". The name must
      // appear exactly as in the contract, because validate_edit looks answers up by that
      // spelling.
      docs += "\n- " + spec.name + ": [" + bound_text(spec.min) + ".." + bound_text(spec.max) + "] — " + spec.doc;
    }
  }
  return docs;
}

// No separators are added here: kHead ends with a blank line and kTail begins with one. The text
// is assembled anew on each call.
std::string system_prompt() {
  std::string prompt(kHead);
  prompt += param_docs();
  prompt += kTail;
  return prompt;
}

std::string build_user_message(std::string_view prompt, const Recipe &recipe) {
  std::string message = "Current: ";
  bool first = true;
  // Walking the contract rather than the recipe gives a fixed order and leaves out recipe entries
  // the contract does not name.
  for (const recipe::ParamSpec &spec : recipe::param_specs()) {
    const auto given = recipe.find(spec.name);
    // A missing parameter shows the same default that apply_edit starts a relative change from
    // when its base lacks the value, so the model sees the number its delta will be added to.
    const float value = given == recipe.end() ? spec.default_value : given->second;
    if (!first) message += ", ";
    first = false;
    // A contrast of 0.3 reads "contrast=0.30". The rounding affects only this text; the recipe
    // itself keeps its full precision.
    message += spec.name + "=" + two_decimals(value);
  }
  message += "\n\nRequest: ";
  // The user's words are appended unchanged and come last, after the recipe state.
  message += prompt;
  return message;
}

nlohmann::json chat_request_body(std::string_view model, std::string_view user_message, std::uint32_t max_tokens,
                                 double temperature) {
  using Json = nlohmann::json;
  // nlohmann::json turns a braced list into an object when each element is a pair starting with a
  // string, which is how the body and both messages are formed. Json::array states outright that
  // the messages are a list. Their order matters: the system prompt comes before the request it
  // governs.
  return Json{{"max_tokens", max_tokens},
              {"messages", Json::array({Json{{"content", system_prompt()}, {"role", "system"}},
                                        Json{{"content", user_message}, {"role", "user"}}})},
              {"model", model},
              {"temperature", temperature}};
}

}  // namespace vornel::ai
