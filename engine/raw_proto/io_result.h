#pragma once

#include <string>

#include "base/expected.h"

namespace vornel::raw_proto {

// An input/output failure on the decoder's pipes; the text is what the
// client reports as the reason the decoder stopped responding.
struct IoError {
  enum class Cause {
    Protocol,  // the peer broke the protocol (lengths, JSON)
    Gone,      // the peer closed its end or went away
    Unsent,    // the peer was gone before it took the whole request
    Silent,    // no byte moved for the inactivity limit
  };
  std::string message;
  Cause cause = Cause::Protocol;
};

template <class T>
using IoResult = Expected<T, IoError>;

}  // namespace vornel::raw_proto
