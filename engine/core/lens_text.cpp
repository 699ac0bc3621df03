#include "core/lens_text.h"

#include <charconv>
#include <cwctype>
#include <locale.h>

#include "base/utf8_text.h"

namespace vornel::lens_text {
namespace {

// The C.UTF-8 locale classifies every Unicode code point; the process locale
// may be anything, so it is opened on its own. Without it, ASCII rules apply.
locale_t unicode_locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

bool ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_alphabetic(char32_t c) {
  if (c < 0x80) return ascii_alpha(c);
  const locale_t locale = unicode_locale();
  return locale != nullptr && iswalpha_l(static_cast<wint_t>(c), locale);
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return ascii_alpha(c) || ascii_digit(c);
  const locale_t locale = unicode_locale();
  return locale != nullptr && iswalnum_l(static_cast<wint_t>(c), locale);
}

char32_t to_lower(char32_t c) {
  if (c < 0x80) return ascii_alpha(c) ? (c | 0x20) : c;
  const locale_t locale = unicode_locale();
  return locale != nullptr ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale)) : c;
}

std::string normalise(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = vornel::text::next_code_point(text, pos);
    if (is_alphanumeric(c)) vornel::text::append_utf8(out, to_lower(c));
  }
  return out;
}

std::optional<double> parse_number(std::string_view text) {
  // from_chars takes no leading plus; a sign before another sign is not a number.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace vornel::lens_text
