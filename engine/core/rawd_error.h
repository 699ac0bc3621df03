#pragma once

#include <string>

#include "raw_proto/expected.h"

namespace vornel::rawd {

// Every failure of the RAW decoder client.
struct RawdError {
  enum class Kind {
    Start,    // locating, starting or the handshake failed; refused path changes
    Stopped,  // an exchange failed on the pipes; the decoder was killed
    Reply,    // the decoder answered Error, or a reply of the wrong kind
  };
  Kind kind;
  std::string text;

  // The text callers show: the kind's lead-in followed by the text.
  std::string display() const;
};

template <class T>
using RawdResult = raw_proto::Expected<T, RawdError>;

}  // namespace vornel::rawd
