#pragma once

#include <QByteArray>

#include <map>
#include <optional>
#include <string>

namespace vornel::test {

// Every property of the packet as the exiv2 library reads it, by key: its
// type and value; nothing when exiv2 refuses the packet. Read by a program
// of its own (exiv2_reader/), started afresh for each packet: the library's
// namespace registry is the process's, so that a packet read in this one
// would read as the packets read before it left it.
std::optional<std::map<std::string, std::string>> exiv2Properties(const QByteArray &packet);

}  // namespace vornel::test
