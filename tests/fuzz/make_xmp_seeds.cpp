// Writes the seeds of the XMP packets' fuzz target that are made rather than
// written by hand: fuzz_make_xmp_seeds FOLDER makes FOLDER/xmp_packets/….
// A packet at each bound on a packet's shape, once with room for the marks
// (the largest that reads) and once without (one that does not read, since
// the marks would take it past the bound). The bound on a packet's size is
// left out: its packets are 16 MB, past what the fuzzer takes.

#include "xmp_bound_packets.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace {

bool writeSeed(const QDir &folder, const QString &name, const QByteArray &bytes) {
  QFile file(folder.filePath(name));
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  const QDir folder(QFile::decodeName(argv[1]) + QStringLiteral("/xmp_packets"));
  if (!folder.mkpath(QStringLiteral("."))) return 1;
  for (const bool room : {true, false}) {
    const auto bounds = room ? vornel::test::packetsAtBoundsWhenMarked() : vornel::test::packetsAtBoundsUnmarked();
    for (const vornel::test::BoundPacket &bound : bounds) {
      if (std::strcmp(bound.name, "size") == 0) continue;
      const QString name = QStringLiteral("bound_%1_%2")
                               .arg(QString::fromUtf8(bound.name).replace(u' ', u'_'),
                                    room ? QStringLiteral("room_for_marks") : QStringLiteral("no_room"));
      if (!writeSeed(folder, name, bound.packet)) return 1;
    }
  }
  return 0;
}
