/*
 * Checks how a folder of files becomes a list of photos: names are grouped into descriptors, each
 * descriptor is loaded into a record, and nested folders are joined without repeats. Most tests
 * write small files into a temporary folder that is made anew for each test, scan it and compare
 * names. The files hold no image data, so pairing and sorting have to work from names, and dates
 * from the file itself.
 */
#include "library/folder_item.h"
#include "photos/library_photo.h"

#include "library_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

using test::writeFiles;

// A descriptor written as names: the primary file, its JPEG and sidecar
// ("" for none) and whether it is RAW.
struct Expected {
  QString primary;
  QString jpeg;
  QString sidecar;
  bool isRaw;
};

class LibraryPhotoScanTest : public ::testing::Test {
 protected:
  QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }
  QUrl url(const QString &name) const { return QUrl::fromLocalFile(path(name)); }

  // Reduces descriptors to bare file names, so that a case can be written without the temporary
  // path. An empty `sub` scans the temporary folder itself.
  std::vector<Expected> scanNames(const QString &sub = QString()) const {
    std::vector<Expected> names;
    for (const auto &d : LibraryPhoto::descriptors(url(sub)))
      names.push_back({d.primary.fileName(), d.pairedJpeg ? d.pairedJpeg->fileName() : QString(),
                       d.sidecar ? d.sidecar->fileName() : QString(), d.isRaw});
    return names;
  }

  QTemporaryDir folder;
};

void expectDescriptors(const std::vector<Expected> &actual, const std::vector<Expected> &expected) {
  // This check has to be fatal, since the loop below indexes `actual` up to the expected count.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].primary.toStdString());
    EXPECT_EQ(actual[i].primary, expected[i].primary);
    EXPECT_EQ(actual[i].jpeg, expected[i].jpeg);
    EXPECT_EQ(actual[i].sidecar, expected[i].sidecar);
    EXPECT_EQ(actual[i].isRaw, expected[i].isRaw);
  }
}

