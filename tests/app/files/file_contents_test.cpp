/*
 * Saves files into a temporary folder, both where writing fails and where it works, and then
 * compares the contents and the listing of the folder. The listing is what reveals leftovers: it
 * includes hidden names, so a temporary file that outlived the save would show up. A limit on file
 * size takes the place of a full disk.
 */
#include "files/file_contents.h"

#include "support/file_size_limit.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace vornel::bridge {
namespace {

using test::readFile;
using test::writeFile;

class SaveFileAtomicallyTest : public ::testing::Test {
 protected:
  QString path(const QString &name) const { return folder.filePath(name); }
  QStringList entries() const {
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
  }

  QTemporaryDir folder;
};

TEST_F(SaveFileAtomicallyTest, ACutOffWriteLeavesTheOldFileByteForByteAndSaysWhy) {
  // Below and above the size up to which a buffered writer holds the bytes
  // until it is closed: a full disk must be noticed either way.
  struct Case {
    qsizetype newSize;
    off_t limit;
  };
  // 5,000 bytes against a limit of 4,096 and 40,000 against 8,192 break off partway, while a limit
  // of 0 stops the very first byte.
  for (const Case &c : {Case{5'000, 4'096}, Case{40'000, 8'192}, Case{3'000, 0}}) {
    SCOPED_TRACE(c.newSize);
    const QByteArray old(1'000, 'o');
    writeFile(path("edits.json"), old);
    QString failure;
    // Starts as true, so that the false expected below must come from the call.
    bool saved = true;
    {
      // Set after the old file is written and confined to this block, so the next round can write
      // its own 1,000 bytes.
      const vornel::test::FileSizeLimit full(c.limit);
      saved = saveFileAtomically(path("edits.json"), QByteArray(c.newSize, 'n'), &failure);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(failure, QStringLiteral("File too large"));
    EXPECT_EQ(readFile(path("edits.json")), old);
    EXPECT_EQ(entries(), QStringList{"edits.json"}) << "the temporary file must go";
  }
}

TEST_F(SaveFileAtomicallyTest, AFolderThatCannotTakeTheFileLeavesNothingBehind) {
  QString failure;
  EXPECT_FALSE(saveFileAtomically(path("missing/edits.json"), "{}", &failure));
  EXPECT_EQ(failure, QStringLiteral("No such file or directory"));

  QDir().mkpath(path("a folder"));
  EXPECT_FALSE(saveFileAtomically(path("a folder"), "{}", &failure));
  EXPECT_EQ(failure, QStringLiteral("Is a directory"));
  // Only the folder made by the test is listed, so "missing" was not created along the way either.
  EXPECT_EQ(entries(), QStringList{"a folder"});
}

TEST_F(SaveFileAtomicallyTest, ReplacesTheFileKeepingItsPermissionsAndItsLink) {
  writeFile(path("settings.json"), "old");
  // Narrower than what a new file usually gets, so a replacement made with default permissions
  // would be noticed.
  QFile::setPermissions(path("settings.json"), QFile::ReadOwner | QFile::WriteOwner);
  ASSERT_TRUE(QFile::link(path("settings.json"), path("linked.json")));

  // Saving through the link has to reach its target. A rename onto the link itself would turn
  // linked.json into a plain file and leave "old" in settings.json.
  EXPECT_TRUE(saveFileAtomically(path("linked.json"), "new"));
  EXPECT_EQ(readFile(path("settings.json")), "new");
  EXPECT_TRUE(QFileInfo(path("linked.json")).isSymLink());
  // Qt reports the owner's rights a second time as those of the current user, hence the User flags
  // that were not set above.
  EXPECT_EQ(QFile::permissions(path("settings.json")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

  // Here there is no file to take permissions from, and empty contents must still produce a file.
  EXPECT_TRUE(saveFileAtomically(path("fresh.json"), ""));
  EXPECT_TRUE(QFileInfo(path("fresh.json")).isFile());
  EXPECT_EQ(entries(), (QStringList{"fresh.json", "linked.json", "settings.json"}));
}

TEST_F(SaveFileAtomicallyTest, AWriteLeavesACopyJustWrittenAndOtherProgramsFilesAlone) {
  // A copy another write has just finished, its modification time set an
  // hour back to the photo's own before its rename, and a hidden file of some
  // other program's that looks alike.
  const QString justWritten = QStringLiteral(".vornel-7f3k9q2m4x8b1z6d.tmp");
  const QString foreign = QStringLiteral(".IMG_0042.JPG.7f3k9q.tmp");
  for (const QString &name : {justWritten, foreign}) {
    writeFile(path(name), QByteArray(4'000, 'h'));
    // Access time comes first, then modification time. Being an hour old makes both files look
    // abandoned, so a cleanup that went by age would remove them.
    const struct timespec anHourAgo[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), anHourAgo, 0), 0);
  }
  writeFile(path("IMG_0042.JPG"), "old");

  ASSERT_TRUE(saveFileAtomically(path("IMG_0042.JPG"), "new", nullptr, FileTimes::Keep));
  EXPECT_EQ(readFile(path("IMG_0042.JPG")), "new");
  EXPECT_EQ(entries(), (QStringList{foreign, justWritten, "IMG_0042.JPG"}));
}

}  // namespace
}  // namespace vornel::bridge
