#pragma once

#include <string>

#include "raw_proto/expected.h"

namespace vornel::raw_proto {

// An input/output failure on the decoder's pipes; the text is what the
// client reports as the reason the decoder stopped responding.
struct IoError {
  std::string message;
};

template <class T>
using IoResult = Expected<T, IoError>;

}  // namespace vornel::raw_proto
