// The user's next Vornel, started after one was killed or quit during a
// rewrite in place: a program of its own, whose journal of earlier rewrites
// is read afresh. With "settle" it puts right what the journal names
// (settle_backups_left) and prints the path of each photo whose old bytes
// went back, a line each; "settle-again FROM TO" does so, renames FROM to TO
// (a folder brought back) and settles again, as a library whose folders
// came back asks; "settle SECONDS" starts that many seconds later, as
// the sweep of the photos' folders judges the age of what it finds there; with "mark PATH" its first act is a write through
// PATH that adds " marked" to what the file holds, before any settling, and
// it ends with that write's answer (an errno, or 0). With "settle-writing
// HELD PATH" (or "settle-writing-lockless", where the photos' locks exclude
// nothing) it settles on a thread of its own, held at its first write into
// the file HELD names until the write through PATH asks for its lock, and
// ends with that write's answer. With "settle-writing-slowly HELD PATH" the
// start stays held past the time a writer waits for a lock (50 ms here)
// before it goes on. With "write-then-settle PHOTO PATH" the write through
// PATH takes its photo's lock first, and the start is let in only then,
// waiting as long as it must (ten minutes here) for that lock; it ends
// with the write's answer, or is stopped after a minute. With "look PATH…" it
// prints what the look at each photo answers (cut_short_rewrite_of), a line
// each, as a library shown at the start looks at its photos: the refusal,
// and " put right first" where it is to be put right before it is read;
// with "put-right PATH" it puts the photo right (put_right) and ends with
// the answer. A
// VORNEL_TEST_NAMES_APART in its environment shows a folder as a file system
// whose numbers do not last (system_call_seam.h).

#include "base/file_replacement.h"
#include "base/file_writing.h"
#include "base/photo_lock.h"

#include "system_call_seam.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <string>
#include <string_view>
#include <thread>

