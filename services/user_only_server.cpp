#include "user_only_server.h"

#include "peer_owner.h"

#include <sys/socket.h>
#include <unistd.h>

namespace vornel::services {

// The library keeps its own handling of a connection to itself: a
// connection of ours is served through the library's socket stream (which
// process_client_socket makes over any socket) and request processing. One
// request per connection, since an idle kept-alive connection would hold
// its worker.
bool UserOnlyServer::process_and_close_socket(socket_t connection) {
  const auto oneRequest = [this](httplib::Stream &stream) {
    bool closed = false;
    return process_request(stream, true, closed, nullptr);
  };
  const bool served = loopbackPeerOwner(connection) == geteuid() &&
                      httplib::detail::process_client_socket(connection, read_timeout_sec_, read_timeout_usec_,
                                                             write_timeout_sec_, write_timeout_usec_, oneRequest);
  shutdown(connection, SHUT_RDWR);
  close(connection);
  return served;
}

}  // namespace vornel::services
