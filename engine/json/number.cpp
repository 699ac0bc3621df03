#include "json/number.h"

#include <charconv>
#include <cstdlib>

namespace vornel::json {
namespace {

// Where plain decimal notation gives way to exponent notation. Single
// precision switches earlier because it carries fewer significant digits.
struct Layout {
  int max_integral_digits;  // values below 10^max_integral_digits stay plain
  int min_decimal_point;    // values at or above 10^(min_decimal_point) stay plain
};

template <class Float>
void append_shortest_with(std::string &out, Float value, Layout layout) {
  // Shortest round-trip digits come from to_chars in scientific form
  // ("d.ddde±x"); they are then laid out the way the interface writes numbers.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, result.ptr - buffer);

  if (!text.empty() && text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits.push_back(c);
  const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

  if (digits == "0") {
    out += "0.0";
    return;
  }
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // digits before the decimal point
  const int k = point - length;    // value = digits × 10^k

  if (k >= 0 && point <= layout.max_integral_digits) {
    out += digits;
    out.append(static_cast<std::size_t>(k), '0');
    out += ".0";
  } else if (point > 0 && point <= layout.max_integral_digits) {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  } else if (point > layout.min_decimal_point && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    out += std::to_string(point - 1);
  }
}

}  // namespace

void append_shortest(std::string &out, double value) { append_shortest_with(out, value, {16, -5}); }

void append_shortest(std::string &out, float value) { append_shortest_with(out, value, {13, -6}); }

}  // namespace vornel::json
