/*
 * Runs a FolderModel on real folders in a temporary directory and checks its roots, trees,
 * selection and photo lists. makeModel connects it to a file system monitor and to disk work that
 * is counted and can be held at a gate. Tests then change the model or the disk and run the event
 * loop until the result shows. Models made within one test share the stored settings, so a second
 * makeModel acts as a restart. A change on disk has to come after rootsAre, which waits until the
 * monitor is watching.
 */
#include "library/add_folder_panel.h"
#include "library/file_system_monitor.h"
#include "library/folder_model.h"
#include "library/mount_table_watch.h"
#include "library/security_scoped_bookmarks.h"
#include "basics/app_defaults.h"

#include "library_fixtures.h"
#include "qt_event_loop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vornel::library {
namespace {

using test::runEventLoopFor;
using test::runEventLoopUntil;

// Generous against a loaded machine; "nothing happened" means nothing within
// `quietMs`.
constexpr int timeoutMs = 30'000;
constexpr int quietMs = 400;

// Holds disk work back while closed, so that a test can act while it runs.
class Gate {
 public:
  // Closing holds back only later calls of pass(); work that is already through carries on.
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }
  void open() {
    {
      // The lock ends with this block, so threads woken by the notification don't run straight
      // into a held mutex.
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    // Counted before the wait, which releases the mutex, so a test can see through waiting() that
    // work has arrived. With the gate open the lock is held throughout, and the count never shows
    // the passing thread.
    ++waiting_;
    opened_.wait(lock, [this] { return open_; });
    --waiting_;
  }
  int waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  // Open at first, so tests that don't use the gates are not held up.
  bool open_ = true;
  int waiting_ = 0;
};

class ScriptedPanel : public AddFolderPanel {
 public:
  // Empty means the panel was cancelled, which differs from a choice of no folders.
  std::optional<QList<QUrl>> choice;
  QList<QStringList> warnings;

