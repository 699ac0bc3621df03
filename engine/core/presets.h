#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/recipe_map.h"

// The built-in presets: named looks carried inside the engine, each a set of
// recipe values with tone curves, a swatch for the presets drawer and whether
// the look burns in the date stamp.
namespace vornel::presets {

struct CurvePoint {
  float x = 0;
  float y = 0;
};

// The presets' own curve record; the edit state has a curve record of its own.
struct Curves {
  std::vector<CurvePoint> rgb;
  std::vector<CurvePoint> r;
  std::vector<CurvePoint> g;
  std::vector<CurvePoint> b;
};

struct BuiltInPreset {
  Recipe global;  // recipe values as they stand in the document, not clamped
  Curves curves;
};

struct BuiltInPresetDef {
  std::string name;    // display name and lookup key
  std::string swatch;  // CSS gradient painted as the preset's chip
  BuiltInPreset preset;
  bool with_stamp = false;
};

struct PresetsContract {
  std::uint32_t schema_version = 0;
  std::vector<BuiltInPresetDef> presets;  // display order
};

// Reads a presets document; a text that does not read throws
// std::runtime_error with the reader's message.
PresetsContract read_presets(std::string_view text);

// The built-in presets in display order, read on first use and shared
// read-only afterwards.
const std::vector<BuiltInPresetDef>& built_in_presets();

// The first built-in preset whose name equals `name` byte for byte, or null.
const BuiltInPresetDef* preset_by_name(std::string_view name);

}  // namespace vornel::presets
