/*
 * Checks that photos and sidecars are read only from regular files, and that a pipe, folder or
 * device in their place is refused at once. The tests put real files, links and FIFOs into a
 * temporary folder and call the opener directly, then the readers of whole files, embedded XMP and
 * full images. A FifoWatch on each pipe tells afterwards whether a reader waited on it, so it must
 * exist before the call under test.
 */
#include "files/file_contents.h"
#include "files/full_image_decoder.h"
#include "files/regular_file.h"
#include "files/xmp_metadata.h"

#include "support/fifo_watch.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vornel::bridge {
namespace {

using test::FifoWatch;

// Each test gets a new folder of its own, removed with its contents when the fixture is destroyed.
class RegularFileTest : public ::testing::Test {
 protected:
  QString path(const QString &name) const { return folder.filePath(name); }

  QTemporaryDir folder;
};

TEST_F(RegularFileTest, OnlyARegularFileOpensAndAnythingElseIsRefusedWithoutWaiting) {
  test::writeFile(path(QStringLiteral("photo.jpg")), "bytes");
  ASSERT_TRUE(QFile::link(path(QStringLiteral("photo.jpg")), path(QStringLiteral("link.jpg"))));
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.jpg")));
  const FifoWatch pipe(path(QStringLiteral("fifo.jpg")).toStdString());
  // QFile::link makes a symbolic link, so this name leads to the pipe without being one: the
  // refusal has to go by the link's target.
  ASSERT_TRUE(QFile::link(path(QStringLiteral("fifo.jpg")), path(QStringLiteral("fifo-link.jpg"))));

  struct Case {
    QString path;
    QString failure;  // empty: opens
  };
  const QString notRegular = QStringLiteral("not a regular file");
  const Case cases[] = {
      {path(QStringLiteral("photo.jpg")), {}},
      {path(QStringLiteral("link.jpg")), {}},
      {path(QStringLiteral("fifo.jpg")), notRegular},
      {path(QStringLiteral("fifo-link.jpg")), notRegular},
      {path(QStringLiteral("folder.jpg")), notRegular},
      {QStringLiteral("/dev/zero"), notRegular},
      {path(QStringLiteral("missing.jpg")), QStringLiteral("No such file or directory")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // A new file and message for each case, so that no earlier failure text can pass for this
    // one's; on success the message must stay empty.
    QFile file;
    QString failure;
    EXPECT_EQ(openRegularFile(file, c.path, &failure), c.failure.isEmpty());
    EXPECT_EQ(failure, c.failure);
    if (c.failure.isEmpty()) EXPECT_EQ(file.readAll(), "bytes");
  }
  EXPECT_FALSE(pipe.readerWaited());
}

// A library that opens files by their path reads the very file that was
// checked, also when another has taken its name since.
TEST_F(RegularFileTest, TheOpenedPathNamesTheCheckedFileAfterItsNameIsTaken) {
  const QString photo = path(QStringLiteral("photo.jpg"));
  test::writeFile(photo, "checked");
  QFile file;
  ASSERT_TRUE(openRegularFile(file, photo));
  ASSERT_TRUE(QFile::remove(photo));
  // The pipe takes the name just freed, so opening the photo by its old name would reach the pipe
  // instead of the checked bytes.
  const FifoWatch pipe(photo.toStdString());

  // `file` is still open here, which keeps the removed file's contents alive although its name is
  // gone.
  std::ifstream opened(openedFilePath(file), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(opened), {}), "checked");
  EXPECT_FALSE(pipe.readerWaited());
}

TEST_F(RegularFileTest, ReadsOfPhotosAndSidecarsRefuseAPipe) {
  const FifoWatch jpeg(path(QStringLiteral("p.jpg")).toStdString());
  const FifoWatch heic(path(QStringLiteral("p.heic")).toStdString());
  const FifoWatch sidecar(path(QStringLiteral("p.xmp")).toStdString());

  EXPECT_FALSE(readWholeFile(path(QStringLiteral("p.xmp"))));
  EXPECT_FALSE(readWholeFile(path(QStringLiteral("p.jpg"))));
  EXPECT_FALSE(xmp::tryReadEmbedded(path(QStringLiteral("p.jpg"))));
  EXPECT_FALSE(FullImageDecoder::decodeSRGBA8(path(QStringLiteral("p.heic"))));
  // Looked at only after all four reads, so a wait caused by any of them shows, and the path tells
  // which pipe it was.
  for (const FifoWatch *watch : {&jpeg, &heic, &sidecar}) EXPECT_FALSE(watch->readerWaited()) << watch->path();
}

}  // namespace
}  // namespace vornel::bridge
