#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace vornel::services {

// Ends connections whose request does not arrive whole in time. The server
// gives each connection a worker while it reads; a client that sends its
// request a byte at a time, or nothing, would otherwise keep that worker
// for as long as it likes, and a few such clients the whole service.
class ConnectionWatchdog {
 public:
  explicit ConnectionWatchdog(std::chrono::milliseconds deadline) : deadline_(deadline) {}
  ~ConnectionWatchdog();
  ConnectionWatchdog(const ConnectionWatchdog &) = delete;
  ConnectionWatchdog &operator=(const ConnectionWatchdog &) = delete;

  // Watches the connections accepted on the port until destroyed.
  void start(int port);
  // The request from the client at that port has been read whole: its
  // answer takes what it takes.
  void answering(int peerPort);
  void answered(int peerPort);

 private:
  void run();
  void sweep(std::chrono::steady_clock::time_point now);

  const std::chrono::milliseconds deadline_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::multiset<int> answering_;  // peer ports
  // Since when each connection (descriptor, peer port) has been reading.
  std::map<std::pair<int, int>, std::chrono::steady_clock::time_point> reading_;
  std::thread thread_;
};

}  // namespace vornel::services
