#include "exiv2_packet_reading.h"

#include <exiv2/exiv2.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vornel::test {

namespace {

// One property a line: key, a tab, type and value (line breaks escaped).
std::string propertyLines(const QByteArray &packet) {
  Exiv2::XmpProperties::unregisterNs();
  Exiv2::XmpParser::terminate();
  Exiv2::XmpData data;
  if (Exiv2::XmpParser::decode(data, packet.toStdString()) != 0) return "refused\n";
  std::string lines = "read\n";
  for (const Exiv2::Xmpdatum &datum : data) {
    std::string value = std::string(datum.typeName()) + " " + datum.toString();
    for (std::string::size_type at = 0; (at = value.find('\n', at)) != std::string::npos;) value.replace(at, 1, "\\n");
    lines += datum.key() + "\t" + value + "\n";
  }
  return lines;
}

std::string readAll(int from) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, std::size_t(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

}  // namespace

std::optional<std::map<std::string, std::string>> exiv2Properties(const QByteArray &packet) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string lines;
    try {
      lines = propertyLines(packet);
    } catch (const std::exception &) {
      lines = "refused\n";
    }
    for (std::size_t at = 0; at < lines.size();) {
      const ssize_t put = ::write(pipeEnds[1], lines.data() + at, lines.size() - at);
      if (put <= 0) break;
      at += std::size_t(put);
    }
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  const std::string lines = readAll(pipeEnds[0]);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (lines.rfind("read\n", 0) != 0) return std::nullopt;
  std::map<std::string, std::string> properties;
  for (std::size_t at = 5; at < lines.size();) {
    const std::size_t end = lines.find('\n', at);
    const std::string line = lines.substr(at, end - at);
    const std::size_t tab = line.find('\t');
    properties[line.substr(0, tab)] = line.substr(tab + 1);
    at = end + 1;
  }
  return properties;
}

}  // namespace vornel::test
