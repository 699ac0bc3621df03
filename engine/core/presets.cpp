/*
 * Parses the embedded presets once, on first use, and finds them by a linear search on the name.
 */
#include "core/presets.h"

#include <algorithm>

#include "core/build_defect.h"
#include "embedded/presets_json.h"

namespace vornel::presets {

json::ReadResult<PresetsContract> read_presets(std::string_view text) { return json::read_json<PresetsContract>(text); }

const std::vector<BuiltInPresetDef> &built_in_presets() {
  // Initialisation of a local static is thread-safe, so concurrent first calls parse once, and
  // pointers from preset_by_name stay valid afterwards.
  static const PresetsContract built_in = [] {
    auto read = read_presets(embedded::presets_json());
    if (!read) stop_on_build_defect("assets/presets.json is valid JSON: " + read.error());
    return std::move(read.value());
  }();
  return built_in.presets;
}

const BuiltInPresetDef *preset_by_name(std::string_view name) {
  const auto &all = built_in_presets();
  const auto found = std::ranges::find(all, name, &BuiltInPresetDef::name);
  return found == all.end() ? nullptr : &*found;
}

}  // namespace vornel::presets
