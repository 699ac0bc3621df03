#include "core/recipe_contract.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/build_defect.h"
#include "embedded/recipe_schema_json.h"
#include "embedded/slider_sets_json.h"

namespace vornel::recipe {
namespace {

using nlohmann::json;

json parse_document(std::string_view text) {
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    throw std::runtime_error(e.what());
  }
}

template <typename T>
T member(const json& object, const char* key) {
  try {
    return object.at(key).get<T>();
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("field `") + key + "`: " + e.what());
  }
}

ParamSpec read_param_spec(const json& object) {
  return ParamSpec{.name = member<std::string>(object, "name"),
                   .label = member<std::string>(object, "label"),
                   .group = member<std::string>(object, "group"),
                   .domain = member<std::string>(object, "domain"),
                   .min = member<float>(object, "min"),
                   .max = member<float>(object, "max"),
                   .default_value = member<float>(object, "default"),
                   .step = member<float>(object, "step"),
                   .doc = member<std::string>(object, "doc")};
}

// Names that a list holds more than once or that the contract does not know.
std::optional<std::string> list_fault(std::string_view list_name,
                                      const std::vector<std::string>& list,
                                      const std::set<std::string, std::less<>>& contract_names) {
  std::set<std::string_view> seen;
  for (const std::string& name : list) {
    if (!seen.insert(name).second) {
      return "contract/slider-sets.json " + std::string(list_name) + " contains duplicate key " + name;
    }
    if (!contract_names.contains(name)) {
      return "contract/slider-sets.json " + std::string(list_name) + " contains unknown key " + name;
    }
  }
  return std::nullopt;
}

bool equals_contract_order(const std::vector<std::string>& list, const Contract& contract) {
  return std::ranges::equal(list, contract.parameters, {}, {}, &ParamSpec::name);
}

}  // namespace

Contract read_contract(std::string_view text) {
  const json document = parse_document(text);
  const json hsl = member<json>(document, "hsl");
  Contract contract{.schema_version = member<std::uint32_t>(document, "schemaVersion"),
                    .hsl = {.bands = member<std::vector<std::string>>(hsl, "bands"),
                            .centers = member<std::vector<float>>(hsl, "centers")},
                    .parameter_groups = member<std::vector<std::string>>(document, "parameterGroups"),
                    .parameters = {}};
  for (const json& spec : member<json>(document, "parameters")) {
    contract.parameters.push_back(read_param_spec(spec));
  }
  return contract;
}

SliderSets read_slider_sets(std::string_view text) {
  const json document = parse_document(text);
  return SliderSets{.schema_version = member<std::uint32_t>(document, "schemaVersion"),
                    .macos = member<std::vector<std::string>>(document, "macos"),
                    .windows = member<std::vector<std::string>>(document, "windows"),
                    .ios = member<std::vector<std::string>>(document, "ios"),
                    .android = member<std::vector<std::string>>(document, "android")};
}

std::optional<std::string> slider_sets_fault(const SliderSets& sets, const Contract& contract) {
  std::set<std::string, std::less<>> contract_names;
  for (const ParamSpec& spec : contract.parameters) contract_names.insert(spec.name);
  const std::pair<std::string_view, const std::vector<std::string>*> lists[] = {
      {"macos", &sets.macos}, {"windows", &sets.windows}, {"ios", &sets.ios}, {"android", &sets.android}};
  for (const auto& [list_name, list] : lists) {
    if (auto fault = list_fault(list_name, *list, contract_names)) return fault;
  }
  if (!equals_contract_order(sets.macos, contract)) {
    return "macOS slider set must equal the complete parameter contract in order";
  }
  if (!equals_contract_order(sets.windows, contract)) {
    return "Windows slider set must equal the complete parameter contract in order";
  }
  return std::nullopt;
}

const Contract& contract() {
  static const Contract built_in = [] {
    try {
      return read_contract(embedded::recipe_schema_json());
    } catch (const std::exception& e) {
      stop_on_build_defect(std::string("contract/recipe.schema.json is valid JSON: ") + e.what());
    }
  }();
  return built_in;
}

const std::vector<ParamSpec>& param_specs() { return contract().parameters; }
const std::vector<std::string>& parameter_groups() { return contract().parameter_groups; }
const std::vector<std::string>& hsl_bands() { return contract().hsl.bands; }
const std::vector<float>& hsl_centers() { return contract().hsl.centers; }
std::uint32_t schema_version() { return contract().schema_version; }

const SliderSets& slider_sets() {
  static const SliderSets built_in = [] {
    SliderSets sets;
    try {
      sets = read_slider_sets(embedded::slider_sets_json());
    } catch (const std::exception& e) {
      stop_on_build_defect(std::string("contract/slider-sets.json is valid JSON: ") + e.what());
    }
    if (auto fault = slider_sets_fault(sets, contract())) stop_on_build_defect(*fault);
    return sets;
  }();
  return built_in;
}

}  // namespace vornel::recipe
