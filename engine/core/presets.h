#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/recipe_map.h"
#include "json/reader.h"

// The built-in presets: named looks carried inside the engine, each a set of
// recipe values with tone curves, a swatch for the presets drawer and whether
// the look burns in the date stamp.
namespace vornel::presets {

struct CurvePoint {
  float x = 0;
  float y = 0;
};

template <class F>
void json_fields(F &f, CurvePoint &p) {
  f.record("CurvePoint");
  f.field("x", p.x);
  f.field("y", p.y);
}

// The presets' own curve record; the edit state has a curve record of its own.
struct Curves {
  std::vector<CurvePoint> rgb;
  std::vector<CurvePoint> r;
  std::vector<CurvePoint> g;
  std::vector<CurvePoint> b;
};

template <class F>
void json_fields(F &f, Curves &c) {
  f.record("Curves");
  f.field("rgb", c.rgb);
  f.field("r", c.r);
  f.field("g", c.g);
  f.field("b", c.b);
}

struct BuiltInPreset {
  Recipe global;  // recipe values as they stand in the document, not clamped
  Curves curves;
};

template <class F>
void json_fields(F &f, BuiltInPreset &p) {
  f.record("BuiltInPreset");
  f.field("global", p.global);
  f.field("curves", p.curves);
}

struct BuiltInPresetDef {
  std::string name;    // display name and lookup key
  std::string swatch;  // CSS gradient painted as the preset's chip
  BuiltInPreset preset;
  bool with_stamp = false;
};

template <class F>
void json_fields(F &f, BuiltInPresetDef &d) {
  f.record("BuiltInPresetDef");
  f.field("name", d.name);
  f.field("swatch", d.swatch);
  f.field("preset", d.preset);
  f.defaulted("withStamp", d.with_stamp);
}

struct PresetsContract {
  std::uint32_t schema_version = 0;
  std::vector<BuiltInPresetDef> presets;  // display order
};

template <class F>
void json_fields(F &f, PresetsContract &c) {
  f.record("PresetsContract");
  f.field("schemaVersion", c.schema_version);
  f.field("presets", c.presets);
}

// Reads a presets document, answering it or the reader's message.
json::ReadResult<PresetsContract> read_presets(std::string_view text);

// The built-in presets in display order, read on first use and shared
// read-only afterwards.
const std::vector<BuiltInPresetDef> &built_in_presets();

// The first built-in preset whose name equals `name` byte for byte, or null.
const BuiltInPresetDef *preset_by_name(std::string_view name);

}  // namespace vornel::presets
