#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace vornel::account {

// Whether whoever listens for connections to 127.0.0.1 on the port is this
// user: after a crash of this user's service, another user of the computer
// could take its port and wait for the secrets sent there.

// From the kernel's socket tables (the text of /proc/net/tcp and
// /proc/net/tcp6): true when at least one socket listens where a connection
// to 127.0.0.1:port arrives, and all such sockets belong to the user.
bool loopbackListenerOwnedBy(const QByteArray &tcp, const QByteArray &tcp6, quint16 port, uint uid);
// The same for this process's user, from this computer's tables.
bool loopbackListenerIsThisUsers(quint16 port);

}  // namespace vornel::account
