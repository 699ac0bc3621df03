#pragma once

#include <functional>
#include <map>
#include <string>

namespace vornel {

// A recipe: slider parameter name to value. Any keys may arrive; only the
// contract's parameter names mean anything, and clamping drops the rest.
using Recipe = std::map<std::string, float, std::less<>>;

}  // namespace vornel