  std::optional<QList<QUrl>> chooseFolders() override { return choice; }
  void showWarning(const QString &message, const QString &informativeText) override {
    // One entry per warning, holding the message and then the informative text.
    warnings.append({message, informativeText});
  }
};

class FolderModelTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureCoreApplication(); }
  void TearDown() override {
    // The gates open first, because a test that failed early may have left one closed, and waiting
    // for the pool would then hang. The final wait keeps workers from reading the temporary
    // directory while it is being removed.
    treeGate->open();
    scanGate->open();
    model.reset();
    QThreadPool::globalInstance()->waitForDone();
  }

  // A model over the fixture's settings whose disk work passes the gates and
  // is counted; trees are built to `maxDepth`.
  FolderModel &makeModel(int maxDepth = FolderItem::defaultMaxDepth, double debounce = 0.15) {
    // The old model goes before a new one is built over the same settings. This also ends the life
    // of the objects that `mounts` and `monitor` point to, so pointers kept from before the call
    // must not be used.
    model.reset();
    auto watch = std::make_unique<MountTableWatch>();
    // Taken before ownership moves on: the monitor receives the watch, and the model's setup
    // receives the monitor.
    mounts = watch.get();
    auto fsMonitor = std::make_unique<FileSystemMonitor>(debounce, 0.05, std::move(watch));
    monitor = fsMonitor.get();
    FolderModel::DiskWork work;
    // The functions hold shared copies of gate and counter rather than the fixture, so they stay
    // valid on whatever thread they run. Calls are counted before the gate, so a blocked call is
    // already included.
    work.buildTree = [gate = treeGate, calls = treeBuilds, maxDepth](const QUrl &url) {
      ++*calls;
      gate->pass();
      return FolderItem::build(url, maxDepth);
    };
    work.photosInDirectory = [gate = scanGate, calls = scans](const QUrl &url) {
      ++*calls;
      gate->pass();
      return LibraryPhoto::photos(url);
    };
    // Shares its gate and counter with the scan of a single directory, so `scans` covers both
    // modes.
    work.photosInTrees = [gate = scanGate, calls = scans](const QList<FolderItem> &trees) {
      ++*calls;
      gate->pass();
      return LibraryPhoto::photos(trees);
    };
    model = std::make_unique<FolderModel>(
        std::make_unique<SecurityScopedBookmarks>(defaults, SecurityScopedBookmarks::Policy::allowPlainFallback),
        FolderModel::Setup{std::move(fsMonitor), std::move(work)});
    // These records are not cleared by makeModel. A test that counts entries after a restart has
    // to clear them itself.
    model->onPhotosLoaded = [this](const QList<LibraryPhoto> &photos) { loaded.append(photos); };
    model->onRootAdded = [this](const QUrl &url) { added.append(url); };
    QObject::connect(model.get(), &FolderModel::rootsChanged, [this] { ++rootsChanges; });
    return *model;
  }

  QString path(const QString &relative) const { return QDir::cleanPath(dir.filePath(relative)); }
  QUrl url(const QString &relative) const { return QUrl::fromLocalFile(path(relative)); }
  QUrl folder(const QString &relative) const {
    QDir().mkpath(path(relative));
    return url(relative);
  }
  void photo(const QString &relative) const {
    // Built once and reused, as the tests tell photos apart by file name alone.
    static const QByteArray jpeg = test::makeExifJpeg(std::nullopt);
    ASSERT_TRUE(test::writeFiles(dir.path(), {relative}, jpeg));
  }

  QStringList rootIds() const {
    QStringList ids;
    for (const FolderItem &root : model->roots()) ids << root.id;
    return ids;
  }
  QStringList photoNames() const {
    QStringList names;
    for (const LibraryPhoto &p : model->photos()) names << p.filename;
    return names;
  }
  bool waitFor(const std::function<bool()> &condition) { return runEventLoopUntil(condition, timeoutMs); }
  bool rootsAre(const QStringList &relative) {
    QStringList ids;
    for (const QString &r : relative) ids << path(r);
    // Compares the whole list, so order matters and an extra root fails. Gives false when the time
    // runs out, which callers have to check.
    if (!waitFor([&] { return rootIds() == ids; })) return false;
    // The trees are published before the monitor watches them; changes on
    // disk must come after.
    monitor->waitForWorker();
    return true;
  }
  std::optional<FolderItem> node(const QString &relative) const {
    // The result is a copy, so it stays usable after a rebuild replaces the trees. It is empty
    // when the path is in none of them.
    return FolderModel::find(path(relative), model->roots());
  }
  // Adds the root in one run; starts the next with the folder `gone` (the
  // root, or a folder it lies in) renamed to `away` and all photos shown,
  // and waits until that run has looked for its roots and watches.
  void startWithRootGone(const QString &root, const QString &gone, const QString &away) {
    // The first run is needed to store the root in the settings, which can only be done while the
    // folder exists.
    makeModel();
    model->addRoot(url(root));
    ASSERT_TRUE(rootsAre({root}));
    // Renamed while the first model still lives; the second one then starts with the folder
    // already gone.
    ASSERT_TRUE(QDir().rename(path(gone), path(away)));
    restartShowingAllPhotos();
  }
  // Starts another run with all photos shown, and waits until it has looked
  // for its roots and watches.
  void restartShowingAllPhotos() {
    // Drops the lists of the previous run, so the count of two below belongs to the new model.
    loaded.clear();
    makeModel();
    model->showAllPhotos();
    // Listed once when asked, once more when the trees were built.
    ASSERT_TRUE(waitFor([&] { return loaded.size() == 2; }));
    monitor->waitForWorker();
  }
  // Selects a folder of the current trees and waits for its photos.
  void select(const QString &relative) {
    const std::optional<FolderItem> folder = node(relative);
    ASSERT_TRUE(folder) << relative.toStdString();
    // Waits for one more list than before. The folder must not be the one already selected, since
    // that starts no scan and the wait would run out.
    const qsizetype before = loaded.size();
    model->setSelectedFolder(folder);
    ASSERT_TRUE(waitFor([&] { return loaded.size() > before; }));
  }

  // Declared before `defaults`, whose initialiser asks it for the path of the settings file.
  QTemporaryDir dir;
  shell::AppDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
  std::shared_ptr<Gate> treeGate = std::make_shared<Gate>();
  std::shared_ptr<Gate> scanGate = std::make_shared<Gate>();
  std::shared_ptr<std::atomic<int>> treeBuilds = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> scans = std::make_shared<std::atomic<int>>(0);
  std::unique_ptr<FolderModel> model;
  // Not owned; both point into the current model's setup.
  FileSystemMonitor *monitor = nullptr;
  MountTableWatch *mounts = nullptr;
  // Each list passed to onPhotosLoaded, oldest first. An empty inner list is a report of no
  // photos, not the lack of a report.
  QList<QList<LibraryPhoto>> loaded;
  QList<QUrl> added;
  int rootsChanges = 0;
};

