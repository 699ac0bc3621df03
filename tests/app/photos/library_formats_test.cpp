/*
 * Checks how file extensions are sorted into supported formats, raw formats, and unsupported ones
 * that still have a name. One table runs the four lookups side by side, and a second test holds
 * the format sets against each other. The last calls the lookups from eight threads at once.
 */
#include "photos/library_formats.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vornel::library {
namespace {

struct FormatCase {
  const char *ext;
  bool supported;
  bool raw;
  // Empty both for a supported extension and for an unknown one such as "xmp", so it cannot tell
  // those two apart.
  std::optional<QString> name;
  // Narrower than having a name: "tif" and "psd" are named but are not raw.
  bool unsupportedRaw;
};

TEST(LibraryFormats, ClassifiesExtensionsInAnyCase) {
  // Case is the one difference that is forgiven. A leading dot or a trailing space makes the
  // extension unknown, so callers must strip them.
  const FormatCase cases[] = {
      {"CR3", true, true, std::nullopt, false},      {"Cr3", true, true, std::nullopt, false},
      {"cr3", true, true, std::nullopt, false},      {"JPG", true, false, std::nullopt, false},
      {"JPEG", true, false, std::nullopt, false},    {"raf", true, true, std::nullopt, false},
      {"heic", true, false, std::nullopt, false},    {"HEIF", true, false, std::nullopt, false},
      {"cr2", false, false, "Canon CR2", true},      {"raw", false, false, "Panasonic RAW", true},
      {"3FR", false, false, "Hasselblad 3FR", true}, {"tif", false, false, "TIFF", false},
      {"TIFF", false, false, "TIFF", false},         {"psd", false, false, "Photoshop PSD", false},
      {"xmp", false, false, std::nullopt, false},    {"acr", false, false, std::nullopt, false},
      {"", false, false, std::nullopt, false},       {".jpg", false, false, std::nullopt, false},
      {"jpg ", false, false, std::nullopt, false},
  };
  for (const FormatCase &c : cases) {
    SCOPED_TRACE(c.ext);
    const QString ext = QString::fromLatin1(c.ext);
    EXPECT_EQ(LibraryFormats::isSupported(ext), c.supported);
    EXPECT_EQ(LibraryFormats::isRaw(ext), c.raw);
    EXPECT_EQ(LibraryFormats::unsupportedName(ext), c.name);
    EXPECT_EQ(LibraryFormats::isUnsupportedRaw(ext), c.unsupportedRaw);
  }
}

TEST(LibraryFormats, SetsAreDisjointAndAllIsTheirUnion) {
  // The sizes add up only if no extension is in two sets: sets of 3 and 2 that share one have a
  // union of 4, not 5. The union check alone would let such an overlap pass.
  EXPECT_EQ(LibraryFormats::raw().size() + LibraryFormats::jpeg().size() + LibraryFormats::other().size(),
            LibraryFormats::all().size());
  EXPECT_EQ(LibraryFormats::all(), LibraryFormats::raw() + LibraryFormats::jpeg() + LibraryFormats::other());
  for (const QString &ext : LibraryFormats::all())
    EXPECT_FALSE(LibraryFormats::unsupportedName(ext)) << ext.toStdString();
}

// Each test runs in a process of its own, so this one meets the tables
// before they exist.
TEST(LibraryFormats, TablesSurviveConcurrentFirstUse) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so each writes its own element and nothing is reallocated
  // under them.
  std::vector<int> answers(8, 0);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&answers, i] {
      // Three true answers add up to 3; a single wrong one shows as a smaller sum.
      answers[i] = LibraryFormats::isRaw(QStringLiteral("NEF")) + LibraryFormats::isSupported(QStringLiteral("webp")) +
                   (LibraryFormats::unsupportedName(QStringLiteral("orf")) == QStringLiteral("Olympus ORF"));
    });
  for (std::thread &thread : threads) thread.join();
  for (const int answer : answers) EXPECT_EQ(answer, 3);
}

}  // namespace
}  // namespace vornel::library
