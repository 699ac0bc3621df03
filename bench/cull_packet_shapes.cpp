// The reading of an XMP packet's marks, the check of a write into it, and
// the reading of the packet alone (what judging its bounds with the marks
// in it adds to the first shows against it), for packets of 16 MB (just
// under the largest that is read) of each shape:
//   - flat: one description of many simple properties;
//   - deep: properties nested as deep as a packet may be, each level binding
//     a prefix of its own;
//   - wide: elements with as many attributes as one may have, as many as
//     the comparisons of their attributes allow, the rest flat;
//   - descriptions: a great many descriptions of one property each;
//   - past a bound: one chain of elements far deeper, one element with
//     300,000 attributes, and elements of the most attributes all through,
//     which read as unreadable at once.
// Counters: "MB", the packet's size; "peak MB", what the process's resident
// memory grew by while it read (or checked) the packet once, in a child
// process of its own.
// And the refusal of a sidecar past the largest that is read, among the
// writes of 20 others and the read of a darktable sidecar of a long history.

#include "darktable_sidecar.h"
#include "files/xmp_metadata.h"
#include "files/xmp_packet_reading.h"
#include "files/xmp_packet_scan.h"
#include "files/xmp_sidecar_writer.h"
#include "library_fixtures.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

using namespace vornel;
using library::CullFlag;
using library::LibraryPhoto;
using library::PhotoCullState;

constexpr qsizetype kSize = bridge::xmp::largestReadPacket - 64 * 1024;

const QByteArray kHead =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"3\">";
const QByteArray kTail = "</rdf:Description></rdf:RDF></x:xmpmeta>";

// Pieces from `piece(i)` inside the description until the packet is near kSize.
QByteArray packetOf(const std::function<QByteArray(int)> &piece) {
  QByteArray body;
  body.reserve(kSize);
  for (int i = 0; body.size() < kSize - kHead.size() - kTail.size(); ++i) body += piece(i);
  return kHead + body + kTail;
}

QByteArray flat() {
  return packetOf([](int i) {
    return "<dc:p" + QByteArray::number(i % 1000) + ">value</dc:p" + QByteArray::number(i % 1000) + ">";
  });
}

// Chains as deep as may be below the description, a prefix per level.
QByteArray deep() {
  const int levels = bridge::xmp::deepestElement - 4;
  QByteArray chain;
  for (int level = 0; level < levels; ++level) {
    const QByteArray prefix = "n" + QByteArray::number(level);
    chain += "<" + prefix + ":a xmlns:" + prefix + "=\"urn:n" + QByteArray::number(level) + "\">";
  }
  for (int level = levels - 1; level >= 0; --level) chain += "</n" + QByteArray::number(level) + ":a>";
  return packetOf([&](int) { return chain; });
}

QByteArray wideElement(int attributes) {
  QByteArray element = "<dc:w";
  for (int i = 0; i < attributes; ++i) element += " dc:a" + QByteArray::number(i) + "=\"v\"";
  return element + "/>";
}

// As many elements of the most attributes as the comparisons of their
// attributes allow, the rest flat.
QByteArray wide() {
  const QByteArray element = wideElement(bridge::xmp::mostAttributesPerElement);
  const qint64 comparisons =
      qint64(bridge::xmp::mostAttributesPerElement) * (bridge::xmp::mostAttributesPerElement - 1) / 2;
  const int elements = int(bridge::xmp::mostAttributeComparisons / comparisons) - 1;
  return packetOf([&](int i) { return i < elements ? element : "<dc:p>value</dc:p>"; });
}

QByteArray descriptions() {
  QByteArray packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"/>";
  for (int i = 0; packet.size() < kSize; ++i)
    packet += "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:p" +
              QByteArray::number(i) + "=\"v\"/>";
  return packet + "</rdf:RDF></x:xmpmeta>";
}

QByteArray pastDepth() {
  QByteArray open;
  QByteArray close;
  for (int level = 0; open.size() + close.size() < kSize - kHead.size() - kTail.size(); ++level) {
    const QByteArray prefix = "n" + QByteArray::number(level);
    open += "<" + prefix + ":a xmlns:" + prefix + "=\"urn:n\">";
    close.prepend("</" + prefix + ":a>");
  }
  return kHead + open + close + kTail;
}