// Roots

TEST_F(FolderModelTest, AddedRootsArePublishedWatchedAndRestored) {
  folder("P1/a");
  folder("P2");
  makeModel();
  EXPECT_TRUE(model->addRoot(url("P1")));
  EXPECT_TRUE(model->addRoot(url("P2")));
  // Checked before the event loop runs: onRootAdded is called within addRoot, ahead of the trees.
  EXPECT_EQ(added, (QList<QUrl>{url("P1"), url("P2")}));
  ASSERT_TRUE(rootsAre({"P1", "P2"}));
  EXPECT_EQ(monitor->watchedPaths(), (QStringList{path("P1"), path("P2")}));
  EXPECT_TRUE(model->hasRoots());
  EXPECT_TRUE(node("P1/a"));
  // Nothing is selected, so nothing is listed.
  EXPECT_TRUE(loaded.isEmpty());

  makeModel();
  // The root URLs are known as soon as the model is made, while the trees follow later.
  EXPECT_EQ(model->rootURLs(), (QList<QUrl>{url("P1"), url("P2")}));
  EXPECT_TRUE(rootsAre({"P1", "P2"}));
}

TEST_F(FolderModelTest, AddingARootAgainChangesNothing) {
  folder("P");
  makeModel();
  model->addRoot(url("P"));
  ASSERT_TRUE(rootsAre({"P"}));
  const int builds = *treeBuilds;
  // This path cleans to P itself, although x doesn't exist. The call still gives true, as the
  // folder is a root.
  EXPECT_TRUE(model->addRoot(QUrl::fromLocalFile(path("P") + "/./x/..")));
  runEventLoopFor(quietMs);
  EXPECT_EQ(added.size(), 1);
  EXPECT_EQ(*treeBuilds, builds);
  EXPECT_EQ(model->rootURLs().size(), 1);
}

TEST_F(FolderModelTest, AFolderThatCannotBeKeptIsNoRoot) {
  makeModel();
  EXPECT_FALSE(model->addRoot(url("missing")));
  EXPECT_TRUE(model->rootURLs().isEmpty());
  EXPECT_TRUE(added.isEmpty());
}

TEST_F(FolderModelTest, ANestedRootIsFoundInTheFirstTree) {
  folder("P/inner/deeper");
  // Depth 1: the outer tree's node of "inner" ends at the depth limit, while
  // the inner root's own tree goes deeper, so the two nodes differ.
  makeModel(1);
  model->addRoot(url("P"));
  model->addRoot(url("P/inner"));
  ASSERT_TRUE(rootsAre({"P", "P/inner"}));
  const std::optional<FolderItem> found = node("P/inner");
  ASSERT_TRUE(found);
  // Both trees have a node with this id. The lookup takes the first root's node, which the depth
  // limit left without children.
  EXPECT_EQ(*found, model->roots()[0].children[0]);
  EXPECT_FALSE(found->hasChildren());
  EXPECT_EQ(model->roots()[1].id, found->id);
  EXPECT_TRUE(model->roots()[1].hasChildren());
}

TEST_F(FolderModelTest, RemovingARootClearsOnlyASelectionInsideIt) {
  struct Case {
    const char *selected;
    bool cleared;
  };
  // "P/2023-old" begins with the text "P/2023" but doesn't lie inside it. A plain prefix
  // comparison would clear the third selection as well.
  const Case cases[] = {{"P/2023", true}, {"P/2023/May", true}, {"P/2023-old/May", false}};
  photo("P/2023/top.jpg");
  photo("P/2023/May/a.jpg");
  photo("P/2023-old/May/b.jpg");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.selected);
    // Forgets the roots stored by the previous case, so each one starts without any.
    defaults.remove(shell::AppStorageKeys::libraryBookmarks);
    makeModel();
    model->addRoot(url("P/2023"));
    model->addRoot(url("P/2023-old"));
    ASSERT_TRUE(rootsAre({"P/2023", "P/2023-old"}));
    select(c.selected);
    ASSERT_FALSE(model->photos().isEmpty());
    loaded.clear();

    model->removeRoot(*node("P/2023"));
    // The selection and the photos change within removeRoot itself, before the event loop runs
    // again.
    EXPECT_EQ(model->selectedFolderID().has_value(), !c.cleared);
    EXPECT_EQ(model->photos().isEmpty(), c.cleared);
    // Clearing the selection reports exactly one empty list; keeping it reports nothing.
    EXPECT_EQ(loaded, c.cleared ? QList<QList<LibraryPhoto>>{{}} : QList<QList<LibraryPhoto>>{});
    EXPECT_TRUE(rootsAre({"P/2023-old"}));
    EXPECT_EQ(model->rootURLs(), QList<QUrl>{url("P/2023-old")});
  }
}

