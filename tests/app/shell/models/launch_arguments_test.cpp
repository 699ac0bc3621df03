/*
 * Pins down how launch arguments become texts to open: the program name and options are dropped,
 * relative paths are resolved against a given folder, and URLs pass unchanged. The resulting texts
 * must also survive a round trip through a length-prefixed frame.
 */
#include <gtest/gtest.h>

#include "shell/models/launch_arguments.h"

#include <QtEndian>

namespace vornel::shell {
namespace {

TEST(LaunchArguments, OptionsAreSkippedAndRelativePathsMadeAbsolute) {
  EXPECT_EQ(launchTexts({"vornel", "-style", "a.jpg", "vornel://x"}), (QStringList{"a.jpg", "vornel://x"}));
  struct Case {
    const char *text;
    const char *absolute;
  } cases[] = {
      {"a.jpg", "/home/me/a.jpg"},
      {"../b.jpg", "/home/b.jpg"},
      {"shots/c d.jpg", "/home/me/shots/c d.jpg"},
      {"/tmp/e.jpg", "/tmp/e.jpg"},
      {"vornel://auth/callback", "vornel://auth/callback"},
      {"file:///tmp/f.jpg", "file:///tmp/f.jpg"},
      {"https://example.com/g.jpg", "https://example.com/g.jpg"},
  };
  for (const Case &c : cases) {
    // value(0) yields an empty string for an empty list, so a dropped text fails the comparison
    // instead of stopping the test.
    EXPECT_EQ(absoluteLaunchTexts({QString::fromUtf8(c.text)}, QStringLiteral("/home/me")).value(0).toStdString(),
              c.absolute);
  }
}

TEST(LaunchArguments, FramesCarryALengthAndAJsonArrayOfTexts) {
  const QStringList texts{QString::fromUtf8("/photos/\xc3\xa9t\xc3\xa9.jpg"), "vornel://x"};
  const QByteArray frame = encodeForwardedTexts(texts);
  ASSERT_GE(frame.size(), 4);
  EXPECT_EQ(qFromBigEndian<quint32>(frame.constData()), quint32(frame.size() - 4));
  EXPECT_EQ(decodeForwardedTexts(frame.mid(4)), texts);
  // In turn: no JSON, an object, a number, a null after a valid string, and an unclosed array. One
  // bad element rejects the whole list.
  for (const char *bad : {"", "{}", "[1]", "[\"a\", null]", "[\"a\""})
    EXPECT_FALSE(decodeForwardedTexts(QByteArray(bad)).has_value()) << bad;
  // The brackets and quotes put this well-formed array four bytes past maxForwardedBytes.
  EXPECT_FALSE(decodeForwardedTexts("[\"" + QByteArray(maxForwardedBytes, 'a') + "\"]").has_value());
}

}  // namespace
}  // namespace vornel::shell