QByteArray pastAttributes() { return kHead + wideElement(300'000) + kTail; }

// Elements of the most attributes all through.
QByteArray pastComparisons() {
  const QByteArray element = wideElement(bridge::xmp::mostAttributesPerElement);
  return packetOf([&](int) { return element; });
}

// Resident memory now, in kB.
long residentKb() {
  long pages = 0;
  long resident = 0;
  if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the process's resident memory grows by while `work` runs once, in
// MB, measured in a child process so that no earlier peak hides it.
double peakGrowthMb(const std::function<void()> &work) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    const long before = residentKb();
    work();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double growth = double(usage.ru_maxrss - before) / 1024.0;
    if (write(ends[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    _exit(0);
  }
  close(ends[1]);
  double growth = -1;
  if (read(ends[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(ends[0]);
  waitpid(child, nullptr, 0);
  return growth;
}

// The reading of the marks (with the bounds judged on the packet as marks
// will leave it), the check of a write, and the reading of the packet
// alone, which the first should cost about as much as.
enum class Step { read, checkForWrite, readAlone };

void runShape(benchmark::State &state, const QByteArray &packet, Step step, bool readable) {
  const auto work = [&] {
    switch (step) {
      case Step::read: return bridge::xmp::packetMarks(packet).has_value();
      case Step::checkForWrite:
        return bridge::xmp::packetWithMarks(packet, PhotoCullState(3, CullFlag::pick)).has_value();
      case Step::readAlone: return bridge::xmp::readPacketMarks(packet).has_value();
    }
    return false;
  };
  state.counters["MB"] = double(packet.size()) / 1e6;
  state.counters["peak MB"] = peakGrowthMb([&] { benchmark::DoNotOptimize(work()); });
  for (auto _ : state)
    if (work() != readable) state.SkipWithError(readable ? "the packet did not read" : "the packet read");
}

void BM_Flat(benchmark::State &state) { runShape(state, flat(), Step(state.range(0)), true); }
void BM_Deep(benchmark::State &state) { runShape(state, deep(), Step(state.range(0)), true); }
void BM_Wide(benchmark::State &state) { runShape(state, wide(), Step(state.range(0)), true); }
void BM_Descriptions(benchmark::State &state) { runShape(state, descriptions(), Step(state.range(0)), true); }
void BM_PastDepth(benchmark::State &state) { runShape(state, pastDepth(), Step(state.range(0)), false); }
void BM_PastAttributes(benchmark::State &state) { runShape(state, pastAttributes(), Step(state.range(0)), false); }
void BM_PastComparisons(benchmark::State &state) { runShape(state, pastComparisons(), Step(state.range(0)), false); }

// 0: read; 1: check for a write; 2: the packet read alone.
BENCHMARK(BM_Flat)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Deep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Wide)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Descriptions)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PastDepth)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PastAttributes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PastComparisons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// A sidecar past the largest that is read is refused at once while the marks
// of 20 photos beside it are written and read back, and the darktable
// sidecar of a long history reads.
void BM_OutsizedSidecarAmongOthers(benchmark::State &state) {
  QTemporaryDir dir;
  const auto photo = [&](int i) {
    const QString base = QStringLiteral("IMG_%1").arg(i);
    return test::libraryPhotoAt(dir.filePath(base + ".NEF"), true, dir.filePath(base + ".xmp"));
  };
  QByteArray huge = test::darktableSidecar("3", 1);
  huge.insert(huge.indexOf("    </rdf:Seq>"), QByteArray(bridge::xmp::largestReadPacket, ' '));
  if (!test::writeFiles(dir.path(), {"IMG_0.xmp"}, huge) ||
      !test::writeFiles(dir.path(), {"IMG_1.xmp"}, test::darktableSidecar("2", 6000)))
    std::abort();
  for (auto _ : state) {
    bool right = !bridge::XmpSidecarWriter::tryReadCullState(photo(0)) &&
                 bridge::XmpSidecarWriter::tryReadCullState(photo(1)) == PhotoCullState(2, CullFlag::none);
    for (int i = 2; i < 22; ++i) {
      if (!test::writeFiles(dir.path(), {QStringLiteral("IMG_%1.xmp").arg(i)}, test::darktableSidecar("1", 3)))
        std::abort();
      right = right && bridge::XmpSidecarWriter::write(PhotoCullState(4, CullFlag::pick), photo(i)) &&
              bridge::XmpSidecarWriter::tryReadCullState(photo(i)) == PhotoCullState(4, CullFlag::pick);
    }
    if (!right) state.SkipWithError("a mark did not read or write as it should");
  }
}
BENCHMARK(BM_OutsizedSidecarAmongOthers)->Unit(benchmark::kMillisecond);

}  // namespace