// Selection

TEST_F(FolderModelTest, SelectingTheSelectedFolderScansOnlyInAllPhotosMode) {
  photo("P/a/one.jpg");
  makeModel();
  model->addRoot(url("P"));
  ASSERT_TRUE(rootsAre({"P"}));
  select("P/a");
  EXPECT_EQ(photoNames(), QStringList{"one.jpg"});
  EXPECT_FALSE(model->isEnumerating());

  const int before = *scans;
  model->setSelectedFolder(node("P/a"));
  runEventLoopFor(quietMs);
  EXPECT_EQ(*scans, before);

  model->showAllPhotos();
  EXPECT_TRUE(model->isShowingAllPhotos());
  EXPECT_FALSE(model->selectedFolderID());
  // The counter rises before the scan has finished, so the end of enumeration is awaited too.
  ASSERT_TRUE(waitFor([&] { return *scans == before + 1 && !model->isEnumerating(); }));
  // All photos mode dropped the selected id, so the same folder counts as a new selection and is
  // scanned: one scan for all photos and one for P/a make `before + 2`.
  select("P/a");
  EXPECT_FALSE(model->isShowingAllPhotos());
  EXPECT_EQ(model->selectedFolderID(), path("P/a"));
  EXPECT_EQ(*scans, before + 2);
}

TEST_F(FolderModelTest, SelectingNothingEmptiesThePhotosWithoutTellingTheStore) {
  photo("P/one.jpg");
  makeModel();
  model->addRoot(url("P"));
  ASSERT_TRUE(rootsAre({"P"}));
  select("P");
  loaded.clear();
  // Unlike a root's removal or a folder's deletion, deselecting calls onPhotosLoaded not even with
  // an empty list.
  model->setSelectedFolder(std::nullopt);
  EXPECT_TRUE(model->photos().isEmpty());
  EXPECT_FALSE(model->isEnumerating());
  runEventLoopFor(quietMs);
  EXPECT_TRUE(loaded.isEmpty());
}

TEST_F(FolderModelTest, AllPhotosWithoutRootsIsAnEmptyList) {
  makeModel();
  model->showAllPhotos();
  // With no roots there is nothing to scan, so the empty list is reported within the call.
  EXPECT_EQ(loaded, QList<QList<LibraryPhoto>>{{}});
  EXPECT_FALSE(model->isEnumerating());
  EXPECT_TRUE(model->isShowingAllPhotos());
}

// Superseded work

TEST_F(FolderModelTest, AScanOfAFolderNoLongerSelectedIsDropped) {
  struct Case {
    const char *name;
    std::optional<QString> next;
  };
  const Case cases[] = {{"deselected", std::nullopt}, {"another folder", QStringLiteral("P/b")}};
  photo("P/a/one.jpg");
  photo("P/b/two.jpg");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    makeModel();
    model->addRoot(url("P"));
    ASSERT_TRUE(rootsAre({"P"}));
    loaded.clear();
    scanGate->close();
    model->setSelectedFolder(node("P/a"));
    EXPECT_TRUE(model->isEnumerating());
    // Makes sure that the scan of P/a is really running before the selection changes; otherwise
    // there might be nothing to drop.
    ASSERT_TRUE(waitFor([&] { return scanGate->waiting() == 1; }));
    model->setSelectedFolder(c.next ? node(*c.next) : std::nullopt);
    scanGate->open();
    // Lets the outdated scan finish, so that the event loop run below would deliver its result if
    // the model still accepted it.
    QThreadPool::globalInstance()->waitForDone();
    if (c.next) {
      ASSERT_TRUE(waitFor([&] { return !loaded.isEmpty() && !model->isEnumerating(); }));
    }
    runEventLoopFor(quietMs);
    if (c.next) {
      EXPECT_EQ(photoNames(), QStringList{"two.jpg"});
      // Exactly one list, that of P/b. A late result for P/a would make it two, even if the right
      // photos were shown in the end.
      ASSERT_EQ(loaded.size(), 1);
      EXPECT_EQ(loaded[0].size(), 1);
      EXPECT_EQ(loaded[0][0].filename, "two.jpg");
    } else {
      EXPECT_TRUE(model->photos().isEmpty());
      EXPECT_TRUE(loaded.isEmpty());
    }
    EXPECT_FALSE(model->isEnumerating());
  }
}

