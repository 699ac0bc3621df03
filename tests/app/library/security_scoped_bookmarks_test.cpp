/*
 * Checks two lists of remembered paths kept in the app's settings: library roots, where a missing
 * folder stays listed, and recent items, where a dead entry is dropped. Both work on one settings
 * object, whose file lies in a temporary folder, and report the accesses they start and stop to a
 * shared log. Tests change a list through a store, then compare what the store answers with what
 * the settings and the log hold. Several tests open a second store on the same settings to show
 * that the list lives there and not in the object.
 */
#include "library/recent_items_store.h"
#include "library/security_scoped_bookmarks.h"
#include "basics/app_defaults.h"

#include "bookmark_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

using Policy = SecurityScopedBookmarks::Policy;
using shell::AppStorageKeys::libraryBookmarks;
using shell::AppStorageKeys::recentItemBookmarks;

class BookmarksTest : public ::testing::Test {
 protected:
  // Cleaned, so that these URLs can be compared directly with the clean ones the stores answer.
  QString path(const QString &relative) const { return QDir::cleanPath(dir.filePath(relative)); }
  QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }
  // Makes the folder (and those on its way) and answers its URL.
  QUrl folder(const QString &relative) const {
    QDir().mkpath(path(relative));
    return url(relative);
  }
  // The file is left empty, and it is closed when `f` goes at the end of the function.
  QUrl file(const QString &relative) const {
    QDir().mkpath(QFileInfo(path(relative)).path());
    QFile f(path(relative));
    f.open(QIODevice::WriteOnly);
    return url(relative);
  }
  qsizetype storedCount(const QString &key) const { return defaults.object(key).toList().size(); }
  // Each call gives a new object on the same settings and log, so a test can let one go and read
  // the list through another.
  std::unique_ptr<SecurityScopedBookmarks> roots(Policy policy = Policy::allowPlainFallback) {
    return std::make_unique<SecurityScopedBookmarks>(defaults, policy, SecurityScopedBookmarks::defaultsKey,
                                                     test::loggedAccess(log));
  }

  QTemporaryDir dir;
  // Declared after `dir`, because the settings file lies in that folder: the settings are made
  // after the folder and go before it.
  shell::AppDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
  test::AccessLog log;
};

TEST_F(BookmarksTest, AddingARootAgainMovesItsOneEntryToTheEnd) {
  const QUrl a = folder("a"), b = folder("b");
  auto bookmarks = roots();
  EXPECT_EQ(bookmarks->add(a), a);
  EXPECT_EQ(bookmarks->add(b), b);
  EXPECT_EQ(bookmarks->add(a), a);
  EXPECT_EQ(storedCount(libraryBookmarks), 2);
  // The list goes from a, b to b, a, and the count above stays 2.
  EXPECT_EQ(bookmarks->resolveRoots(), (QList<QUrl>{b, a}));
}

TEST_F(BookmarksTest, SpellingsOfOnePathAreOneRoot) {
  const QUrl clean = folder("a/b");
  const QStringList spellings{"a/./b/../b", "a/b/", "a//b", "a/b/."};
  auto bookmarks = roots();
  for (const QString &spelling : spellings) {
    SCOPED_TRACE(spelling.toStdString());
    // Joined by hand, as path() would clean the spelling before it reached the store.
    EXPECT_EQ(bookmarks->add(QUrl::fromLocalFile(dir.path() + "/" + spelling)), clean);
    EXPECT_EQ(bookmarks->resolveRoots(), QList<QUrl>{clean});
  }
}

TEST_F(BookmarksTest, AddingAPathDropsEveryStoredBookmarkOfIt) {
  const QUrl a = folder("a");
  auto bookmarks = roots();
  bookmarks->add(a);
  const QVariant one = defaults.object(libraryBookmarks).toList().first();
  // The double entry is written straight into the settings, since add() leaves one entry for a
  // path.
  defaults.setValue(libraryBookmarks, QVariantList{one, one});
  bookmarks->add(a);
  EXPECT_EQ(storedCount(libraryBookmarks), 1);
}

TEST_F(BookmarksTest, AFolderThatCannotBeExaminedIsNotAdded) {
  auto bookmarks = roots();
  EXPECT_EQ(bookmarks->add(url("missing")), std::nullopt);
  // The refusal comes before anything is written: not even an empty list appears, and no access is
  // started.
  EXPECT_FALSE(defaults.contains(libraryBookmarks));
  EXPECT_TRUE(log.starts.isEmpty());
}

