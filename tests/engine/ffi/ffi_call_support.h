#pragma once

// Sessions and answers as the application handles them, for the tests of the
// session calls.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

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

// What an answer holds under "ok"; an answer without it fails the test.
inline nlohmann::json ok_payload(const std::string &answer) {
  auto parsed = nlohmann::json::parse(answer);
  EXPECT_TRUE(parsed.contains("ok")) << answer;
  return parsed.value("ok", nlohmann::json());
}

}  // namespace vornel::test
