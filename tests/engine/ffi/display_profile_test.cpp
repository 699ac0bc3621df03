/*
 * Checks that the display profile call accepts either a named space or Base64 ICC data, and
 * answers an error for data it cannot use. set_profile sends one JSON request to a session and
 * returns the answer as text.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/color_profile.h"
#include "ffi/base64.h"
#include "ffi/session.h"
#include "ffi_call_support.h"

namespace vornel::ffi {
namespace {

using test::take;

std::string set_profile(VornelSession *session, const std::string &request) {
  return take(vornel_session_set_display_profile(session, request.c_str()));
}

TEST(DisplayProfileCall, AppliesProofSpacesAndIccData) {
  auto session = test::make_session();
  const std::string applied = R"({"ok":{"applied":true}})";
  EXPECT_EQ(set_profile(session.get(), "{}"), applied);
  EXPECT_EQ(set_profile(session.get(), R"({"iccBase64":"","space":"displayP3"})"), applied);
  EXPECT_EQ(set_profile(session.get(), R"({"space":"DisplayP3"})"), applied);

  // The screen's profile as a display hands it over: Base64 in CR LF lines.
  const std::string flat = base64_encode(color::ColorProfile::display_p3().icc);
  std::string wrapped;
  // The doubled backslashes write JSON escapes, which the request parser turns into a real CR LF.
  // Raw line breaks inside a JSON string would make the request itself invalid before the Base64
  // was read.
  for (std::size_t at = 0; at < flat.size(); at += 76) wrapped += flat.substr(at, 76) + "\\r\\n";
  EXPECT_EQ(set_profile(session.get(), R"({"iccBase64":")" + wrapped + "\"}"), applied);
}

TEST(DisplayProfileCall, RefusesBadData) {
  auto session = test::make_session();
  // Bad ICC data fails the call even though the request also names a valid space; there is no
  // fallback to it.
  EXPECT_EQ(set_profile(session.get(), R"({"iccBase64":"AB=C","space":"srgb"})"),
            R"({"err":"invalid base64 ICC data"})");
  // Ten characters without padding are not a whole number of four-character groups.
  EXPECT_EQ(set_profile(session.get(), R"({"iccBase64":"QUJDREVGR0"})"), R"({"err":"invalid base64 ICC data"})");
  // This is valid Base64 of 200 equal bytes, so it passes the decoder and must be refused as a
  // profile. Only the start of the answer is compared, leaving the message free.
  const std::string not_icc =
      set_profile(session.get(), R"({"iccBase64":")" + base64_encode(std::vector<std::uint8_t>(200, 7)) + "\"}");
  EXPECT_EQ(not_icc.rfind(R"({"err":")", 0), 0u);
  EXPECT_EQ(set_profile(nullptr, "{}"), R"({"err":"null session"})");
}

}  // namespace
}  // namespace vornel::ffi
