#include "library/monitor_worker.h"

#include "library/folder_item.h"
#include "library/folder_listing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <sys/stat.h>

namespace vornel::library {

namespace {

bool isInside(const QString &path, const QString &folder) {
  return path == folder || (path.startsWith(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

QString parentOf(const QString &path) { return QFileInfo(path).path(); }

}  // namespace

MonitorWorker::MonitorWorker(int latencyMs, int debounceMs, std::function<void(QSet<QString>)> report)
    : report(std::move(report)), latencyMs(latencyMs), debounceMs(debounceMs) {}

void MonitorWorker::setUp() {
  watcher = new QFileSystemWatcher(this);
  latencyTimer = new QTimer(this);
  debounceTimer = new QTimer(this);
  latencyTimer->setSingleShot(true);
  latencyTimer->setInterval(latencyMs);
  debounceTimer->setSingleShot(true);
  debounceTimer->setInterval(debounceMs);
  // The watcher only says that a folder changed; the first event of a burst
  // starts the latency wait and the rest of the burst joins it.
  connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &path) {
    dirty.insert(path);
    if (!latencyTimer->isActive()) latencyTimer->start();
  });
  connect(latencyTimer, &QTimer::timeout, this, &MonitorWorker::compareDirty);
  connect(debounceTimer, &QTimer::timeout, this, &MonitorWorker::flush);
}

void MonitorWorker::addTree(const QString &path, int depth, QHash<QString, WatchedFolderRole> &roles) {
  WatchedFolderRole &role = roles[path];
  // A folder inside two roots is watched at its shallowest level, where a
  // tree shows the most of it.
  if (role.depth >= 0 && role.depth <= depth) return;
  role.depth = depth;
  if (depth >= FolderItem::defaultMaxDepth) return;
  for (const ListedEntry &entry : listFolder(path))
    if (entry.kind == ListedEntry::Kind::directory) addTree(path + '/' + entry.name, depth + 1, roles);
}

QHash<QString, WatchedFolderRole> MonitorWorker::rolesFor(const QStringList &roots) {
  QHash<QString, WatchedFolderRole> roles;
  for (const QString &root : roots) {
    const QString path = standardPath(root);
    if (QFileInfo(path).isDir()) addTree(path, 0, roles);
    if (const QString parent = parentOf(path); parent != path)
      roles[parent].rootNames.insert(QFileInfo(path).fileName());
  }
  return roles;
}

void MonitorWorker::start(const QStringList &newRoots, const QStringList &newAwaited) {
  if (newRoots == roots && newAwaited == awaited) return;
  roots = newRoots;
  awaited = newAwaited;
  const QStringList all = roots + awaited;
  const QHash<QString, WatchedFolderRole> roles = rolesFor(all);

  QStringList gone;
  for (auto it = watched.cbegin(); it != watched.cend(); ++it)
    if (!roles.contains(it.key())) gone << it.key();
  if (!gone.isEmpty()) watcher->removePaths(gone);
  for (const QString &path : gone) watched.remove(path);

  for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
    const auto existing = watched.find(it.key());
    if (existing != watched.end() && existing->folder != folderAt(it.key())) {
      watcher->removePath(it.key());
      watched.erase(existing);
    } else if (existing != watched.end() && existing->role == it.value()) {
      // A folder kept in the same role keeps its snapshot, so what changed
      // before this start is still found at its next event.
      continue;
    }
    if (auto snapshot = FolderSnapshot::take(it.key(), it.value())) watch(it.key(), it.value(), std::move(*snapshot));
  }

  const auto underNewRoots = [&](const QString &folder) {
    for (const QString &root : all)
      if (isInside(folder, standardPath(root)) || folder == parentOf(standardPath(root))) return true;
    return false;
  };
  for (auto it = pending.begin(); it != pending.end();) it = underNewRoots(*it) ? std::next(it) : pending.erase(it);
  // A root that appeared after the owner found it missing, and before its
  // folder's snapshot above, would otherwise never be reported.
  for (const QString &root : std::as_const(awaited))
    if (QFileInfo(standardPath(root)).isDir()) collect(parentOf(standardPath(root)));
}

void MonitorWorker::stop() {
  roots.clear();
  awaited.clear();
  if (!watched.isEmpty()) watcher->removePaths(watched.keys());
  watched.clear();
  dirty.clear();
  pending.clear();
  latencyTimer->stop();
  debounceTimer->stop();
}

std::optional<MonitorWorker::FolderOnDisk> MonitorWorker::folderAt(const QString &path) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
  return FolderOnDisk{static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)};
}

void MonitorWorker::watch(const QString &path, const WatchedFolderRole &role, FolderSnapshot snapshot) {
  // A folder past the user's inotify limit is left unwatched, silently.
  if (!watched.contains(path)) watcher->addPath(path);
  watched.insert(path, {role, std::move(snapshot), folderAt(path)});
}

void MonitorWorker::unwatchTree(const QString &path) {
  QStringList inside;
  for (auto it = watched.cbegin(); it != watched.cend(); ++it)
    if (isInside(it.key(), path)) inside << it.key();
  if (!inside.isEmpty()) watcher->removePaths(inside);
  for (const QString &folder : inside) watched.remove(folder);
}

void MonitorWorker::watchNewTree(const QString &path, int depth) {
  QHash<QString, WatchedFolderRole> roles;
  addTree(path, depth, roles);
  for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
    if (watched.contains(it.key())) continue;
    auto snapshot = FolderSnapshot::take(it.key(), it.value());
    if (!snapshot) continue;
    if (snapshot->holdsCountedFiles()) collect(it.key());
    watch(it.key(), it.value(), std::move(*snapshot));
  }
}

void MonitorWorker::compareDirty() {
  const QSet<QString> folders = std::exchange(dirty, {});
  for (const QString &path : folders) {
    const auto found = watched.find(path);
    if (found == watched.end()) continue;
    const WatchedFolderRole role = found->role;
    auto now = FolderSnapshot::take(path, role);
    // A folder of a tree that vanished is reported by its parent. A folder
    // that holds roots has no watched parent, so it reports itself, as it
    // would when one of its roots vanished.
    if (!now) {
      unwatchTree(path);
      if (!role.rootNames.isEmpty()) collect(path);
      continue;
    }
    if (*now == found->snapshot) continue;
    const FolderSnapshot before = std::exchange(found->snapshot, *now);
    collect(path);
    for (const QString &name : before.subfolders - now->subfolders) unwatchTree(path + '/' + name);
    for (const QString &name : now->subfolders - before.subfolders) watchNewTree(path + '/' + name, role.depth + 1);
  }
}

void MonitorWorker::collect(const QString &path) {
  pending.insert(path);
  debounceTimer->start();
}

void MonitorWorker::flush() {
  QSet<QString> batch = std::exchange(pending, {});
  if (!batch.isEmpty()) report(std::move(batch));
}

}  // namespace vornel::library
