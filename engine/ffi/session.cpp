#include "ffi/session.h"

#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>

namespace vornel::ffi {

Fault current_fault() noexcept {
  // "out of memory" fits the short-string buffer, so it is a safe fallback
  // when even the message cannot be built.
  Fault fault{false, "out of memory"};
  try {
    throw;
  } catch (const std::bad_alloc &) {
    fault.out_of_memory = true;
  } catch (const std::length_error &) {
    fault.out_of_memory = true;
  } catch (const std::exception &error) {
    try {
      fault.message = std::string("internal engine fault: ") + error.what();
    } catch (...) {
    }
  } catch (...) {
    try {
      fault.message = "internal engine fault";
    } catch (...) {
    }
  }
  return fault;
}

void report_create_failure(std::string_view reason) noexcept {
  static constexpr std::string_view prefix = "[vornel-ffi] session_create failed: ";
  std::fwrite(prefix.data(), 1, prefix.size(), stderr);
  std::fwrite(reason.data(), 1, reason.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace vornel::ffi
