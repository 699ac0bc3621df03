#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace vornel::sockdiag {

// The two ends of a TCP connection as one of its sockets sees them: its own
// address and port, and the other side's (IPv4, or IPv6 which includes
// IPv4-mapped addresses).
struct TcpEnds {
  sockaddr_storage local{};
  sockaddr_storage remote{};
};

// The ends of a connected TCP socket over IP; nothing for anything else.
std::optional<TcpEnds> tcpEndsOf(int connection);
// The same connection as its other socket sees it.
TcpEnds otherSide(const TcpEnds &ends);

// What the kernel tells of one socket: its state (TCP_ESTABLISHED …), its
// owner and the inode of its socket file. A socket that no process holds
// has inode 0: a connection not yet accepted, one in TIME_WAIT, one whose
// process closed it. Its owner then means nothing (older kernels show 0,
// newer ones the listener's owner).
struct TcpSocket {
  int state = 0;
  uid_t owner = 0;
  ino_t inode = 0;
};

// Whether a process of the user holds the socket.
bool heldBy(const TcpSocket &socket, uid_t user);

struct TcpSocketLookup {
  enum class Result { Found, Absent, Failed };
  Result result = Result::Failed;
  TcpSocket socket;  // when found
  int error = 0;     // the errno when the kernel could not be asked
};

// The kernel's record of the socket with exactly these ends, in any state,
// asked for that one socket alone: reading the whole table would cost the
// more, the more sockets anyone on the computer holds. A kernel without TCP
// socket diagnostics answers as it does for a socket it does not have; the
// lookup then asks whether it can answer at all, and fails when it cannot.
TcpSocketLookup lookupTcpSocket(const TcpEnds &ends);

// One request to the kernel's socket diagnostics and what came back: the
// reply's bytes, or the errno when none came.
struct DiagReply {
  std::vector<char> bytes;
  int error = 0;
};
using DiagExchange = std::function<DiagReply(const void *request, std::size_t size)>;

// The same over another exchange than the kernel's.
TcpSocketLookup lookupTcpSocket(const TcpEnds &ends, const DiagExchange &exchange);

}  // namespace vornel::sockdiag
