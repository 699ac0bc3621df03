/*
 * Prints the fault to standard error, then aborts without unwinding the stack.
 */
#include "core/build_defect.h"

#include <cstdio>
#include <cstdlib>

namespace vornel {

void stop_on_build_defect(std::string_view message) {
  // The explicit length is needed because a string_view may lack a terminating null.
  std::fprintf(stderr, "[vornel] internal error: %.*s\n", static_cast<int>(message.size()), message.data());
  std::abort();
}

}  // namespace vornel
