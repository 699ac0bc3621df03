#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace vornel::account {

// Whose listener took a connection to 127.0.0.1: after a crash of this
// user's service, another user of the computer could take its port and wait
// for the secrets sent there. The server side of a connection, accepted or
// still waiting to be, belongs to the owner of the socket that listened.
// So a connection is known to reach this user only once the kernel shows
// its other end, and each connection is looked up before anything is sent.

// From the kernel's socket tables (the text of /proc/net/tcp and
// /proc/net/tcp6): true when the server side of the connection from
// 127.0.0.1:clientPort to 127.0.0.1:servicePort is established and belongs
// to the user.
bool loopbackConnectionOwnedBy(const QByteArray &tcp, const QByteArray &tcp6, quint16 servicePort, quint16 clientPort,
                               uint uid);
// The same for this process's user, from this computer's tables.
bool loopbackConnectionIsThisUsers(quint16 servicePort, quint16 clientPort);

}  // namespace vornel::account
