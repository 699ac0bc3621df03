#include "account/loopback_listener.h"

#include <QFile>
#include <QList>
#include <QThread>

#include <optional>

#include <unistd.h>

namespace vornel::account {
namespace {

// The kernel prints each socket on a line of its own, its two ends as
// address and port in hex, addresses as words in host order: 127.0.0.1 is
// 0100007F, and an IPv6 socket that took an IPv4 connection shows it as
// ::ffff:127.0.0.1. Its state follows them (01: established), its owner
// four fields later.
const QByteArray loopbackHex = "0100007F";
const QByteArray mappedLoopbackHex = "0000000000000000FFFF00000100007F";
constexpr int uidField = 6;  // counted from the local end

QByteArray tableEndpoint(const QByteArray &address, quint16 port) {
  return address + ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
}

struct Tally {
  int mine = 0;
  int others = 0;
};

void count(const QByteArray &table, const QByteArray &address, quint16 servicePort, quint16 clientPort, uint uid,
           Tally &tally) {
  const QByteArray line = ' ' + tableEndpoint(address, servicePort) + ' ' + tableEndpoint(address, clientPort) + " 01 ";
  for (qsizetype at = table.indexOf(line); at >= 0; at = table.indexOf(line, at + line.size())) {
    const qsizetype end = table.indexOf('\n', at);
    const QList<QByteArray> fields = table.mid(at, end < 0 ? -1 : end - at).simplified().split(' ');
    bool ok = false;
    const uint owner = fields.size() > uidField ? fields[uidField].toUInt(&ok) : 0;
    (ok && owner == uid ? tally.mine : tally.others)++;
  }
}

// Whether the connection's server side is the user's; none while the
// tables do not show it.
std::optional<bool> ownedBy(const QByteArray &tcp, const QByteArray &tcp6, quint16 servicePort, quint16 clientPort,
                            uint uid) {
  Tally tally;
  count(tcp, loopbackHex, servicePort, clientPort, uid, tally);
  count(tcp6, mappedLoopbackHex, servicePort, clientPort, uid, tally);
  if (tally.others > 0) return false;
  if (tally.mine > 0) return true;
  return std::nullopt;
}

QByteArray readTable(const char *path) {
  QFile file(QString::fromLatin1(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The server's end becomes established when our last handshake packet
// arrives there, which the kernel may handle a moment after our end
// reported the connection made.
constexpr int lookups = 10;
constexpr int lookupPauseMs = 5;

}  // namespace

bool loopbackConnectionOwnedBy(const QByteArray &tcp, const QByteArray &tcp6, quint16 servicePort, quint16 clientPort,
                               uint uid) {
  return ownedBy(tcp, tcp6, servicePort, clientPort, uid).value_or(false);
}

bool loopbackConnectionIsThisUsers(quint16 servicePort, quint16 clientPort) {
  for (int i = 0; i < lookups; ++i) {
    if (i > 0) QThread::msleep(lookupPauseMs);
    const std::optional<bool> owned =
        ownedBy(readTable("/proc/net/tcp"), readTable("/proc/net/tcp6"), servicePort, clientPort, getuid());
    if (owned) return *owned;
  }
  return false;
}

}  // namespace vornel::account
