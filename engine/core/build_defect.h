#pragma once

#include <string_view>

namespace vornel {

// Stops the process for a fault that only a broken build can cause, such as
// a built-in document that does not read. Writes the message to standard
// error first; never returns.
[[noreturn]] void stop_on_build_defect(std::string_view message);

}  // namespace vornel