TEST_F(FolderModelTest, ASecondRebuildSupersedesTheFirst) {
  folder("P1");
  folder("P2");
  makeModel();
  // Without roots no tree is built, so the builds counted at the gate below come from the two
  // additions.
  ASSERT_TRUE(waitFor([&] { return monitor->watchedPaths().isEmpty() && *treeBuilds == 0; }));
  treeGate->close();
  model->addRoot(url("P1"));
  ASSERT_TRUE(waitFor([&] { return treeGate->waiting() == 1; }));
  model->addRoot(url("P2"));
  // The second rebuild reaches the gate while the first is still held there, so it doesn't wait
  // for its predecessor.
  ASSERT_TRUE(waitFor([&] { return treeGate->waiting() == 2; }));
  QList<QStringList> published;
  // Connected only now and recording each publication, so a short-lived list with P1 alone would
  // show up.
  QObject::connect(model.get(), &FolderModel::rootsChanged, [&] { published << rootIds(); });
  treeGate->open();
  ASSERT_TRUE(rootsAre({"P1", "P2"}));
  // Gives the superseded rebuild time to end and to deliver its result before the counts are
  // checked.
  QThreadPool::globalInstance()->waitForDone();
  runEventLoopFor(quietMs);
  EXPECT_EQ(published, (QList<QStringList>{{path("P1"), path("P2")}}));
  EXPECT_EQ(monitor->watchedPaths(), (QStringList{path("P1"), path("P2")}));
}

// Changes on disk

TEST_F(FolderModelTest, ADeletedSelectedFolderClearsTheSelection) {
  photo("P/a/one.jpg");
  makeModel();
  model->addRoot(url("P"));
  ASSERT_TRUE(rootsAre({"P"}));
  select("P/a");
  loaded.clear();
  ASSERT_TRUE(QDir(path("P/a")).removeRecursively());
  ASSERT_TRUE(waitFor([&] { return !model->selectedFolderID(); }));
  EXPECT_TRUE(model->photos().isEmpty());
  // The store is told once, with an empty list, that the photos are gone.
  EXPECT_EQ(loaded, QList<QList<LibraryPhoto>>{{}});
}

TEST_F(FolderModelTest, ARootMovedAwayReturnsAtTheNextRebuild) {
  folder("P/a");
  makeModel();
  model->addRoot(url("P"));
  ASSERT_TRUE(rootsAre({"P"}));
  ASSERT_TRUE(QDir().rename(path("P"), path("P-moved")));
  ASSERT_TRUE(waitFor([&] { return !model->hasRoots(); }));
  // A root that can't be found loses its tree and its watch, but it remains a root and keeps its
  // stored bookmark. That is what lets it return.
  EXPECT_EQ(model->rootURLs(), QList<QUrl>{url("P")});
  EXPECT_EQ(defaults.object(shell::AppStorageKeys::libraryBookmarks).toList().size(), 1);
  EXPECT_TRUE(monitor->watchedPaths().isEmpty());

  ASSERT_TRUE(QDir().rename(path("P-moved"), path("P")));
  // Emitted by hand in place of a real mount. It makes the model rebuild its trees and look for
  // absent roots again.
  emit mounts->changed();
  EXPECT_TRUE(rootsAre({"P"}));
  EXPECT_TRUE(node("P/a"));
  EXPECT_EQ(monitor->watchedPaths(), QStringList{path("P")});
}

