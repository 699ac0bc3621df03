// Prints every property of the XMP packet on its input as the exiv2 library
// reads it: "read", then one property a line (key, a tab, type and value,
// line breaks escaped); or "refused". A program of its own, so that each
// packet is read by a library that was told of no namespace before it.

#include <exiv2/exiv2.hpp>

#include <iostream>
#include <iterator>
#include <string>

int main() {
  const std::string packet{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  try {
    Exiv2::XmpData data;
    if (Exiv2::XmpParser::decode(data, packet) != 0) {
      std::cout << "refused\n";
      return 0;
    }
    std::cout << "read\n";
    for (const Exiv2::Xmpdatum &datum : data) {
      std::string value = std::string(datum.typeName()) + " " + datum.toString();
      for (std::string::size_type at = 0; (at = value.find('\n', at)) != std::string::npos;)
        value.replace(at, 1, "\\n");
      std::cout << datum.key() << '\t' << value << '\n';
    }
  } catch (const std::exception &) {
    std::cout << "refused\n";
  }
  return 0;
}
