#pragma once

#include <string>

#include "base/expected.h"

namespace vornel::rawd {

// Every failure of the RAW decoder client.
struct RawdError {
  enum class Kind {
    Start,    // locating, starting or the handshake failed; refused path changes
    Stopped,  // the decoder broke off while working on the request's file
    Lost,     // the decoder went away or hung, through no fault of the file
    Reply,    // the decoder answered Error, or a reply of the wrong kind
    Stale,    // the handle belongs to a decoder process that was replaced
  };
  Kind kind;
  std::string text;

  // The text callers show: the kind's lead-in followed by the text.
  std::string display() const;
};

template <class T>
using RawdResult = Expected<T, RawdError>;

}  // namespace vornel::rawd
