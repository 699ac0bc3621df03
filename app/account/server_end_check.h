#pragma once

#include "tcp_socket_lookup.h"

#include <sys/types.h>

#include <chrono>

namespace vornel::account {

// Who took a connection to this computer's account service: after a crash
// of this user's service, another user of the computer could take its port
// and wait for the secrets sent there. The server's end of a connection is
// a process's only once that process accepted it; until then the kernel
// shows no socket file for it (inode 0), and its owner means nothing: the
// listener's owner on newer kernels, root on older ones. So a connection
// reaches this user only once its server end has a socket file and belongs
// to the user, and each connection is looked up before anything is sent.
enum class ServerEnd {
  User,       // a process of the user accepted it
  OtherUser,  // a process of another user accepted it
  NotShown,   // no process holds it yet, or the kernel shows no such socket
  Unknown,    // the kernel could not be asked
};

// What one lookup of the server's end tells.
ServerEnd serverEndOf(const sockdiag::TcpSocketLookup &lookup, uid_t user);

struct ServerEndCheck {
  ServerEnd end = ServerEnd::Unknown;
  int error = 0;  // the errno when Unknown
};

// Looks the server's end of the connection (its ends as the client sees
// them) up until it is shown, or for at most `patience`: the server
// accepts a moment after the client's end reported the connection made.
// Still NotShown after that, the connection counts as nobody's. Blocks:
// run it off the GUI thread.
ServerEndCheck awaitServerEnd(const sockdiag::TcpEnds &client, uid_t user, std::chrono::milliseconds patience);

// How long the program waits for the server to accept.
inline constexpr std::chrono::milliseconds serverEndPatience{2000};

}  // namespace vornel::account
