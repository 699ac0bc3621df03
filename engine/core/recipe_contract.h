#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.h"

// The recipe contract: every slider parameter with its range and default, the
// inspector's groups, the colour-mix bands and the slider order per platform.
// Both documents are carried inside the engine and read once, on first use.
namespace vornel::recipe {

struct HslMeta {
  std::vector<std::string> bands;  // band names, Red first
  std::vector<float> centers;      // each band's centre hue in degrees
};

template <class F>
void json_fields(F &f, HslMeta &m) {
  f.record("HslMeta");
  f.field("bands", m.bands);
  f.field("centers", m.centers);
}

struct ParamSpec {
  std::string name;    // recipe key
  std::string label;   // slider label; not unique
  std::string group;   // one of the contract's parameter groups
  std::string domain;  // "correct" or "style"
  float min = 0;
  float max = 0;
  float default_value = 0;
  float step = 0;
  std::string doc;  // one help sentence
};

template <class F>
void json_fields(F &f, ParamSpec &s) {
  f.record("ParamSpec");
  f.field("name", s.name);
  f.field("label", s.label);
  f.field("group", s.group);
  f.field("domain", s.domain);
  f.field("min", s.min);
  f.field("max", s.max);
  f.field("default", s.default_value);
  f.field("step", s.step);
  f.field("doc", s.doc);
}

struct Contract {
  std::uint32_t schema_version = 0;
  HslMeta hsl;
  std::vector<std::string> parameter_groups;
  std::vector<ParamSpec> parameters;  // contract order
};

template <class F>
void json_fields(F &f, Contract &c) {
  f.record("Contract");
  f.field("schemaVersion", c.schema_version);
  f.field("hsl", c.hsl);
  f.field("parameterGroups", c.parameter_groups);
  f.field("parameters", c.parameters);
}

struct SliderSets {
  std::uint32_t schema_version = 0;
  std::vector<std::string> macos;
  std::vector<std::string> windows;
  std::vector<std::string> ios;
  std::vector<std::string> android;
};

template <class F>
void json_fields(F &f, SliderSets &s) {
  f.record("SliderSets");
  f.field("schemaVersion", s.schema_version);
  f.field("macos", s.macos);
  f.field("windows", s.windows);
  f.field("ios", s.ios);
  f.field("android", s.android);
}

// Readers of the two documents, answering the value or the reader's message.
// Used once by the accessors below and by tests with documents of their own.
// Unlike the contract, the slider sets refuse members they do not name, so a
// misspelt platform cannot pass for a missing one.
json::ReadResult<Contract> read_contract(std::string_view text);
json::ReadResult<SliderSets> read_slider_sets(std::string_view text);

// The rule that slider sets break, as a message, or nothing when they keep
// every rule: no duplicates, only contract names, macOS and Windows complete
// and in contract order.
std::optional<std::string> slider_sets_fault(const SliderSets &sets, const Contract &contract);

// The built-in documents, read on first use and shared read-only afterwards.
// A built-in document that does not read or check is a defect of the build:
// the engine stops with a message on standard error.
const Contract &contract();
const std::vector<ParamSpec> &param_specs();
const std::vector<std::string> &parameter_groups();
const std::vector<std::string> &hsl_bands();
const std::vector<float> &hsl_centers();
std::uint32_t schema_version();
const SliderSets &slider_sets();

}  // namespace vornel::recipe
