#include "files/xmp_sidecar_writer.h"

#include "files/file_contents.h"
#include "files/write_failure_text.h"

#include "jpeg_fixture.h"
#include "support/image_fixtures.h"
#include "support/file_size_limit.h"
#include "test_files.h"
#include "xmp_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <iterator>
#include <optional>

namespace vornel::bridge {
namespace {

using library::CullFlag;
using library::LibraryPhoto;
using library::PhotoCullState;

enum class Circumstance { none, readOnlyFolder, readOnlyFile, fullDisk };

// True when this process writes into a folder whatever its permissions say
// (it runs with rights that ignore them).
bool writesIgnoringPermissions(const QString &readOnlyFolder) {
  QFile probe(QDir(readOnlyFolder).filePath(QStringLiteral("probe")));
  if (!probe.open(QIODevice::WriteOnly)) return false;
  probe.remove();
  return true;
}

// Each refusal of the file writer is a failure of its own, told in the
// writer's own words: none is taken for another, nor left without words.
TEST(MarkWriteTest, EachRefusalOfTheWriterIsToldInItsOwnWords) {
  // ENOSR: the writer's full home (files::data_folder_full).
  const int refusals[] = {EACCES, EPERM, EBUSY, ETXTBSY, EUCLEAN, EOWNERDEAD, ENOTRECOVERABLE, EBADE, ENOSR};
  QSet<int> failures;
  for (const int answer : refusals) {
    SCOPED_TRACE(answer);
    const MarkWriteFailure failure = markWriteFailureFromErrno(answer);
    failures.insert(int(failure));
    ASSERT_TRUE(refusalText(answer).has_value());
    EXPECT_EQ(writeFailureText(failure), refusalText(answer));
  }
  EXPECT_EQ(failures.size(), qsizetype(std::size(refusals)));
}

// Every reason a photo's marks are not stored is told apart on real files,
// and a refused file is left exactly as it was.
TEST(MarkWriteTest, EachRefusalNamesItsCauseAndLeavesTheFileAsItWas) {
  struct Case {
    const char *name;
    QString file;  // relative to the case's folder; the photo's sidecar for a RAW photo
    QByteArray bytes;
    Circumstance circumstance;
    std::optional<MarkWriteFailure> failure;
  };
  const QByteArray jpeg = test::makeGradientJpeg(64, 48);
  const test::Bytes heicStart = test::heic_file_start();
  const QByteArray heif(reinterpret_cast<const char *>(heicStart.data()), qsizetype(heicStart.size()));
  test::TiffFixture tiffFixture;
  tiffFixture.samples = {10, 20, 30};
  const test::Bytes tiffBytes = test::make_tiff(tiffFixture);
  const QByteArray tiff(reinterpret_cast<const char *>(tiffBytes.data()), qsizetype(tiffBytes.size()));
  const QByteArray withXmp = test::jpegWithXmpSegment(jpeg, test::richXmpPacket());
  const Case cases[] = {
      {"a healthy JPEG", "Lake.jpg", jpeg, Circumstance::none, std::nullopt},
      // Well-formed, though the XMP toolkit refuses it: read, and written,
      // alike in a photo and in a sidecar.
      {"XMP with a property given twice", "ColorfulCups.jpg",
       test::jpegWithXmpSegment(jpeg, test::xmpPacketWithDuplicateProperty()), Circumstance::none, std::nullopt},
      {"a sidecar with a property given twice", "Shore.xmp", test::xmpPacketWithDuplicateProperty(), Circumstance::none,
       std::nullopt},
      {"two XMP segments", "Twice.jpg", test::jpegWithXmpSegment(withXmp, test::richXmpPacket()), Circumstance::none,
       MarkWriteFailure::unreadableMetadata},
      // Damaged, or not what its name says, rather than of a format without XMP.
      {"not an image", "Notes.jpg", "just some text", Circumstance::none, MarkWriteFailure::unreadableMetadata},
      {"HEIC", "Dune.heic", heif, Circumstance::none, MarkWriteFailure::unsupportedFormat},
      // Its packet sits among offsets that point all over the file.
      {"TIFF", "Scan.jpg", tiff, Circumstance::none, MarkWriteFailure::unsupportedFormat},
      {"a folder that may not be written", "Locked.jpg", jpeg, Circumstance::readOnlyFolder,
       MarkWriteFailure::noPermission},
      // In a folder it may write: a new file renamed over it would take it
      // from whoever may not be written by this user.
      {"a photo that may not be written", "Kept.jpg", jpeg, Circumstance::readOnlyFile,
       MarkWriteFailure::fileNotWritable},
      {"a full disk", "Full.jpg", jpeg, Circumstance::fullDisk, MarkWriteFailure::noSpace},
      {"a file gone", "", {}, Circumstance::none, MarkWriteFailure::other},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    LibraryPhoto photo;
    const QString path = folder.filePath(c.file.isEmpty() ? QStringLiteral("Gone.jpg") : c.file);
    if (!c.file.isEmpty()) test::writeFile(path, c.bytes);
    photo.url = QUrl::fromLocalFile(path);
    if (path.endsWith(".xmp")) {
      photo.url = QUrl::fromLocalFile(folder.filePath("Shore.nef"));
      photo.isRaw = true;
      photo.pairedSidecarURL = QUrl::fromLocalFile(path);
    }
    if (c.circumstance == Circumstance::readOnlyFolder) {
      QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner);
      if (writesIgnoringPermissions(folder.path())) {
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        continue;
      }
    }
    if (c.circumstance == Circumstance::readOnlyFile) {
      QFile::setPermissions(path, QFile::ReadOwner);
      if (QFileInfo(path).isWritable()) continue;  // rights that ignore permissions
    }
    MarkWrite outcome;
    {
      std::optional<test::FileSizeLimit> full;
      if (c.circumstance == Circumstance::fullDisk) full.emplace(0);
      outcome = XmpSidecarWriter::write(PhotoCullState(4, CullFlag::pick), photo);
    }
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(outcome.failure(), c.failure);
    if (c.failure) {
      EXPECT_EQ(test::readFile(path), c.bytes);
      EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                c.file.isEmpty() ? QStringList() : QStringList{c.file})
          << "nothing is left beside it";
    } else {
      EXPECT_EQ(XmpSidecarWriter::readCullState(photo), PhotoCullState(4, CullFlag::pick));
    }
  }
}

}  // namespace
}  // namespace vornel::bridge
