/*
 * Reads the two embedded documents, the parameter contract and the slider sets, and serves them as
 * shared constants. Each is built inside a function-local static, which C++ initialises once even
 * when several threads arrive together. The slider sets are checked against the contract, so their
 * first use reads the contract too; the contract must never call back into the slider sets, or its
 * initialisation would enter itself.
 */
#include "core/recipe_contract.h"

#include <algorithm>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "core/build_defect.h"
#include "embedded/recipe_schema_json.h"
#include "embedded/slider_sets_json.h"

namespace vornel::recipe {
namespace {

// The members a slider-sets document may hold, in the reader's wording.
constexpr std::string_view kSliderSetsMembers[] = {"schemaVersion", "macos", "windows", "ios", "android"};

// Answers a message for the first member outside the list, or nothing. nlohmann::json keeps its
// keys sorted, so among several strays the first in that order is named, not the first in the
// text. A document that is not an object is left to the typed read that follows.
std::optional<std::string> unknown_slider_sets_member(const nlohmann::json &document) {
  if (!document.is_object()) return std::nullopt;
  for (const auto &[key, value] : document.items()) {
    if (std::ranges::find(kSliderSetsMembers, key) != std::end(kSliderSetsMembers)) continue;
    std::string message = "unknown field `" + key + "`, expected one of ";
    for (const std::string_view member : kSliderSetsMembers) {
      if (member != kSliderSetsMembers[0]) message += ", ";
      message += "`" + std::string(member) + "`";
    }
    return message;
  }
  return std::nullopt;
}

// Names that a list holds more than once or that the contract does not know.
std::optional<std::string> list_fault(std::string_view list_name, const std::vector<std::string> &list,
                                      const std::set<std::string, std::less<>> &contract_names) {
  // The views point into the list's own strings, which outlive this set.
  std::set<std::string_view> seen;
  for (const std::string &name : list) {
    // A name's first appearance passes this test and meets the one below, so an unknown name is
    // reported as unknown even when it is repeated later.
    if (!seen.insert(name).second) {
      return "engine/data/slider-sets.json " + std::string(list_name) + " contains duplicate key " + name;
    }
    if (!contract_names.contains(name)) {
      return "engine/data/slider-sets.json " + std::string(list_name) + " contains unknown key " + name;
    }
  }
  return std::nullopt;
}

bool equals_contract_order(const std::vector<std::string> &list, const Contract &contract) {
  // Only the contract's side is projected to its name; the empty braces keep the default
  // comparison and the list's strings as they are. Lists of different length are unequal, so a
  // missing last name is caught too.
  return std::ranges::equal(list, contract.parameters, {}, {}, &ParamSpec::name);
}

}  // namespace

json::ReadResult<Contract> read_contract(std::string_view text) { return json::read_json<Contract>(text); }

json::ReadResult<SliderSets> read_slider_sets(std::string_view text) {
  // The text is read twice: first as a generic document, where stray members can still be seen,
  // then into the typed struct.
  const auto generic = json::read_json<nlohmann::json>(text);
  if (!generic) return json::ReadResult<SliderSets>::failure(generic.error());
  if (auto unknown = unknown_slider_sets_member(*generic)) {
    return json::ReadResult<SliderSets>::failure(*unknown);
  }
  return json::read_json<SliderSets>(text);
}

std::optional<std::string> slider_sets_fault(const SliderSets &sets, const Contract &contract) {
  std::set<std::string, std::less<>> contract_names;
  for (const ParamSpec &spec : contract.parameters) contract_names.insert(spec.name);
  const std::pair<std::string_view, const std::vector<std::string> *> lists[] = {
      {"macos", &sets.macos}, {"windows", &sets.windows}, {"ios", &sets.ios}, {"android", &sets.android}};
  for (const auto &[list_name, list] : lists) {
    if (auto fault = list_fault(list_name, *list, contract_names)) return fault;
  }
  // All four lists have passed the checks for duplicates and unknown names by now. Only macOS and
  // Windows must also match in full, so iOS and Android may hold fewer names, in an order of their
  // own.
  if (!equals_contract_order(sets.macos, contract)) {
    return "macOS slider set must equal the complete parameter contract in order";
  }
  if (!equals_contract_order(sets.windows, contract)) {
    return "Windows slider set must equal the complete parameter contract in order";
  }
  return std::nullopt;
}

const Contract &contract() {
  static const Contract built_in = [] {
    auto read = read_contract(embedded::recipe_schema_json());
    // The value is taken right after this line, which relies on stop_on_build_defect not
    // returning.
    if (!read) stop_on_build_defect("engine/data/recipe.schema.json is valid JSON: " + read.error());
    return std::move(read.value());
  }();
  return built_in;
}

// These accessors hand out references into the one built-in contract, so callers need not copy the
// lists.
const std::vector<ParamSpec> &param_specs() { return contract().parameters; }
const std::vector<std::string> &parameter_groups() { return contract().parameter_groups; }
const std::vector<std::string> &hsl_bands() { return contract().hsl.bands; }
const std::vector<float> &hsl_centers() { return contract().hsl.centers; }
std::uint32_t schema_version() { return contract().schema_version; }

const SliderSets &slider_sets() {
  static const SliderSets built_in = [] {
    auto read = read_slider_sets(embedded::slider_sets_json());
    if (!read) stop_on_build_defect("engine/data/slider-sets.json is valid JSON: " + read.error());
    if (auto fault = slider_sets_fault(*read, contract())) stop_on_build_defect(*fault);
    return std::move(read.value());
  }();
  return built_in;
}

}  // namespace vornel::recipe
