#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vornel::library {

// Puts right, on a thread of its own, the photos that earlier runs left half
// rewritten, and tells the receiver's thread of each photo put right. The
// settling may take seconds (it waits for photos other writers hold, and
// rewrites large files), so the interface never waits for it, and neither
// does a program that quits: one that ends while it runs leaves the rest as
// a kill would, to be put right at the next start.
class BackupSettling {
 public:
  using PutRight = std::function<void(const QString &photo)>;
  // Puts right on the calling thread, telling `putRight` of each photo
  // whose old bytes went back (bridge::settleBackupsLeft).
  using Settle = std::function<void(const PutRight &putRight)>;

  // Starts `settle` on a new thread. Each photo it reports reaches
  // `putRight` on `receiver`'s thread, queued, while this object lives.
  BackupSettling(Settle settle, QObject *receiver, PutRight putRight);
  // Never waits: a thread still settling tells nothing more.
  ~BackupSettling();

  BackupSettling(const BackupSettling &) = delete;
  BackupSettling &operator=(const BackupSettling &) = delete;

  // Whether a settling started in this process still runs: a program that
  // ends then must end without running its static destructors under it.
  static bool anyRunning();

 private:
  struct Link;
  std::shared_ptr<Link> link_;
};

}  // namespace vornel::library
