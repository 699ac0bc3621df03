#pragma once

#include <httplib.h>

namespace vornel::services {

// An HTTP server for the processes of this user alone. Everyone on the
// computer may connect to 127.0.0.1: a connection whose other end is not a
// process of this user is closed before a byte of it is read, so that
// another user can neither ask for anything nor hold a worker. Each
// connection carries one request.
class UserOnlyServer : public httplib::Server {
 private:
  bool process_and_close_socket(socket_t connection) override;
};

}  // namespace vornel::services