// A root whose disk is not mounted, or whose folder was renamed away, is
// still a root: the folder model waits for it. Rewriting the list for
// another root keeps it.
TEST_F(BookmarksTest, AMissingRootIsStillARootAndIsKept) {
  const QUrl a = folder("a"), b = folder("b"), c = folder("c");
  auto bookmarks = roots();
  bookmarks->add(a);
  bookmarks->add(b);
  ASSERT_TRUE(QDir(path("a")).removeRecursively());
  EXPECT_EQ(bookmarks->resolveRoots(), (QList<QUrl>{a, b}));
  // Each of these calls rewrites the list while a is gone. From a, b it becomes a, b, c, then a,
  // c, b, and with c removed a, b again.
  bookmarks->add(c);
  bookmarks->add(b);
  bookmarks->remove(c);
  EXPECT_EQ(bookmarks->resolveRoots(), (QList<QUrl>{a, b}));
  EXPECT_EQ(storedCount(libraryBookmarks), 2);
  // The folder returns at the same path, and the stored entry answers for it without a new add().
  folder("a");
  EXPECT_EQ(bookmarks->resolveRoots(), (QList<QUrl>{a, b}));
}

TEST_F(BookmarksTest, RemovingAnUnresolvableRootKeepsItButWritesTheList) {
  const QUrl a = folder("a");
  auto bookmarks = roots();
  bookmarks->add(a);
  ASSERT_TRUE(QDir(path("a")).removeRecursively());
  int writes = 0;
  QObject::connect(&defaults, &shell::AppDefaults::changed,
                   [&](const QString &key) { writes += key == libraryBookmarks; });
  bookmarks->remove(a);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(storedCount(libraryBookmarks), 1);
}

TEST_F(BookmarksTest, EveryStartedAccessIsStoppedOnce) {
  const QUrl a = folder("a"), b = folder("b");
  {
    auto bookmarks = roots();
    bookmarks->add(a);
    bookmarks->add(b);
    bookmarks->resolveRoots();
    // Two adds and one resolve together start one access for each root, so a root already in use
    // is not started again.
    EXPECT_EQ(log.starts, (QList<QUrl>{a, b}));
    bookmarks->remove(a);
    EXPECT_EQ(log.stops, QList<QUrl>{a});
    bookmarks->releaseAll();
    // The second call finds nothing left to stop, and a, stopped by its removal, is not stopped
    // again either.
    bookmarks->releaseAll();
  }
  EXPECT_EQ(log.stops, (QList<QUrl>{a, b}));
}

TEST_F(BookmarksTest, ARefusedAccessCountsOnlyWhenScopeIsRequired) {
  const QUrl a = folder("a");
  log.refuse = true;
  {
    auto required = roots(Policy::requireSecurityScope);
    // When scope is required, a refused access makes add() fail before the list is written.
    EXPECT_EQ(required->add(a), std::nullopt);
    EXPECT_FALSE(defaults.contains(libraryBookmarks));
  }
  auto plain = roots(Policy::allowPlainFallback);
  EXPECT_EQ(plain->add(a), a);
  EXPECT_EQ(plain->resolveRoots(), QList<QUrl>{a});
  auto required = roots(Policy::requireSecurityScope);
  // The entry stored under the plain policy is still in the settings, but a reader that requires
  // scope gets no root from it.
  EXPECT_TRUE(required->resolveRoots().isEmpty());
  // Nothing was granted, so nothing is stopped.
  plain.reset();
  EXPECT_TRUE(log.stops.isEmpty());
}

TEST_F(BookmarksTest, TheListOutlivesItsSettingsObject) {
  const QUrl a = folder("a"), b = folder("b");
  // Each temporary object is gone before the next is made, so b is added to the list found in the
  // settings.
  roots()->add(a);
  roots()->add(b);
  // The second settings object below reads the same file, so both roots must be in it by then.
  defaults.sync();
  shell::AppDefaults reopened(defaults.filePath());
  SecurityScopedBookmarks bookmarks(reopened, Policy::allowPlainFallback);
  EXPECT_EQ(bookmarks.resolveRoots(), (QList<QUrl>{a, b}));
}

