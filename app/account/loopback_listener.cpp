#include "account/loopback_listener.h"

#include <QFile>
#include <QList>

#include <unistd.h>

namespace vornel::account {
namespace {

// The kernel prints addresses as words in host order: 127.0.0.1 is
// 0100007F, and IPv6 sockets that take IPv4 connections listen on :: or on
// ::ffff:127.0.0.1.
bool reachesLoopback(const QByteArray &address) {
  return address == "0100007F" || address == "00000000" || address == "00000000000000000000000000000000" ||
         address == "0000000000000000FFFF00000100007F";
}

constexpr int localField = 1;
constexpr int stateField = 3;
constexpr int uidField = 7;
const QByteArray listening = "0A";

struct Tally {
  int mine = 0;
  int others = 0;
};

void count(const QByteArray &table, quint16 port, uint uid, Tally &tally) {
  const QList<QByteArray> lines = table.split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {  // the first line names the columns
    const QList<QByteArray> fields = lines[i].simplified().split(' ');
    if (fields.size() <= uidField || fields[stateField] != listening) continue;
    const QList<QByteArray> local = fields[localField].split(':');
    bool ok = false;
    if (local.size() != 2 || local[1].toUInt(&ok, 16) != port || !ok || !reachesLoopback(local[0])) continue;
    const uint owner = fields[uidField].toUInt(&ok);
    (ok && owner == uid ? tally.mine : tally.others)++;
  }
}

QByteArray readTable(const char *path) {
  QFile file(QString::fromLatin1(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

bool loopbackListenerOwnedBy(const QByteArray &tcp, const QByteArray &tcp6, quint16 port, uint uid) {
  Tally tally;
  count(tcp, port, uid, tally);
  count(tcp6, port, uid, tally);
  return tally.mine > 0 && tally.others == 0;
}

bool loopbackListenerIsThisUsers(quint16 port) {
  return loopbackListenerOwnedBy(readTable("/proc/net/tcp"), readTable("/proc/net/tcp6"), port, getuid());
}

}  // namespace vornel::account
