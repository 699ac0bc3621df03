/*
 * Holds back the first open of one chosen file, so a test can line up other threads while that
 * open is in flight. The program's own open, open64 and pthread_cond_wait stand in for the C
 * library's and report to one shared record guarded by a mutex. A thread marked by asking counts
 * as arrived once it opens the file or starts a condition wait. A test creates the object, waits
 * for the first open or the arrivals, then lets go.
 */
#include "held_file_opens.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vornel::test {

namespace {

struct OpensWatched {
  std::mutex mutex;
  std::condition_variable changed;
  std::string path;
  int opens = 0;
  int arrivals = 0;
  bool held = true;
};

// Never destroyed: a thread of an earlier test may still open a file while
// the process exits.
OpensWatched &opensWatched() {
  static OpensWatched *const shared = new OpensWatched;
  return *shared;
}

// Read without the lock on every open and wait of the program.
std::atomic<bool> opensBeingWatched{false};

// Kept per thread, so each asker counts once for each call of asking, and unmarked threads never
// count.
enum class OpenAsker { no, notArrived, arrived };
thread_local OpenAsker openAskerState = OpenAsker::no;

// Under the lock.
void noteAskerArrival() {
  if (openAskerState != OpenAsker::notArrived) return;
  openAskerState = OpenAsker::arrived;
  ++opensWatched().arrivals;
}

void seeHeldOpen(const char *path) {
  if (!opensBeingWatched.load() || path == nullptr) return;
  OpensWatched &watched = opensWatched();
  std::unique_lock lock(watched.mutex);
  // Paths are compared as text, so another spelling of the same file is not watched.
  if (watched.path != path) return;
  // Must come before the wait below: that wait enters pthread_cond_wait, where a thread still
  // marked notArrived would try to lock this same mutex again.
  noteAskerArrival();
  const bool first = ++watched.opens == 1;
  watched.changed.notify_all();
  // Only the first open is held; later ones are counted and go straight on.
  if (first) watched.changed.wait(lock, [&] { return !watched.held; });
}

void seeAskerWait() {
  if (openAskerState != OpenAsker::notArrived || !opensBeingWatched.load()) return;
  OpensWatched &watched = opensWatched();
  const std::lock_guard lock(watched.mutex);
  noteAskerArrival();
  watched.changed.notify_all();
}

int openWatchedFile(const char *path, int flags, va_list rest) {
  mode_t mode = 0;
  // Callers pass a mode only with these flags. O_TMPFILE shares a bit with O_DIRECTORY, so the
  // whole mask has to match.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(rest, mode_t);
  seeHeldOpen(path);
  // Goes to the kernel directly, since calling open here would come back into this function.
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

}  // namespace

HeldFileOpens::HeldFileOpens(std::string path) {
  OpensWatched &watched = opensWatched();
  const std::lock_guard lock(watched.mutex);
  watched.path = std::move(path);
  watched.opens = watched.arrivals = 0;
  watched.held = true;
  opensBeingWatched = true;
}

HeldFileOpens::~HeldFileOpens() {
  // Releases a held open first; otherwise its thread would wait forever.
  letGo();
  opensBeingWatched = false;
}

void HeldFileOpens::asking() { openAskerState = OpenAsker::notArrived; }

void HeldFileOpens::awaitFirstOpen() const {
  OpensWatched &watched = opensWatched();
  std::unique_lock lock(watched.mutex);
  watched.changed.wait(lock, [&] { return watched.opens > 0; });
}

void HeldFileOpens::awaitArrivals(int askers) const {
  OpensWatched &watched = opensWatched();
  std::unique_lock lock(watched.mutex);
  watched.changed.wait(lock, [&] { return watched.arrivals >= askers; });
}

void HeldFileOpens::letGo() {
  OpensWatched &watched = opensWatched();
  const std::lock_guard lock(watched.mutex);
  watched.held = false;
  watched.changed.notify_all();
}

int HeldFileOpens::opens() const {
  OpensWatched &watched = opensWatched();
  const std::lock_guard lock(watched.mutex);
  return watched.opens;
}

}  // namespace vornel::test

extern "C" {

int open(const char *path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = vornel::test::openWatchedFile(path, flags, rest);
  va_end(rest);
  return fd;
}

int open64(const char *path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const int fd = vornel::test::openWatchedFile(path, flags, rest);
  va_end(rest);
  return fd;
}

// The version the C++ library's condition variables call.
int pthread_cond_wait(pthread_cond_t *condition, pthread_mutex_t *mutex) {
  using Wait = int (*)(pthread_cond_t *, pthread_mutex_t *);
  static std::atomic<Wait> system_wait{nullptr};
  // Threads that race here find the same function and store the same pointer, so no lock is
  // needed.
  if (system_wait.load() == nullptr)
    system_wait = reinterpret_cast<Wait>(::dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
  vornel::test::seeAskerWait();
  return system_wait.load()(condition, mutex);
}
}
