/*
 * Turns the exceptional condition the kernel raises on the open mount table into the changed()
 * signal.
 */
#include "library/mount_table_watch.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace vornel::library {

ProcMountTableWatch::ProcMountTableWatch(QObject *parent) : MountTableWatch(parent) {
  fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  // Without the file (no /proc) mounts simply go unnoticed.
  if (fd < 0) return;
  notifier = new QSocketNotifier(fd, QSocketNotifier::Exception, this);
  connect(notifier, &QSocketNotifier::activated, this, &MountTableWatch::changed);
}

ProcMountTableWatch::~ProcMountTableWatch() {
  // The notifier goes first, so that it never watches a closed or reused descriptor.
  delete notifier;
  if (fd >= 0) ::close(fd);
}

}  // namespace vornel::library
