#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vornel::library {

// Hears of every photo a settling of a rewrite in place cut short made whole
// again, whichever step settled it (the start, a writer of the photo, a
// sweep of its folder), and tells the receiver's thread of each; and puts
// right, on a thread of its own, the photos that earlier runs left half
// rewritten. The settling may take seconds (it waits for photos other
// writers hold, and rewrites large files), so the interface never waits for
// it, and neither does a program that quits: one that ends while it runs
// leaves the rest as a kill would, to be put right at the next start.
class BackupSettling {
 public:
  using PutRight = std::function<void(const QString &photo)>;
  // Sets the one listener of the program told of each photo put right, on
  // whichever thread settled it (bridge::onPhotoPutRight).
  using Listen = std::function<void(PutRight told)>;
  // Puts right on the calling thread what earlier runs left, the listener
  // being told of each photo (bridge::settleBackupsLeft).
  using Settle = std::function<void()>;

  // Listens through `listen` at once: each photo put right from now on
  // reaches `putRight` on `receiver`'s thread, queued, while this object
  // lives. Either function may be empty: nothing to hear, nothing to settle.
  BackupSettling(const Listen &listen, Settle settle, QObject *receiver, PutRight putRight);
  // Never waits: a settling still running, and any later one, tells
  // nothing more.
  ~BackupSettling();

  BackupSettling(const BackupSettling &) = delete;
  BackupSettling &operator=(const BackupSettling &) = delete;

  // Starts the settling on a new thread. Called while it runs, it has it
  // settle once more when it ends: what was out of reach then (a folder
  // renamed back, a disk mounted again) may be there now.
  void start();

  // Whether a settling started in this process still runs: a program that
  // ends then must end without running its static destructors under it.
  static bool anyRunning();

 private:
  struct Link;
  struct Runs;
  std::shared_ptr<Link> link_;
  std::shared_ptr<Runs> runs_;
  Settle settle_;
};

}  // namespace vornel::library
