#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace vornel::test {

// A listener on 127.0.0.1 of another user of the computer (nobody, 65534),
// as one could start once a service of this user's has left its port: a
// child process that gives up root, listens, accepts every connection and
// reports every byte it is sent. It never answers. Making one needs root.
class ForeignListener {
 public:
  // A listener that accepts late leaves its connections waiting for
  // `lateAccept` before it takes them, and reads what was sent meanwhile.
  enum class Accepts { AtOnce, Late };
  static constexpr std::chrono::milliseconds lateAccept{3000};

  static bool possible();

  // On that port (0: a free one); `dualStack` listens on every IPv6 and
  // IPv4 address through one IPv6 socket instead. Waits a few seconds for a
  // port still held by a socket on its way out.
  explicit ForeignListener(int port = 0, bool dualStack = false, Accepts accepts = Accepts::AtOnce);
  ~ForeignListener();
  ForeignListener(const ForeignListener &) = delete;
  ForeignListener &operator=(const ForeignListener &) = delete;

  // Where it listens; 0 when it could not.
  int port() const { return port_; }
  // The connections it accepted, once each has ended (or the time is up);
  // one that accepts late is waited for until it accepts.
  int settledConnections();
  // Every byte it read, from every connection.
  const std::string &received();

 private:
  void drain(int waitMs);

  pid_t child_ = -1;
  int reports_ = -1;
  int port_ = 0;
  std::optional<std::chrono::steady_clock::time_point> acceptsLateAt_;
  int accepted_ = 0;
  int ended_ = 0;
  std::string received_;
};

}  // namespace vornel::test
