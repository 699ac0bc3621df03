#pragma once

#include "library/folder_snapshot.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class QFileSystemWatcher;

namespace vornel::library {

// The file-system monitor's side on its worker thread: the watches, one
// snapshot per watched folder, the folders changed since the last batch and
// both timers. Every member runs on the worker thread.
class MonitorWorker : public QObject {
 public:
  // `report` receives each batch, on the worker thread.
  MonitorWorker(int latencyMs, int debounceMs, std::function<void(QSet<QString>)> report);

  // Creates what must belong to the worker thread; the first call there.
  void setUp();
  // `awaited` roots are not there now: only the folders they would lie in
  // are watched, for their names.
  void start(const QStringList &roots, const QStringList &awaited);
  void stop();

 private:
  // Which folder a path names: a disk mounted on it, or another folder
  // renamed to its name, makes it another, whose changes the watch on the
  // one before never sees.
  struct FolderOnDisk {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FolderOnDisk &, const FolderOnDisk &) = default;
  };
  struct Watched {
    WatchedFolderRole role;
    FolderSnapshot snapshot;
    std::optional<FolderOnDisk> folder;
  };
  static std::optional<FolderOnDisk> folderAt(const QString &path);

  // Every folder the roots' trees can show, with its level, and the roots'
  // parents for the roots' own entries.
  static QHash<QString, WatchedFolderRole> rolesFor(const QStringList &roots);
  static void addTree(const QString &path, int depth, QHash<QString, WatchedFolderRole> &roles);

  void watch(const QString &path, const WatchedFolderRole &role, FolderSnapshot snapshot);
  void unwatchTree(const QString &path);
  void compareDirty();
  // Watches a subfolder that appeared, with its subtree; each of its folders
  // that already holds photos (a folder copied in) is collected.
  void watchNewTree(const QString &path, int depth);
  void collect(const QString &path);
  void flush();

  std::function<void(QSet<QString>)> report;
  QFileSystemWatcher *watcher = nullptr;
  const int latencyMs;
  const int debounceMs;
  QTimer *latencyTimer = nullptr;
  QTimer *debounceTimer = nullptr;
  QStringList roots;
  QStringList awaited;
  QHash<QString, Watched> watched;
  QSet<QString> dirty;
  QSet<QString> pending;
};

}  // namespace vornel::library