namespace {

int marked(const char *path) {
  return vornel::files::change_file(path, [](int file) {
    std::string bytes;
    char chunk[1 << 16];
    for (ssize_t got;
         (got = vornel::files::read_some(file, chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0;)
      bytes.append(chunk, static_cast<std::size_t>(got));
    bytes += " marked";
    return vornel::files::ContentChange{
        [bytes](int fresh) { return vornel::files::write_all(fresh, bytes.data(), bytes.size()); }};
  });
}

enum class Held { untilTheWriterLocks, lockless, pastTheLockWait };

int settled_while_writing(const char *held, const char *path, Held mode) {
  const bool lockless = mode == Held::lockless;
  struct stat held_status {};
  struct stat written_status {};
  if (::stat(held, &held_status) != 0 || ::stat(path, &written_status) != 0) return 254;
  // The photos' locks, not their backups': each name of a file apart, as
  // FUSE file systems number them, shares no lock with another.
  const auto a_photo = [&](int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && (status.st_ino == held_status.st_ino || status.st_ino == written_status.st_ino);
  };
  std::promise<void> paused;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> held_once{false};
  std::atomic<bool> released_once{false};
  const std::thread::id writer = std::this_thread::get_id();
  vornel::test::set_system_call_hook([&](vornel::test::SystemCall call, int fd, const char *) {
    const bool writing = std::this_thread::get_id() == writer;
    if (call == vornel::test::SystemCall::lock && writing && mode != Held::pastTheLockWait &&
        !released_once.exchange(true))
      release.set_value();
    if (call == vornel::test::SystemCall::lock && lockless && a_photo(fd)) {
      errno = ENOLCK;
      return false;
    }
    struct stat status {};
    if (call == vornel::test::SystemCall::pwrite && !writing && ::fstat(fd, &status) == 0 &&
        status.st_ino == held_status.st_ino && !held_once.exchange(true)) {
      paused.set_value();
      released.wait();
    }
    return true;
  });
  std::thread start([] { vornel::files::settle_backups_left(); });
  if (paused.get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready) std::_Exit(253);
  // Ten times what the writer waits for a lock.
  std::thread late;
  if (mode == Held::pastTheLockWait) {
    vornel::files::set_photo_lock_wait(std::chrono::milliseconds{50});
    late = std::thread([&release] {
      std::this_thread::sleep_for(std::chrono::milliseconds{500});
      release.set_value();
    });
  }
  const int answer = marked(path);
  start.join();
  if (late.joinable()) late.join();
  return answer;
}

int written_then_settled(const char *photo, const char *path) {
  struct stat photo_status {};
  if (::stat(photo, &photo_status) != 0) return 254;
  vornel::files::set_photo_lock_wait(std::chrono::minutes{10});
  ::alarm(60);
  const std::thread::id writer = std::this_thread::get_id();
  std::promise<void> start_locks;
  std::shared_future<void> start_locked = start_locks.get_future().share();
  std::atomic<bool> writer_held{false};
  std::atomic<bool> start_came{false};
  std::thread start;
  vornel::test::set_system_call_hook([&](vornel::test::SystemCall call, int fd, const char *) {
    struct stat status {};
    if (call != vornel::test::SystemCall::lock || ::fstat(fd, &status) != 0 || status.st_ino != photo_status.st_ino)
      return true;
    if (std::this_thread::get_id() != writer) {
      if (!start_came.exchange(true)) start_locks.set_value();
      return true;
    }
    if (writer_held.exchange(true)) return true;
    // The writer's lock, taken here so that the start finds it held.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) std::_Exit(252);
    start = std::thread([] { vornel::files::settle_backups_left(); });
    start_locked.wait();
    return true;
  });
  const int answer = marked(path);
  if (start.joinable()) start.join();
  return answer;
}

}  // namespace

int main(int argc, char **argv) {
  vornel::test::names_apart_from_environment();
  if ((argc == 2 || argc == 3) && std::string_view(argv[1]) == "settle") {
    vornel::files::on_photo_put_right([](const std::string &photo) { std::printf("%s\n", photo.c_str()); });
    vornel::files::settle_backups_left(std::time(nullptr) + (argc == 3 ? std::atoi(argv[2]) : 0));
    return 0;
  }
  if (argc == 4 && std::string_view(argv[1]) == "settle-again") {
    vornel::files::on_photo_put_right([](const std::string &photo) { std::printf("%s\n", photo.c_str()); });
    vornel::files::settle_backups_left();
    if (::rename(argv[2], argv[3]) != 0) return 254;
    vornel::files::settle_backups_left();
    return 0;
  }
  if (argc == 3 && std::string_view(argv[1]) == "mark") return marked(argv[2]);
  if (argc == 3 && std::string_view(argv[1]) == "put-right") return vornel::files::put_right(argv[2]);
  if (argc >= 2 && std::string_view(argv[1]) == "look") {
    // Handed the status a library's reader takes first; a photo not there
    // is not cut short.
    for (int photo = 2; photo < argc; ++photo) {
      struct stat seen {};
      const bool there = ::stat(argv[photo], &seen) == 0;
      const vornel::files::CutShortLook look =
          there ? vornel::files::cut_short_rewrite_of(argv[photo], seen) : vornel::files::CutShortLook{};
      std::printf("%d%s\n", look.refused, look.put_right_first ? " put right first" : "");
    }
    return 0;
  }
  if (argc == 4 && std::string_view(argv[1]) == "write-then-settle") return written_then_settled(argv[2], argv[3]);
  if (argc == 4 && std::string_view(argv[1]).starts_with("settle-writing")) {
    const std::string_view mode = argv[1];
    return settled_while_writing(argv[2], argv[3],
                                 mode == "settle-writing-lockless" ? Held::lockless
                                 : mode == "settle-writing-slowly" ? Held::pastTheLockWait
                                                                   : Held::untilTheWriterLocks);
  }
  return 255;
}