// The disk that holds the root is not mounted when the program starts: the
// root stays a root, shows nowhere, and comes back with its tree and its
// photos once the disk is mounted.
TEST_F(FolderModelTest, ARootMissingAtTheStartComesBackWhenItsDiskIsMounted) {
  photo("Disk/P/a/one.jpg");
  ASSERT_NO_FATAL_FAILURE(startWithRootGone("Disk/P", "Disk", "Disk-unmounted"));
  EXPECT_EQ(model->rootURLs(), QList<QUrl>{url("Disk/P")});
  EXPECT_FALSE(model->hasRoots());
  // All photos mode still reports a list when no root is present, and that list is empty.
  EXPECT_TRUE(loaded.last().isEmpty());
  EXPECT_EQ(defaults.object(shell::AppStorageKeys::libraryBookmarks).toList().size(), 1);

  ASSERT_TRUE(QDir().rename(path("Disk-unmounted"), path("Disk")));
  emit mounts->changed();
  EXPECT_TRUE(rootsAre({"Disk/P"}));
  EXPECT_TRUE(node("Disk/P/a"));
  EXPECT_TRUE(waitFor([&] { return photoNames() == QStringList{"one.jpg"}; }));
}

// Renamed away before the start and back while the program runs, with no
// disk mounted: the folder it lies in tells of its return.
TEST_F(FolderModelTest, ARootMissingAtTheStartComesBackWhenRenamedBack) {
  photo("P/one.jpg");
  ASSERT_NO_FATAL_FAILURE(startWithRootGone("P", "P", "P-away"));
  EXPECT_FALSE(model->hasRoots());

  // No mount signal is emitted here, so the return has to be noticed through the watched parent
  // folder.
  ASSERT_TRUE(QDir().rename(path("P-away"), path("P")));
  EXPECT_TRUE(rootsAre({"P"}));
  EXPECT_TRUE(waitFor([&] { return photoNames() == QStringList{"one.jpg"}; }));
}

// The disk is mounted on the folder the root lies in while the program
// runs: the root comes back, and that folder is watched on the disk, so
// the root renamed there is seen to go.
TEST_F(FolderModelTest, ARootOnADiskMountedWhileTheProgramRunsIsWatchedThere) {
  photo("M/P/one.jpg");
  ASSERT_NO_FATAL_FAILURE(startWithRootGone("M/P", "M", "M-disk"));
  // The empty mount point.
  folder("M");
  // The model must start with the empty M in place, so that it is already watching that folder
  // when the disk arrives.
  ASSERT_NO_FATAL_FAILURE(restartShowingAllPhotos());
  // The two renames put another directory at the same path, as a mount does. A watch that stayed
  // with the old directory would now be following M-point.
  ASSERT_TRUE(QDir().rename(path("M"), path("M-point")));
  ASSERT_TRUE(QDir().rename(path("M-disk"), path("M")));
  emit mounts->changed();
  ASSERT_TRUE(rootsAre({"M/P"}));

  // Again without a mount signal: only a watch on the new M can report this.
  ASSERT_TRUE(QDir().rename(path("M/P"), path("M/P-away")));
  EXPECT_TRUE(waitFor([&] { return !model->hasRoots(); }));
}

TEST_F(FolderModelTest, InAllPhotosModeAPhotoAddedAnywhereIsListed) {
  photo("P/a/one.jpg");
  folder("P/b/c");
  makeModel();
  model->addRoot(url("P"));
  ASSERT_TRUE(rootsAre({"P"}));
  model->showAllPhotos();
  ASSERT_TRUE(waitFor([&] { return photoNames() == QStringList{"one.jpg"}; }));
  // The photo goes into a folder two levels below the root that held none before.
  photo("P/b/c/two.jpg");
  EXPECT_TRUE(waitFor([&] { return photoNames().contains("two.jpg"); }));
  EXPECT_TRUE(model->isShowingAllPhotos());
}