TEST_F(BookmarksTest, AStoredValueOfAnotherTypeReadsAsAnEmptyList) {
  const QUrl a = folder("a");
  // Neither a single value of some type nor a list with text in it may give an entry. Both stores
  // are tried on every value, each under its own key.
  const QList<std::pair<const char *, QVariant>> values{
      {"text", QStringLiteral("/a")},
      {"number", 3},
      {"data", QByteArray("x")},
      {"dictionary", QVariantMap{{"a", QByteArray("x")}}},
      {"list of text", QVariantList{QStringLiteral("/a")}},
      {"data beside text", QVariantList{QByteArray("x"), QStringLiteral("/a")}},
  };
  for (const auto &[name, value] : values) {
    SCOPED_TRACE(name);
    for (const QString &key : {libraryBookmarks, recentItemBookmarks}) defaults.setValue(key, value);
    RecentItemsStore recent(defaults);
    auto bookmarks = roots();
    EXPECT_TRUE(bookmarks->resolveRoots().isEmpty());
    EXPECT_TRUE(recent.items().isEmpty());
    // The next write replaces the value with a proper list.
    bookmarks->add(a);
    EXPECT_EQ(bookmarks->resolveRoots(), QList<QUrl>{a});
  }
}

class RecentItemsTest : public BookmarksTest {
 protected:
  // As a member of the derived class it is made after the settings and the log it is given, and
  // destroyed before them.
  RecentItemsStore recent{defaults, Policy::allowPlainFallback, test::loggedAccess(log)};
};

TEST_F(RecentItemsTest, TheEleventhItemDropsTheOldest) {
  QList<QUrl> files;
  for (int i = 0; i < 11; ++i) {
    files.append(file(QStringLiteral("p%1.jpg").arg(i)));
    recent.record(files.last());
  }
  const QList<QUrl> items = recent.items();
  ASSERT_EQ(items.size(), RecentItemsStore::cap);
  // The newest comes first: p10 leads the list, and p0, recorded before all others, has fallen
  // out.
  EXPECT_EQ(items.first(), files.last());
  EXPECT_FALSE(items.contains(files.first()));
}

TEST_F(RecentItemsTest, RecordingAListedItemMovesItToTheFront) {
  const QUrl a = file("a.jpg"), b = folder("b"), c = file("c.jpg");
  for (const QUrl &item : {a, b, c}) recent.record(item);
  recent.record(QUrl::fromLocalFile(path("x/../a.jpg")));
  // Three records give c, b, a; recording a again moves it to the front and leaves the others in
  // order.
  EXPECT_EQ(recent.items(), (QList<QUrl>{a, c, b}));
  // Nothing is recorded of an item that cannot be examined.
  recent.record(url("missing.jpg"));
  EXPECT_EQ(recent.items(), (QList<QUrl>{a, c, b}));
  // Recording starts no access; beginAccess does that.
  EXPECT_TRUE(log.starts.isEmpty());
}

TEST_F(RecentItemsTest, ClearingStoresAnEmptyList) {
  recent.record(file("a.jpg"));
  recent.clear();
  EXPECT_TRUE(defaults.contains(recentItemBookmarks));
  // The key stays, holding an empty list, and is not removed from the settings.
  EXPECT_EQ(defaults.object(recentItemBookmarks), QVariant(QVariantList{}));
  EXPECT_TRUE(recent.items().isEmpty());
}

TEST_F(RecentItemsTest, BeginningAccessAnswersListedAndUnlistedItems) {
  const QUrl listed = file("a.jpg");
  recent.record(listed);
  EXPECT_EQ(recent.beginAccess(QUrl::fromLocalFile(path("./a.jpg"))), listed);
  EXPECT_EQ(log.starts, QList<QUrl>{listed});
  const QUrl unlisted = file("b.jpg");
  EXPECT_EQ(recent.beginAccess(unlisted), unlisted);
  // The plain policy answers an unlisted item as it is, without starting an access, so the log
  // still has its one entry.
  EXPECT_EQ(log.starts, QList<QUrl>{listed});

  RecentItemsStore required(defaults, Policy::requireSecurityScope, test::loggedAccess(log));
  // Under the strict policy neither item is answered: b.jpg has no entry to gain access through,
  // and access to a.jpg is refused below.
  EXPECT_EQ(required.beginAccess(unlisted), std::nullopt);
  log.refuse = true;
  EXPECT_EQ(required.beginAccess(listed), std::nullopt);
}

TEST_F(RecentItemsTest, DeadEntriesAreDroppedForGood) {
  const QUrl a = file("a.jpg"), b = file("b.jpg");
  recent.record(a);
  recent.record(b);
  ASSERT_TRUE(QFile::remove(path("a.jpg")));
  // Reading the list is what drops the dead entry, from the settings too. A file made again at the
  // same path therefore does not bring it back.
  EXPECT_EQ(recent.items(), QList<QUrl>{b});
  file("a.jpg");
  EXPECT_EQ(recent.items(), QList<QUrl>{b});
  EXPECT_EQ(storedCount(recentItemBookmarks), 1);
}

}  // namespace
}  // namespace vornel::library
