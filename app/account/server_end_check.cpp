/*
 * Finds out who accepted a connection by looking up its server end until the answer is final. Each
 * lookup is reduced to a ServerEnd, and NotShown alone is worth another try: an owner, whoever it
 * is, or a failed lookup ends the wait at once.
 */
#include "account/server_end_check.h"

#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace vornel::account {

ServerEnd serverEndOf(const sockdiag::TcpSocketLookup &lookup, uid_t user) {
  switch (lookup.result) {
    case sockdiag::TcpSocketLookup::Result::Failed: return ServerEnd::Unknown;
    case sockdiag::TcpSocketLookup::Result::Absent: return ServerEnd::NotShown;
    case sockdiag::TcpSocketLookup::Result::Found: break;
  }
  if (lookup.socket.inode == 0) return ServerEnd::NotShown;
  return sockdiag::heldBy(lookup.socket, user) ? ServerEnd::User : ServerEnd::OtherUser;
}

ServerEndCheck awaitServerEnd(const sockdiag::TcpEnds &client, uid_t user, std::chrono::milliseconds patience) {
  const sockdiag::TcpEnds server = sockdiag::otherSide(client);
  const QDeadlineTimer deadline(patience);
  // Short pauses first, since the user's service accepts at once; longer
  // ones for a server that is busy.
  constexpr qint64 longestPauseMs = 50;
  // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms.
  qint64 pauseMs = 1;
  for (;;) {
    const sockdiag::TcpSocketLookup lookup = sockdiag::lookupTcpSocket(server);
    const ServerEnd end = serverEndOf(lookup, user);
    // The deadline is tested after the lookup, so even a patience of zero asks the kernel once.
    if (end != ServerEnd::NotShown || deadline.hasExpired()) return {end, lookup.error};
    QThread::msleep(std::min(pauseMs, std::max<qint64>(deadline.remainingTime(), 1)));
    pauseMs = std::min(pauseMs * 2, longestPauseMs);
  }
}

}  // namespace vornel::account
