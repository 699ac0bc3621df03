/*
 * Builds FolderItem trees from real files in a temporary directory and checks what a node holds:
 * its id, name, own photo count and child folders. The fixture turns relative paths into clean
 * absolute ones and passes them to FolderItem::build, which gives an empty optional when there is
 * no folder to read. The tests cover pairing, links, child order, the depth limit and the
 * comparison of whole trees.
 */
#include "library/folder_item.h"

#include "library_fixtures.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

using test::writeFiles;

class FolderItemTest : public ::testing::Test {
 protected:
  // Cleaning makes "." the directory itself, without a trailing "/.", so that paths can be
  // compared with node ids as strings.
  QString path(const QString &relative) const { return QDir::cleanPath(QDir(folder.path()).filePath(relative)); }
  std::optional<FolderItem> build(const QString &relative, int maxDepth = FolderItem::defaultMaxDepth) const {
    return FolderItem::build(QUrl::fromLocalFile(path(relative)), maxDepth);
  }
  static QStringList childNames(const FolderItem &item) {
    QStringList names;
    for (const FolderItem &child : item.children) names << child.name;
    return names;
  }

  QTemporaryDir folder;
};

TEST_F(FolderItemTest, AnEmptyRootIsOneNodeWithoutPhotos) {
  const auto root = build(".");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->id, QDir::cleanPath(folder.path()));
  EXPECT_EQ(root->url, QUrl::fromLocalFile(root->id));
  EXPECT_EQ(root->name, QDir(folder.path()).dirName());
  EXPECT_EQ(root->photoCount, 0);
  EXPECT_FALSE(root->hasPhotos());
  EXPECT_FALSE(root->hasChildren());
}

TEST_F(FolderItemTest, CountsPhotosWithPairsOnceAndKeepsFoldersNamedLikePhotos) {
  // The two IMG_1 files pair up although their names differ in case. Hidden files and folders are
  // left out, and a folder called trip.jpg is a child, not a photo.
  ASSERT_TRUE(writeFiles(folder.path(), {"IMG_1.ARW", "img_1.JPG", "IMG_2.jpg", "notes.txt", ".hidden.jpg",
                                         "trip.jpg/IMG_3.HEIC", ".cache/IMG_4.JPG"}));
  // A link to a folder is neither a photo, despite its name, nor a child.
  ASSERT_TRUE(QFile::link(path("trip.jpg"), path("linked.jpg")));
  ASSERT_TRUE(QFile::link(path("IMG_2.jpg"), path("alias.jpg")));
  const auto root = build(".");
  ASSERT_TRUE(root);
  // The pair, IMG_2 and the link to a file (judged by its name).
  EXPECT_EQ(root->photoCount, 3);
  ASSERT_EQ(childNames(*root), QStringList{"trip.jpg"});
  EXPECT_EQ(root->children.front().id, path("trip.jpg"));
  EXPECT_EQ(root->children.front().photoCount, 1);
  EXPECT_TRUE(root->hasPhotos());
  EXPECT_TRUE(root->hasChildren());
}

TEST_F(FolderItemTest, OrdersChildrenByNameCaseInsensitivelyKeepingListingOrderForTies) {
  // Alpha and alpha must be two folders, which needs a case-sensitive file system.
  ASSERT_TRUE(writeFiles(folder.path(), {"beta/x", "alpha/x", "Gamma/x", "Alpha/x"}));
  for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
    SCOPED_TRACE(locale.name().toStdString());
    // The order must not depend on the default locale. Plain code-point order would put Gamma
    // before alpha.
    QLocale::setDefault(locale);
    const auto root = build(".");
    ASSERT_TRUE(root);
    // Listed in code-point order, so Alpha comes before alpha.
    EXPECT_EQ(childNames(*root), (QStringList{"Alpha", "alpha", "beta", "Gamma"}));
  }
}

TEST_F(FolderItemTest, StopsDescendingAtTheDepthLimitButCountsThere) {
  // A chain twelve folders deep below d0, two photos in each.
  QString at = QStringLiteral("d0");
  for (int depth = 1; depth <= 12; ++depth) {
    at += QStringLiteral("/d%1").arg(depth);
    ASSERT_TRUE(writeFiles(path(at), {"A.JPG", "B.JPG"}));
  }
  const auto root = build("d0");
  ASSERT_TRUE(root);
  const FolderItem *node = &*root;
  // Ten steps down from d0 reach d10, the last level built by default. It has a subfolder d11 on
  // disk, but no child in the tree.
  for (int depth = 0; depth < 10; ++depth) {
    ASSERT_EQ(node->children.size(), 1) << depth;
    node = &node->children.front();
  }
  EXPECT_EQ(node->name, "d10");
  EXPECT_FALSE(node->hasChildren());
  EXPECT_EQ(node->photoCount, 2);

  // A limit of 0 gives the starting folder alone, with its photos still counted.
  const auto alone = build("d0/d1", 0);
  ASSERT_TRUE(alone);
  EXPECT_FALSE(alone->hasChildren());
  EXPECT_EQ(alone->photoCount, 2);
}

TEST_F(FolderItemTest, GivesNothingForAMissingPathOrAFile) {
  ASSERT_TRUE(writeFiles(folder.path(), {"IMG_1.JPG"}));
  EXPECT_FALSE(build("missing"));
  EXPECT_FALSE(build("IMG_1.JPG"));
}

TEST_F(FolderItemTest, UnchangedFoldersBuildEqualTreesAndANewPhotoDeepDownChangesThem) {
  ASSERT_TRUE(writeFiles(folder.path(), {"a/b/c/IMG_1.JPG", "a/IMG_2.CR3", "d/IMG_3.PNG"}));
  const auto first = build(".");
  const auto second = build(".");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(qHash(*first), qHash(*second));

  ASSERT_TRUE(writeFiles(folder.path(), {"a/b/c/IMG_9.JPG"}));
  const auto changed = build(".");
  ASSERT_TRUE(changed);
  // Children are sorted, so the first at each level leads through a and b to c.
  EXPECT_EQ(changed->children.front().children.front().children.front().photoCount, 2);
  EXPECT_NE(*first, *changed);
  // Counts cover only a folder's own photos, so the root, a and b keep theirs. Both the comparison
  // and the hash must go down to c to notice the new photo.
  EXPECT_NE(qHash(*first), qHash(*changed));
}

}  // namespace
}  // namespace vornel::library
