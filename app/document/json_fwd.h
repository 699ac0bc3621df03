#pragma once

// The application's JSON type, declared without nlohmann's templates: record
// headers name it in their to_json/from_json declarations; the sources that
// read or write JSON include document/json_support.h.

#include <nlohmann/json_fwd.hpp>

namespace vornel::bridge {

using Json = nlohmann::json;

}  // namespace vornel::bridge
