#include "connection_watchdog.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

namespace vornel::services {
namespace {

constexpr auto sweepInterval = std::chrono::milliseconds(100);

int portOf(const sockaddr_in &address) { return ntohs(address.sin_port); }

// The peer port of a descriptor that is a connection accepted on the
// port; 0 for anything else.
int acceptedPeerPort(int fd, int port) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return 0;
  sockaddr_in local{};
  sockaddr_in peer{};
  socklen_t size = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &size) != 0 || local.sin_family != AF_INET ||
      portOf(local) != port)
    return 0;
  size = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &size) != 0 || peer.sin_family != AF_INET) return 0;
  return portOf(peer);
}

// Whether a whole request head waits unread: a connection still queued for
// a worker, whose client did its part.
bool headWaiting(int fd) {
  char buffer[16384];
  const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
  return got > 0 && std::string_view(buffer, size_t(got)).find("\r\n\r\n") != std::string_view::npos;
}

}  // namespace

ConnectionWatchdog::~ConnectionWatchdog() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ConnectionWatchdog::start(int port) {
  port_ = port;
  thread_ = std::thread([this] { run(); });
  pthread_setname_np(thread_.native_handle(), "watchdog");
}

void ConnectionWatchdog::answering(int peerPort) {
  const std::lock_guard lock(mutex_);
  answering_.insert(peerPort);
}

void ConnectionWatchdog::answered(int peerPort) {
  const std::lock_guard lock(mutex_);
  if (const auto found = answering_.find(peerPort); found != answering_.end()) answering_.erase(found);
}

void ConnectionWatchdog::run() {
  std::unique_lock lock(mutex_);
  while (!wake_.wait_for(lock, sweepInterval, [this] { return stopping_; })) {
    lock.unlock();
    sweep(std::chrono::steady_clock::now());
    lock.lock();
  }
}

// The process's descriptors are the server's connections: those still
// reading past the deadline are shut down, which ends their worker's wait.
// A connection only queued for a worker has its request waiting whole.
void ConnectionWatchdog::sweep(std::chrono::steady_clock::time_point now) {
  DIR *folder = opendir("/proc/self/fd");
  if (!folder) return;
  std::map<std::pair<int, int>, std::chrono::steady_clock::time_point> seen;
  const std::lock_guard lock(mutex_);
  while (const dirent *entry = readdir(folder)) {
    const int fd = std::atoi(entry->d_name);
    if (fd <= 0 || fd == dirfd(folder)) continue;
    const int peer = acceptedPeerPort(fd, port_);
    if (peer == 0 || answering_.count(peer)) continue;
    const auto known = reading_.find({fd, peer});
    const auto since = known == reading_.end() ? now : known->second;
    if (now - since > deadline_ && !headWaiting(fd)) {
      shutdown(fd, SHUT_RDWR);
    } else {
      seen.emplace(std::pair(fd, peer), since);
    }
  }
  closedir(folder);
  reading_ = std::move(seen);
}

}  // namespace vornel::services
