/*
 * Checks where a file dialog opens and which folder is drawn from a finished choice. The first
 * test builds real folders under a temporary directory, since the start depends on which
 * candidates exist on disk. The second passes plain path strings, which need not exist, and
 * compares the text of the result.
 */
#include "kit/file_dialog_folder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vornel::kit {
namespace {

TEST(FileDialogFolder, TheLastFolderWhileItExistsThenPicturesThenHome) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("Pictures"));
  ASSERT_TRUE(QDir(dir.path()).mkpath("Shoots/2024"));
  const QString pictures = dir.filePath("Pictures"), last = dir.filePath("Shoots/2024");
  const QString home = dir.path();
  struct Case {
    const char *name;
    QString lastUsed, pictures, expected;
  };
  // In the third row the last folder has a path but was never created, so Pictures is expected; in
  // the fourth "Bilder" is missing too, which leaves home.
  const Case cases[] = {
      {"the last folder", last, pictures, last},
      {"the first time: Pictures", QString(), pictures, pictures},
      {"the last folder was removed", dir.filePath("Shoots/gone"), pictures, pictures},
      {"no Pictures folder either", QString(), dir.filePath("Bilder"), home},
  };
  for (const Case &c : cases) EXPECT_EQ(fileDialogStartFolder(c.lastUsed, c.pictures, home), c.expected) << c.name;
}

// Where the next dialog of the kind starts, from what this one chose.
TEST(FileDialogFolder, TheFolderOfWhatWasChosen) {
  struct Case {
    const char *name;
    QStringList chosen;
    // Tells a chosen folder from a chosen file, which a path alone cannot.
    bool folders;
    QString expected;
  };
  const Case cases[] = {
      {"a file: its folder", {"/shoots/luts/film.cube"}, false, "/shoots/luts"},
      {"a file to save, not there yet", {"/exports/trip/a.jpg"}, false, "/exports/trip"},
      {"a folder: itself", {"/exports/trip"}, true, "/exports/trip"},
      {"several folders: the one holding them", {"/cards/one", "/cards/two"}, true, "/cards"},
      {"nothing", {}, true, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(folderOfChoice(c.chosen, c.folders), c.expected) << c.name;
}

}  // namespace
}  // namespace vornel::kit
