/*
 * Checks which RAW files count as left out below a folder and the sentence that reports them. The
 * first test lays out files on disk and compares counts keyed by lower-case extension; the second
 * hands such counts straight to the text, so a fault in one half does not hide in the other.
 */
#include "library/left_out_photos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vornel::library {
namespace {

// The files stay empty, so the counts have to come from names alone. ASSERT_TRUE needs a function
// that returns void, and its failure ends this helper but not the calling test.
void touch(const QString &path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(LeftOutPhotos, CountsUnreadableRawFilesThroughSubFolders) {
  QTemporaryDir card;
  const QDir root(card.path());
  ASSERT_TRUE(root.mkpath("DCIM/100CANON"));
  ASSERT_TRUE(root.mkpath(".hidden"));
  for (const char *name : {"DCIM/100CANON/IMG_0001.CR2", "DCIM/100CANON/IMG_0002.cr2", "DCIM/100CANON/IMG_0002.JPG",
                           "DCIM/P1000001.ORF", "scan.tif", "notes.txt", "ok.dng", ".hidden/IMG_0009.CR2"})
    touch(root.filePath(QString::fromLatin1(name)));
  // A link to a folder is not followed, as the library does not list it.
  ASSERT_TRUE(QFile::link(root.filePath("DCIM/100CANON"), root.filePath("again")));

  // Both spellings of cr2 fall under one key, and the CR2 in the hidden folder adds nothing. Had
  // the link been followed, its two files would have made cr2 4.
  const QMap<QString, qsizetype> expected{{"cr2", 2}, {"orf", 1}};
  EXPECT_EQ(unsupportedRawFilesIn(card.path()), expected);
  EXPECT_TRUE(unsupportedRawFilesIn(root.filePath("missing")).isEmpty());
}

TEST(LeftOutPhotos, NamesTheFormatsAndHowManyStayedOut) {
  const QString tail = QStringLiteral(" left out — Vornel reads DNG, Sony ARW, Canon CR3, and Nikon NEF RAW today.");
  struct Case {
    QMap<QString, qsizetype> counts;
    std::optional<QString> text;
  };
  // One format is named directly; two are led by their sum, 3 + 2 = 5.
  const Case cases[] = {
      {{}, std::nullopt},
      {{{"cr2", 1}}, QStringLiteral("1 Canon CR2 file in “Trip” was") + tail},
      {{{"cr2", 12}}, QStringLiteral("12 Canon CR2 files in “Trip” were") + tail},
      {{{"cr2", 3}, {"orf", 2}}, QStringLiteral("5 RAW files (3 Canon CR2, 2 Olympus ORF) in “Trip” were") + tail},
  };
  for (const Case &c : cases) EXPECT_EQ(leftOutRawText("Trip", c.counts), c.text);
}

}  // namespace
}  // namespace vornel::library
