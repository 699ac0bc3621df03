#pragma once

#include <string>

namespace vornel::ffi {

// The failure text a call answers as its "err", carried as a value until then.
struct CallError {
  std::string message;
};

}  // namespace vornel::ffi