TEST_F(LibraryPhotoScanTest, PairsRawJpegAndSidecarsByBaseNameIgnoringCase) {
  struct Case {
    const char *title;
    QStringList files;
    std::vector<Expected> expected;
  };
  // The expected rows stand in scan order, not in the order the files are written: IMG_4.DNG comes
  // before IMG_4.NEF. For IMG_6 the JPEG spelling wins over JPG because E comes before G.
  const Case cases[] = {
      {"raw with jpeg and xmp",
       {"IMG_1.CR3", "IMG_1.JPG", "IMG_1.xmp"},
       {{"IMG_1.CR3", "IMG_1.JPG", "IMG_1.xmp", true}}},
      {"case differs", {"img_2.cr3", "IMG_2.JPG"}, {{"img_2.cr3", "IMG_2.JPG", "", true}}},
      {"lone jpeg with acr", {"IMG_3.JPG", "IMG_3.acr"}, {{"IMG_3.JPG", "", "IMG_3.acr", false}}},
      {"two raws share a jpeg",
       {"IMG_4.NEF", "IMG_4.DNG", "IMG_4.JPG"},
       {{"IMG_4.DNG", "IMG_4.JPG", "", true}, {"IMG_4.NEF", "IMG_4.JPG", "", true}}},
      {"heic stays apart", {"IMG_5.HEIC", "IMG_5.CR3"}, {{"IMG_5.CR3", "", "", true}, {"IMG_5.HEIC", "", "", false}}},
      {"first jpeg in code-point order",
       {"IMG_6.JPG", "IMG_6.JPEG", "IMG_6.ARW"},
       {{"IMG_6.ARW", "IMG_6.JPEG", "", true}}},
      {"orphan sidecars, hidden files, subfolders and a folder named like a photo",
       {"IMG_7.xmp", "IMG_8.acr", ".IMG_7.JPG", "sub/IMG_9.JPG", "trip.jpg/keep"},
       {}},
      {"unpaired jpeg and other images keep their sidecar",
       {"a.png", "a.xmp", "b.jpeg", "notes.txt"},
       {{"a.png", "", "a.xmp", false}, {"b.jpeg", "", "", false}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    // The title doubles as the folder name, which keeps the files of one case out of the next.
    // Titles must therefore differ from each other and be usable as folder names.
    const QString sub = QString::fromLatin1(c.title);
    ASSERT_TRUE(writeFiles(path(sub), c.files));
    expectDescriptors(scanNames(sub), c.expected);
  }
}

TEST_F(LibraryPhotoScanTest, SortsByNameCaseInsensitivelyAndNotNumerically) {
  // Read as numbers the order would be 2, 9, 10. Compared character by character it is 10, 2, 9,
  // as 1 comes before 2 and 2 before 9.
  ASSERT_TRUE(writeFiles(folder.path(), {"img_9.CR3", "IMG_2.CR3", "IMG_10.CR3"}));
  const std::vector<Expected> expected{
      {"IMG_10.CR3", "", "", true}, {"IMG_2.CR3", "", "", true}, {"img_9.CR3", "", "", true}};
  for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
    SCOPED_TRACE(locale.name().toStdString());
    // The default locale holds for the whole process, so the scan runs under each one in turn and
    // must give the same order.
    QLocale::setDefault(locale);
    expectDescriptors(scanNames(), expected);
  }
}

TEST_F(LibraryPhotoScanTest, AFolderThatCannotBeListedGivesNothing) {
  ASSERT_TRUE(writeFiles(folder.path(), {"IMG_1.JPG"}));
  EXPECT_TRUE(LibraryPhoto::descriptors(url("missing")).isEmpty());
  // This path exists but is a file, and it has to give the same empty list as a missing folder.
  EXPECT_TRUE(LibraryPhoto::descriptors(url("IMG_1.JPG")).isEmpty());
  EXPECT_TRUE(LibraryPhoto::photos(url("missing")).isEmpty());
}

TEST_F(LibraryPhotoScanTest, LoadFillsEveryFieldFromTheFile) {
  ASSERT_TRUE(writeFiles(folder.path(), {"IMG_1.CR3", "IMG_1.jpg", "IMG_1.XMP"}));
  // The "/./" at the end is an unclean spelling of the folder; the id and the URLs below are still
  // expected in their clean form.
  const QList<LibraryPhoto> photos = LibraryPhoto::photos(QUrl::fromLocalFile(folder.path() + "/./"));
  ASSERT_EQ(photos.size(), 1);
  const LibraryPhoto &photo = photos.front();
  EXPECT_EQ(photo.id, QDir::cleanPath(path("IMG_1.CR3")));
  EXPECT_EQ(photo.url, url("IMG_1.CR3"));
  EXPECT_EQ(photo.filename, "IMG_1.CR3");
  EXPECT_EQ(photo.ext, "cr3");
  EXPECT_TRUE(photo.isRaw);
  // The pair is matched without regard to case, yet the URLs keep the spelling found on disk.
  EXPECT_EQ(photo.pairedJpegURL, url("IMG_1.jpg"));
  EXPECT_EQ(photo.pairedSidecarURL, url("IMG_1.XMP"));
  EXPECT_EQ(photo.fileModified, QFileInfo(path("IMG_1.CR3")).lastModified());
  // Not an image exiv2 can read: no capture date, so the file date sorts it.
  EXPECT_FALSE(photo.captureDate);
  EXPECT_EQ(photo.sortDate(), photo.fileModified);
}

TEST_F(LibraryPhotoScanTest, AFileGoneBeforeLoadingHasTheEarliestDate) {
  // The descriptor is written by hand, which stands for a file that was listed by a scan and
  // deleted before its record was loaded.
  const LibraryPhoto photo = LibraryPhoto::load({url("gone.JPG"), std::nullopt, std::nullopt, false});
  EXPECT_EQ(photo.fileModified, LibraryPhoto::distantPast());
  EXPECT_FALSE(photo.captureDate);
  EXPECT_EQ(photo.filename, "gone.JPG");
}

TEST_F(LibraryPhotoScanTest, RecordsDifferingInOneFieldAreUnequalAndHashApart) {
  ASSERT_TRUE(writeFiles(folder.path(), {"IMG_1.JPG"}));
  const LibraryPhoto photo = LibraryPhoto::photos(url(QString())).front();
  LibraryPhoto later = photo;
  later.fileModified = photo.fileModified.addSecs(1);
  LibraryPhoto paired = photo;
  // No such sidecar is on disk; the two records differ in this field alone.
  paired.pairedSidecarURL = url("IMG_1.xmp");
  // A second scan of the unchanged folder must give an equal record, and equal records must hash
  // alike.
  EXPECT_EQ(photo, LibraryPhoto::photos(url(QString())).front());
  EXPECT_EQ(qHash(photo), qHash(LibraryPhoto::photos(url(QString())).front()));
  for (const LibraryPhoto &other : {later, paired}) {
    EXPECT_NE(photo, other);
    // A hash need not differ for unequal values in general. It is asked for here to show that both
    // the file date and the sidecar enter the hash.
    EXPECT_NE(qHash(photo), qHash(other));
  }
}

TEST_F(LibraryPhotoScanTest, NestedRootsListTheirSharedPhotosOnce) {
  ASSERT_TRUE(writeFiles(folder.path(), {"x/A.JPG", "x/y/B.JPG", "x/y/z/C.JPG"}));
  const auto outer = FolderItem::build(url("x"));
  const auto inner = FolderItem::build(url("x/y"));
  // The folders are dereferenced below, so both must have been built.
  ASSERT_TRUE(outer && inner);
  QStringList names;
  // x holds all three photos and x/y holds two of them again, so listing the roots one by one
  // would give five names.
  for (const LibraryPhoto &photo : LibraryPhoto::photos(QList<FolderItem>{*outer, *inner})) names << photo.filename;
  EXPECT_EQ(names, (QStringList{"A.JPG", "B.JPG", "C.JPG"}));
}

TEST(LibraryPhotoCount, JoinsRawJpegPairs) {
  // No files are made for these URLs, so the count has to come from the names.
  const auto urls = [](const QStringList &names) {
    QList<QUrl> list;
    for (const QString &name : names) list << QUrl::fromLocalFile("/photos/" + name);
    return list;
  };
  // A.CR3 and A.JPG are one photo, B.JPG and C.PNG one each.
  EXPECT_EQ(LibraryPhoto::displayCount(urls({"A.CR3", "A.JPG", "B.JPG", "C.PNG"})), 3);
  EXPECT_EQ(LibraryPhoto::displayCount(urls({"A.ARW", "a.jpeg"})), 1);
  // Both JPEGs join the RAW files named A, and each of the two RAW files counts for itself.
  EXPECT_EQ(LibraryPhoto::displayCount(urls({"A.ARW", "a.jpeg", "A.JPG", "A.NEF"})), 2);
  EXPECT_EQ(LibraryPhoto::displayCount({}), 0);
}

}  // namespace
}  // namespace vornel::library
