#pragma once

// Sessions and answers as the application handles them, for the tests of the
// session calls.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vornel_ffi.h"

namespace vornel::test {

struct SessionDeleter {
  void operator()(VornelSession *session) const { vornel_session_free(session); }
};
using Session = std::unique_ptr<VornelSession, SessionDeleter>;

inline Session make_session() { return Session(vornel_session_create()); }

// The answer text, released as the application releases it. Every call
// answers with text: a null answer fails the test.
inline std::string take(char *answer) {
  EXPECT_NE(answer, nullptr);
  std::string text = answer ? answer : "<NULL>";
  vornel_free_string(answer);
  return text;
}

}  // namespace vornel::test
