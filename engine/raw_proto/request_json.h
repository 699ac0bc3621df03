#pragma once

#include <string>

#include "raw_proto/messages.h"

namespace vornel::raw_proto {

// The request's control message: compact JSON, externally tagged, fields in
// declaration order, floats in their shortest single-precision form and a
// non-finite float as null.
std::string request_to_json(const Request &request);

}  // namespace vornel::raw_proto
