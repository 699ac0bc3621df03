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
  const Case cases[] = {
      {"the last folder", last, pictures, last},
      {"the first time: Pictures", QString(), pictures, pictures},
      {"the last folder was removed", dir.filePath("Shoots/gone"), pictures, pictures},
      {"no Pictures folder either", QString(), dir.filePath("Bilder"), home},
  };
  for (const Case &c : cases) EXPECT_EQ(fileDialogStartFolder(c.lastUsed, c.pictures, home), c.expected) << c.name;
}

}  // namespace
}  // namespace vornel::kit
