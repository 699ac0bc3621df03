/*
 * Builds the message callers show, with a lead-in chosen by the kind of failure.
 */
#include "core/rawd_error.h"

namespace vornel::rawd {

std::string RawdError::display() const {
  switch (kind) {
    case Kind::Start: return "the RAW decoder could not be started: " + text;
    case Kind::Stopped: return "the RAW decoder stopped responding (the file may be malformed): " + text;
    case Kind::Lost: return "the RAW decoder stopped unexpectedly: " + text;
    // These two kinds go out as their bare text, without a lead-in.
    case Kind::Reply:
    case Kind::Stale: break;
  }
  return text;
}

}  // namespace vornel::rawd