TEST_F(FolderModelTest, ARebuildThatFindsNothingNewChangesNothing) {
  photo("P/a/one.jpg");
  makeModel();
  model->addRoot(url("P"));
  ASSERT_TRUE(rootsAre({"P"}));
  model->showAllPhotos();
  ASSERT_TRUE(waitFor([&] { return loaded.size() == 1; }));
  int photosChanges = 0;
  QObject::connect(model.get(), &FolderModel::photosChanged, [&] { ++photosChanges; });
  // Taken after the first list has arrived, so the later comparison covers only the rebuild
  // started by the signal.
  const int rootsBefore = rootsChanges;
  emit mounts->changed();
  // The rescan that follows the rebuild is still told to the store.
  ASSERT_TRUE(waitFor([&] { return loaded.size() == 2; }));
  EXPECT_EQ(loaded[1], loaded[0]);
  // The store gets an equal list again, but the signals stay silent because neither the trees nor
  // the photos differ.
  EXPECT_EQ(photosChanges, 0);
  EXPECT_EQ(rootsChanges, rootsBefore);
  EXPECT_EQ(photoNames(), QStringList{"one.jpg"});
}

TEST_F(FolderModelTest, InOneFolderModeOnlyPhotosOfThatFolderAreListed) {
  photo("P/a/one.jpg");
  folder("P/a/sub");
  makeModel();
  model->addRoot(url("P"));
  ASSERT_TRUE(rootsAre({"P"}));
  select("P/a");
  photo("P/a/sub/deep.jpg");
  // The subfolder's new photo shows in its tree node, not in the list.
  ASSERT_TRUE(waitFor([&] { return node("P/a/sub") && node("P/a/sub")->photoCount == 1; }));
  // Once two.jpg is listed, a rescan has run since deep.jpg appeared, so its absence from the list
  // means something.
  photo("P/a/two.jpg");
  ASSERT_TRUE(waitFor([&] { return photoNames().contains("two.jpg"); }));
  EXPECT_EQ(photoNames(), (QStringList{"one.jpg", "two.jpg"}));
}

TEST_F(FolderModelTest, APhotoAddedWhileASlowRebuildRunsIsListed) {
  photo("P/a/one.jpg");
  // A long debounce: the photo's change is still collected, not yet
  // reported, when the slowed rebuild ends and restarts the monitor.
  makeModel(FolderItem::defaultMaxDepth, 1.0);
  model->addRoot(url("P"));
  ASSERT_TRUE(rootsAre({"P"}));
  select("P/a");
  treeGate->close();
  emit mounts->changed();
  ASSERT_TRUE(waitFor([&] { return treeGate->waiting() == 1; }));
  photo("P/a/two.jpg");
  // Long enough for the change to reach the monitor, yet shorter than the debounce, so it is still
  // pending when the gate opens. The restart of the monitor must not lose it.
  runEventLoopFor(300);
  treeGate->open();
  EXPECT_TRUE(waitFor([&] { return photoNames().contains("two.jpg"); }));
}

// The add-folder panel

TEST_F(FolderModelTest, ThePanelAddsWhatItCanAndWarnsOnce) {
  folder("A");
  folder("B");
  makeModel();
  ScriptedPanel panel;
  // The folder that can't be added stands in the middle, which shows that a failure doesn't stop
  // those after it.
  panel.choice = QList<QUrl>{url("A"), url("Vanished"), url("B")};
  model->presentAddRootPanel(panel);
  EXPECT_EQ(added, (QList<QUrl>{url("A"), url("B")}));
  EXPECT_TRUE(rootsAre({"A", "B"}));
  EXPECT_EQ(panel.warnings,
            (QList<QStringList>{{QStringLiteral("Couldn’t access selected folder"),
                                 QStringLiteral("Vornel needs permission to restore this folder after relaunch. "
                                                "Select it again or choose a different folder.")}}));
}

TEST_F(FolderModelTest, ACancelledPanelAddsNothing) {
  folder("A");
  makeModel();
  ScriptedPanel panel;
  // The first call runs with no choice at all, a cancelled panel; the second gets an empty list.
  // Neither may warn.
  model->presentAddRootPanel(panel);
  panel.choice = QList<QUrl>{};
  model->presentAddRootPanel(panel);
  EXPECT_TRUE(model->rootURLs().isEmpty());
  EXPECT_TRUE(panel.warnings.isEmpty());
  // Not even an empty list of bookmarks is written to the settings.
  EXPECT_FALSE(defaults.contains(shell::AppStorageKeys::libraryBookmarks));
}

}  // namespace
}  // namespace vornel::library
