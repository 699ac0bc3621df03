/*
 * Reads typed values straight out of a JSON text with one cursor, pos_, and builds errors that
 * carry a line and column. The value readers first call peek_blank, which steps over blanks and
 * leaves the cursor on the next byte, and then choose by that byte. A compound is read in a fixed
 * order: open_compound, then next_key and colon, or next_element, until `has` comes back false,
 * then close_compound, which takes the bracket. Nesting is charged by enter against
 * remaining_depth_. The first failure stays in failure_, later ones are dropped, and message turns
 * its byte position into a line and column.
 */
#include "json/reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/utf8_text.h"
#include "json/number.h"

namespace vornel::json {
namespace {

std::string_view syntax_text(Syntax code) {
  switch (code) {
    case Syntax::EofWhileParsingValue: return "EOF while parsing a value";
    case Syntax::EofWhileParsingObject: return "EOF while parsing an object";
    case Syntax::EofWhileParsingList: return "EOF while parsing a list";
    case Syntax::EofWhileParsingString: return "EOF while parsing a string";
    case Syntax::ExpectedColon: return "expected `:`";
    case Syntax::ExpectedObjectCommaOrEnd: return "expected `,` or `}`";
    case Syntax::ExpectedListCommaOrEnd: return "expected `,` or `]`";
    case Syntax::ExpectedSomeValue: return "expected value";
    case Syntax::ExpectedSomeIdent: return "expected ident";
    case Syntax::KeyMustBeAString: return "key must be a string";
    case Syntax::InvalidNumber: return "invalid number";
    case Syntax::NumberOutOfRange: return "number out of range";
    case Syntax::InvalidEscape: return "invalid escape";
    case Syntax::InvalidUnicodeCodePoint: return "invalid unicode code point";
    case Syntax::ControlCharacterWhileParsingString:
      return "control character (\\u0000-\\u001F) found while parsing a string";
    case Syntax::LoneLeadingSurrogateInHexEscape: return "lone leading surrogate in hex escape";
    case Syntax::UnexpectedEndOfHexEscape: return "unexpected end of hex escape";
    case Syntax::TrailingCharacters: return "trailing characters";
    case Syntax::TrailingComma: return "trailing comma";
    case Syntax::RecursionLimitExceeded: return "recursion limit exceeded";
  }
  return "invalid json";
}

// An empty optional is not a digit, so the digit loops stop at the end of the text without a
// bounds check of their own.
bool is_digit(std::optional<char> c) { return c && *c >= '0' && *c <= '9'; }

// The found text of a message: in double quotes, with backslash escapes for
// quotes, backslashes and characters that do not print.
std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = byte;
    std::size_t length = 1;
    // The lead byte gives the sequence length and the top bits of the code point. For C3 A9 the
    // length is 2 and cp starts at 3; the second byte makes it (3 << 6) | 0x29 = 0xE9.
    if (byte >= 0xF0) {
      length = 4;
      cp = byte & 0x07;
    } else if (byte >= 0xE0) {
      length = 3;
      cp = byte & 0x0F;
    } else if (byte >= 0xC0) {
      length = 2;
      cp = byte & 0x1F;
    }
    // A sequence cut short by the end of the text is clamped, so the loop below stays inside the
    // view.
    length = std::min(length, text.size() - i);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    switch (cp) {
      case '\0': out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
          char hex[16];
          auto end = std::to_chars(hex, hex + sizeof hex, cp, 16).ptr;
          out += "\\u{";
          out.append(hex, end);
          out += "}";
        } else {
          // Copies the bytes as they came instead of encoding cp again.
          out.append(text, i, length);
        }
    }
    i += length;
  }
  out += "\"";
  return out;
}

std::string invalid(std::string_view what, std::string_view found, std::string_view expected) {
  std::string out(what);
  out += ": ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

// A double to single precision, saturating to infinity past the largest
// finite value instead of relying on an out-of-range conversion.
float narrow(double value) {
  constexpr double max = std::numeric_limits<float>::max();
  // Halfway between the largest float and the next power of two rounds up.
  const double limit = max + std::ldexp(1.0, 103);
  if (value >= limit) return std::numeric_limits<float>::infinity();
  if (value <= -limit) return -std::numeric_limits<float>::infinity();
  // Between max and the midpoint the nearest float is max itself. It is returned by hand because
  // the cast below is only defined for values within float's range.
  if (value > max) return std::numeric_limits<float>::max();
  if (value < -max) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

}  // namespace

// Integers print exactly from their 64-bit fields. Floats go through append_shortest, so 2.0 reads
// "floating point `2.0`" and stays distinct from the integer 2.
std::string describe_number(const Number &number) {
  switch (number.kind) {
    case Number::Kind::Unsigned: return "integer `" + std::to_string(number.unsigned_value) + "`";
    case Number::Kind::Negative: return "integer `" + std::to_string(number.negative_value) + "`";
    case Number::Kind::Float: break;
  }
  std::string out = "floating point `";
  append_shortest(out, number.float_value);
  out += "`";
  return out;
}

// The wording follows the count: one name stands alone, two read "`a` or `b`", and three or more
// read "one of `a`, `b`, `c`".
std::string unknown_variant(std::string_view found, const std::string_view *names, std::size_t count) {
  std::string out = "unknown variant `" + std::string(found) + "`, expected ";
  if (count > 2) out += "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += count == 2 ? " or " : ", ";
    out += "`" + std::string(names[i]) + "`";
  }
  return out;
}

// --- failures ---------------------------------------------------------------

bool Reader::fail_at(Syntax code, std::size_t position) {
  // Only the first failure is recorded, so code that fails again while unwinding cannot hide the
  // cause. The result is false in either case, which lets callers return the call directly.
  if (!failure_) failure_ = Failure{std::string(syntax_text(code)), position};
  return false;
}

// Syntax faults found by looking at a byte point just past it.
bool Reader::fail_peek(Syntax code) { return fail_at(code, std::min(text_.size(), pos_ + 1)); }

bool Reader::fail(std::string message) {
  // A message recorded here has no position yet. fix_position pins it to the cursor, and until
  // then message() falls back to the current pos_.
  if (!failure_) failure_ = Failure{std::move(message), std::nullopt};
  return false;
}

void Reader::fix_position() {
  // Fills in a position only where there is none, so a syntax fault keeps the byte it was found
  // at, however far the cursor has moved since.
  if (failure_ && !failure_->position) failure_->position = pos_;
}

std::string Reader::message() const {
  if (!failure_) return {};
  const std::size_t at = std::min(failure_->position.value_or(pos_), text_.size());
  const auto before = text_.substr(0, at);
  const auto newline = before.rfind('\n');
  const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
  const auto line = 1 + std::count(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n');
  return failure_->message + " at line " + std::to_string(line) + " column " + std::to_string(at - line_start);
}

// --- scanning ---------------------------------------------------------------

std::optional<char> Reader::peek() const {
  if (pos_ < text_.size()) return text_[pos_];
  return std::nullopt;
}

// Moves the cursor past blanks but does not consume the byte it returns. After a non-empty result
// text_[pos_] is valid, and callers index it on that ground.
std::optional<char> Reader::peek_blank() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
    ++pos_;
  }
  return std::nullopt;
}

// At the end the cursor stays put and the result is '\0', which a NUL byte in the text would also
// give.
char Reader::next_or_nul() { return pos_ < text_.size() ? text_[pos_++] : '\0'; }

// Matches the rest of a literal whose first letter the caller has consumed. What follows is not
// examined: in "nullx" the literal passes, and the x is left for whichever call reads next.
bool Reader::ident(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ >= text_.size()) return fail_here(Syntax::EofWhileParsingValue);
    if (text_[pos_++] != expected) return fail_here(Syntax::ExpectedSomeIdent);
  }
  return true;
}

bool Reader::enter() {
  // Fails when the count reaches zero, so with 3 remaining two nested levels open and the third is
  // refused. Callers enter before consuming the bracket, which makes the fault point just past
  // that bracket.
  if (--remaining_depth_ == 0) return fail_peek(Syntax::RecursionLimitExceeded);
  return true;
}

// Reads the digits of a number whose sign (if any) is already consumed. With
// `skipping` the number is only checked for form, never for range.
bool Reader::number(bool positive, Number &out, bool skipping) {
  // For a negative number the start steps back onto the minus sign, because the conversion to
  // double further down must see it.
  const std::size_t start = positive ? pos_ : pos_ - 1;
  if (pos_ >= text_.size()) return fail_here(skipping ? Syntax::InvalidNumber : Syntax::EofWhileParsingValue);
  const char first = text_[pos_++];
  if (first == '0') {
    // A zero must be the whole integer part: "0.5" and "0e1" go on, "01" is refused.
    if (is_digit(peek())) return fail_peek(Syntax::InvalidNumber);
  } else if (first >= '1' && first <= '9') {
    while (is_digit(peek())) ++pos_;
  } else {
    return fail_here(Syntax::InvalidNumber);
  }
  const std::size_t integer_end = pos_;
  bool is_float = false;
  if (peek() == '.') {
    ++pos_;
    // A point needs at least one digit after it. Text that ends right after the point counts as
    // cut short when reading, but as an invalid number when skipping.
    if (!is_digit(peek()))
      return fail_peek(!skipping && !peek() ? Syntax::EofWhileParsingValue : Syntax::InvalidNumber);
    while (is_digit(peek())) ++pos_;
    is_float = true;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++pos_;
    if (peek() == '+' || peek() == '-') ++pos_;
    if (pos_ >= text_.size()) return fail_here(skipping ? Syntax::InvalidNumber : Syntax::EofWhileParsingValue);
    if (!is_digit(text_[pos_++])) return fail_here(Syntax::InvalidNumber);
    while (is_digit(peek())) ++pos_;
    is_float = true;
  }
  // Form has been checked and the cursor is past the number, so a skipped 1e999 passes although
  // reading it would fail.
  if (skipping) return true;

  // The magnitude is parsed without its sign, as from_chars accepts no minus for an unsigned type.
  const char *digits = text_.data() + (positive ? start : start + 1);
  if (!is_float) {
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits, text_.data() + integer_end, magnitude);
    (void)end;
    // An integer too large for 64 bits, such as 18446744073709551616, fails here and falls through
    // to the conversion to double.
    if (ec == std::errc()) {
      if (positive) {
        out = {Number::Kind::Unsigned, magnitude, 0, 0};
      } else if (magnitude == 0) {
        // An integer cannot hold negative zero, so "-0" becomes a float to keep its sign.
        out = {Number::Kind::Float, 0, 0, -0.0};
      } else if (magnitude <= std::uint64_t{1} << 63) {
        // Subtracting in unsigned arithmetic avoids signed overflow at the edge: a magnitude of
        // 2^63 wraps to the bit pattern of the smallest int64. For 5 the difference is 2^64 - 5,
        // which converts to -5.
        out = {Number::Kind::Negative, 0, static_cast<std::int64_t>(0 - magnitude), 0};
      } else {
        // Below the int64 range but within 64 bits of magnitude, the value is kept as a double and
        // may lose low digits.
        out = {Number::Kind::Float, 0, 0, -static_cast<double>(magnitude)};
      }
      return true;
    }
  }
  // A fraction, an exponent or an integer beyond 64 bits.
  double value = 0;
  auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, value);
  (void)end;
  // from_chars reports overflow and underflow with the same code and leaves value unchanged, so
  // the text itself has to tell them apart.
  if (ec == std::errc::result_out_of_range) {
    // Too small rounds to zero; too large is refused. The magnitude is the
    // position of the first significant digit plus the written exponent.
    std::string_view mantissa = text_.substr(positive ? start : start + 1, pos_ - (positive ? start : start + 1));
    const auto e = mantissa.find_first_of("eE");
    long long exponent = 0;
    if (e != std::string_view::npos) {
      std::string_view exp_text = mantissa.substr(e + 1);
      const bool negative = !exp_text.empty() && exp_text[0] == '-';
      if (!exp_text.empty() && (exp_text[0] == '-' || exp_text[0] == '+')) exp_text.remove_prefix(1);
      // The cap keeps a long run of exponent digits from overflowing the accumulator, and it
      // leaves the exponent far beyond a double's range.
      for (char c : exp_text) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
      if (negative) exponent = -exponent;
      mantissa = mantissa.substr(0, e);
    }
    const auto point = mantissa.find('.');
    const long long integer_digits = static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point);
    const auto significant = mantissa.find_first_not_of("0.");
    long long first_position = static_cast<long long>(significant);
    // The point takes up an index but is no digit place, so a first significant digit after it
    // moves back by one.
    if (point != std::string_view::npos && significant > point) --first_position;
    // In "0.001e400" there is 1 integer digit and the first significant digit is at place 3,
    // giving 1 - 1 - 3 + 400 = 397, too large. In "1e-400" the sum is -400, so the value becomes
    // zero.
    if (integer_digits - 1 - first_position + exponent > 0) return fail_here(Syntax::NumberOutOfRange);
    value = positive ? 0.0 : -0.0;
  } else if (ec != std::errc()) {
    return fail_here(Syntax::InvalidNumber);
  }
  out = {Number::Kind::Float, 0, 0, value};
  return true;
}

bool Reader::hex4(std::uint16_t &out) {
  // Fewer than four bytes left means the string cannot be complete. The cursor goes to the end,
  // and the fault is a cut-off string, not a bad escape.
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return fail_here(Syntax::EofWhileParsingString);
  }
  std::uint16_t value = 0;
  bool valid = true;
  for (int i = 0; i < 4; ++i) {
    const char c = text_[pos_ + static_cast<std::size_t>(i)];
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    // A bad digit does not stop the loop: the whole group is consumed before the fault is raised,
    // and `out` is written only when all four digits are valid.
    if (digit < 0) valid = false;
    value = static_cast<std::uint16_t>(value * 16 + (digit < 0 ? 0 : digit));
  }
  pos_ += 4;
  if (!valid) return fail_here(Syntax::InvalidEscape);
  out = value;
  return true;
}

// One escape after its backslash. Without `out` the escape is only checked
// for form, and lone surrogates pass.
bool Reader::escape(std::string *out) {
  if (pos_ >= text_.size()) return fail_here(Syntax::EofWhileParsingString);
  const char c = text_[pos_++];
  char plain = 0;
  switch (c) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': {
      std::uint16_t unit = 0;
      if (!hex4(unit)) return false;
      // Without `out` each half of a surrogate pair is checked as an escape of its own, so pairing
      // is not tested when skipping.
      if (!out) return true;
      // A low surrogate cannot come first. Units outside the surrogate range are complete code
      // points and are appended at once.
      if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_here(Syntax::LoneLeadingSurrogateInHexEscape);
      if (unit < 0xD800 || unit > 0xDBFF) {
        text::append_utf8(*out, unit);
        return true;
      }
      for (char expected : {'\\', 'u'}) {
        if (pos_ >= text_.size()) return fail_here(Syntax::EofWhileParsingString);
        if (text_[pos_++] != expected) return fail_here(Syntax::UnexpectedEndOfHexEscape);
      }
      std::uint16_t low = 0;
      if (!hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return fail_here(Syntax::LoneLeadingSurrogateInHexEscape);
      // Each half carries ten bits. For D83D DE00 that is 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      text::append_utf8(*out, 0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) + (low - 0xDC00u));
      return true;
    }
    default: return fail_here(Syntax::InvalidEscape);
  }
  if (out) out->push_back(plain);
  return true;
}

// The rest of a string after its opening quote; without `out` it is skipped.
bool Reader::string_body(std::string *out) {
  if (out) {
    out->clear();
    // Room for the text up to the closing quote, which escapes only shorten:
    // a whole .cube file arrives as one string, and growing it by doubling
    // would copy it again and again into fresh pages.
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] != '"') end += text_[end] == '\\' ? 2 : 1;
    // The scan steps two bytes over a backslash and can land past the end when that is the last
    // byte, hence the clamp.
    out->reserve(std::min(end, text_.size()) - pos_);
  }
  while (true) {
    // Plain bytes are gathered into a run and appended in one go. Bytes from 0x80 up pass through
    // unchanged, without a check that they form valid UTF-8.
    const std::size_t run = pos_;
    while (pos_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++pos_;
    }
    if (out) out->append(text_, run, pos_ - run);
    if (pos_ >= text_.size()) return fail_here(Syntax::EofWhileParsingString);
    const char c = text_[pos_];
    if (c == '"') {
      ++pos_;
      return true;
    }
    if (c == '\\') {
      ++pos_;
      if (!escape(out)) return false;
      continue;
    }
    // Reading consumes the control character before failing and skipping does not, so the two
    // modes leave the cursor one byte apart.
    if (out) ++pos_;
    return fail_here(Syntax::ControlCharacterWhileParsingString);
  }
}

// The cursor must already be on a minus sign or a digit: the byte is read without a bounds check.
// A minus is consumed here, as number() expects.
bool Reader::parsed_number(Number &out) {
  const char c = text_[pos_];
  if (c == '-') {
    ++pos_;
    return number(false, out, false);
  }
  return number(true, out, false);
}

// Reads the unexpected value at the cursor to name it in the message.
bool Reader::invalid_type(std::string_view expected) {
  const char c = pos_ < text_.size() ? text_[pos_] : '\0';
  std::string found;
  switch (c) {
    case 'n':
      ++pos_;
      // A misspelled literal or a broken string is reported as its own syntax fault, ahead of the
      // type mismatch.
      if (!ident("ull")) return false;
      found = "null";
      break;
    case 't':
      ++pos_;
      if (!ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      ++pos_;
      if (!ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '"': {
      ++pos_;
      std::string text;
      if (!string_body(&text)) return false;
      found = describe_string(text);
      break;
    }
    // Compounds are named but not read, so the cursor stays on the bracket and the position is
    // fixed there. Scalars are consumed, which puts the position after them.
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: {
      if (c != '-' && !(c >= '0' && c <= '9')) return fail_peek(Syntax::ExpectedSomeValue);
      Number n;
      if (!parsed_number(n)) return false;
      found = describe_number(n);
    }
  }
  fail(invalid("invalid type", found, expected));
  fix_position();
  return false;
}

// --- values -----------------------------------------------------------------

bool Reader::string(std::string &out) {
  const auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingValue);
  if (*c != '"') return invalid_type("a string");
  ++pos_;
  return string_body(&out);
}

bool Reader::boolean(bool &out) {
  const auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingValue);
  if (*c == 't' || *c == 'f') {
    ++pos_;
    // `out` is set from the first letter before the rest is checked, so it may have changed even
    // when the call fails.
    out = *c == 't';
    return ident(out ? "rue" : "alse");
  }
  return invalid_type("a boolean");
}

bool Reader::unit() {
  const auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingValue);
  if (*c != 'n') return invalid_type("unit");
  ++pos_;
  return ident("ull");
}

// A first byte of n commits to null, which is consumed. Otherwise the cursor stays on the value
// and the caller reads it next.
bool Reader::option(bool &is_null) {
  const auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingValue);
  is_null = *c == 'n';
  if (!is_null) return true;
  ++pos_;
  return ident("ull");
}

bool Reader::unsigned_integer(std::uint64_t &out, std::uint64_t max, std::string_view expected) {
  const auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingValue);
  if (*c != '-' && !is_digit(c)) return invalid_type(expected);
  Number n;
  if (!parsed_number(n)) return false;
  if (n.kind == Number::Kind::Unsigned && n.unsigned_value <= max) {
    out = n.unsigned_value;
    return true;
  }
  // Floats are a wrong type and out-of-range integers a wrong value. With a max of 255, both 300
  // and -1 are invalid values, while 2.0 is an invalid type, as is an integer beyond 64 bits,
  // since number() turns it into a float.
  fail(invalid(n.kind == Number::Kind::Float ? "invalid type" : "invalid value", describe_number(n), expected));
  fix_position();
  return false;
}

bool Reader::f64(double &out) {
  const auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingValue);
  if (*c != '-' && !is_digit(c)) return invalid_type("f64");
  Number n;
  if (!parsed_number(n)) return false;
  switch (n.kind) {
    case Number::Kind::Unsigned: out = static_cast<double>(n.unsigned_value); break;
    // Integers are accepted for a double; beyond 2^53 they round to the nearest one that can be
    // represented.
    case Number::Kind::Negative: out = static_cast<double>(n.negative_value); break;
    case Number::Kind::Float: out = n.float_value; break;
  }
  return true;
}

bool Reader::f32(float &out) {
  const auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingValue);
  if (*c != '-' && !is_digit(c)) return invalid_type("f32");
  Number n;
  if (!parsed_number(n)) return false;
  // Integers round straight to single precision, not through a double.
  switch (n.kind) {
    case Number::Kind::Unsigned: out = static_cast<float>(n.unsigned_value); break;
    case Number::Kind::Negative: out = static_cast<float>(n.negative_value); break;
    // A number such as 1e39 is a finite double but exceeds single precision, so it arrives as
    // infinity and not as a failure.
    case Number::Kind::Float: out = narrow(n.float_value); break;
  }
  return true;
}

// Accepts a bare name, "a", or an object with that name as its only key and null as its value,
// {"a": null}. The index refers to `names`, and is set before the rest of the object form is
// checked.
bool Reader::variant(std::size_t &index, const std::string_view *names, std::size_t count) {
  const auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingValue);
  const bool object_form = *c == '{';
  if (!object_form && *c != '"') return fail_peek(Syntax::ExpectedSomeValue);
  if (object_form) {
    if (!enter()) return false;
    ++pos_;
    if (!peek_blank()) return fail_peek(Syntax::EofWhileParsingValue);
    if (text_[pos_] != '"') return invalid_type("variant identifier");
  }
  ++pos_;
  std::string name;
  if (!string_body(&name)) return false;
  const auto found = std::find(names, names + count, name);
  if (found == names + count) {
    fail(unknown_variant(name, names, count));
    fix_position();
    return false;
  }
  index = static_cast<std::size_t>(found - names);
  if (!object_form) return true;
  if (!colon() || !unit()) return false;
  // The level taken by enter is given back before the closing brace is looked for. A second member
  // is refused here, as only '}' may follow the null.
  leave();
  const auto close = peek_blank();
  if (!close) return fail_here(Syntax::EofWhileParsingObject);
  if (*close != '}') return fail_here(Syntax::ExpectedSomeValue);
  ++pos_;
  return true;
}

bool Reader::value(nlohmann::json &out) {
  const auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingValue);
  switch (*c) {
    case 'n':
      ++pos_;
      out = nullptr;
      return ident("ull");
    case 't':
    case 'f': {
      bool flag = false;
      // The cursor is still on the first letter, so boolean() can look at it again and read the
      // whole literal.
      if (!boolean(flag)) return false;
      out = flag;
      return true;
    }
    case '"': {
      ++pos_;
      std::string text;
      if (!string_body(&text)) return false;
      out = std::move(text);
      return true;
    }
    case '[':
    case '{': {
      const bool is_array = *c == '[';
      if (!enter()) return false;
      ++pos_;
      out = is_array ? nlohmann::json::array() : nlohmann::json::object();
      bool first = true;
      bool ok = true;
      std::string key;
      while (ok) {
        bool has = false;
        ok = is_array ? next_element(first, has) : next_key(first, has, key);
        if (!ok || !has) break;
        nlohmann::json item;
        // Each nested level recurses through value(), and enter() bounds how deep that goes.
        // Object members need their colon first.
        ok = (is_array || colon()) && value(item);
        if (!ok) break;
        // An array appends. For an object a repeated key replaces the earlier member, so the last
        // one wins.
        if (is_array)
          out.push_back(std::move(item));
        else
          out[key] = std::move(item);
      }
      // close_compound stands first so that it also runs after a failed member and the depth is
      // given back. A fault it finds then cannot replace the one already recorded.
      return close_compound(is_array) && ok;
    }
    default: {
      if (*c != '-' && !is_digit(c)) return fail_peek(Syntax::ExpectedSomeValue);
      Number n;
      if (!parsed_number(n)) return false;
      // The number's kind carries over, so 64-bit integers are stored exactly and not as doubles.
      switch (n.kind) {
        case Number::Kind::Unsigned: out = n.unsigned_value; break;
        case Number::Kind::Negative: out = n.negative_value; break;
        case Number::Kind::Float: out = n.float_value; break;
      }
      return true;
    }
  }
}

// Skips one value of any depth with an explicit stack of open brackets, so
// that hostile nesting costs memory proportional to the text, not stack.
bool Reader::skip() {
  // Holds one bracket for each container still open around the value about to be read. enter() is
  // not used, so the recursion limit does not apply to skipped text.
  std::string open;
  while (true) {
    const auto c = peek_blank();
    if (!c) return fail_peek(Syntax::EofWhileParsingValue);
    std::optional<char> frame;
    switch (*c) {
      case 'n':
        ++pos_;
        if (!ident("ull")) return false;
        break;
      case 't':
        ++pos_;
        if (!ident("rue")) return false;
        break;
      case 'f':
        ++pos_;
        if (!ident("alse")) return false;
        break;
      case '"':
        ++pos_;
        if (!string_body(nullptr)) return false;
        break;
      case '[':
      case '{':
        frame = *c;
        ++pos_;
        break;
      default: {
        if (*c != '-' && !is_digit(c)) return fail_peek(Syntax::ExpectedSomeValue);
        const bool positive = *c != '-';
        if (!positive) ++pos_;
        Number ignored;
        if (!number(positive, ignored, true)) return false;
      }
    }
    bool accept_comma = true;
    char current = 0;
    // A bracket just opened becomes the current container and has no member yet, so a comma is not
    // accepted. After a scalar the enclosing container is popped instead; with none left the
    // skipped value is complete.
    if (frame) {
      current = *frame;
      accept_comma = false;
    } else if (open.empty()) {
      return true;
    } else {
      current = open.back();
      open.pop_back();
    }
    // Close every container that ends here, then start the next member.
    while (true) {
      const auto next = peek_blank();
      if (!next) return fail_peek(current == '[' ? Syntax::EofWhileParsingList : Syntax::EofWhileParsingObject);
      if (*next == ',' && accept_comma) {
        ++pos_;
        if (!no_trailing_comma(current == '[' ? ']' : '}')) return false;
        break;
      }
      const bool closes = (*next == ']' && current == '[') || (*next == '}' && current == '{');
      if (!closes) {
        if (accept_comma)
          return fail_peek(current == '[' ? Syntax::ExpectedListCommaOrEnd : Syntax::ExpectedObjectCommaOrEnd);
        // Right after an opening bracket anything but the matching close must start the first
        // member. The key check or the next round rejects it if it does not, as with "[,".
        break;
      }
      ++pos_;
      if (open.empty()) return true;
      // The container just closed was itself a member of the one popped here, so a comma or
      // another close may follow. In "[1,[2]]" the two final brackets are taken in successive
      // rounds of this loop.
      current = open.back();
      open.pop_back();
      accept_comma = true;
    }
    // The key and colon are consumed here, so the outer loop only ever starts on a value.
    if (current == '{') {
      const auto quote = peek_blank();
      if (!quote) return fail_peek(Syntax::EofWhileParsingObject);
      if (*quote != '"') return fail_peek(Syntax::KeyMustBeAString);
      ++pos_;
      if (!string_body(nullptr)) return false;
      const auto sep = peek_blank();
      if (!sep) return fail_peek(Syntax::EofWhileParsingObject);
      if (*sep != ':') return fail_peek(Syntax::ExpectedColon);
      ++pos_;
    }
    // Puts the container back, to be popped once the member's value has ended.
    open.push_back(current);
  }
}

// --- compounds --------------------------------------------------------------

bool Reader::open_compound(std::string_view expected, Accept accept, bool &is_array) {
  const auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingValue);
  const bool object_ok = *c == '{' && accept != Accept::Array;
  const bool array_ok = *c == '[' && accept != Accept::Object;
  if (!object_ok && !array_ok) return invalid_type(expected);
  is_array = *c == '[';
  if (!enter()) return false;
  ++pos_;
  return true;
}

// After a member's comma, the compound's closing bracket is a trailing
// comma, whether the members are read or skipped.
bool Reader::no_trailing_comma(char close) {
  const auto c = peek_blank();
  // The end of the text passes this check and is left for the caller's next look to report.
  return !(c && *c == close) || fail_peek(Syntax::TrailingComma);
}

// Start with `first` true and pass the same variable each time. A true result with `has` false
// means the closing brace is next; it is not consumed, as close_compound takes it. On success with
// a key, the cursor is just past the key's closing quote, so colon() comes next.
bool Reader::next_key(bool &first, bool &has, std::string &key) {
  has = false;
  auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingObject);
  if (*c == '}') return true;
  if (*c == ',' && !first) {
    ++pos_;
    if (!no_trailing_comma('}')) return false;
    c = peek_blank();
  } else if (first) {
    first = false;
  } else {
    return fail_peek(Syntax::ExpectedObjectCommaOrEnd);
  }
  if (!c) return fail_peek(Syntax::EofWhileParsingValue);
  if (*c != '"') return fail_peek(Syntax::KeyMustBeAString);
  ++pos_;
  if (!string_body(&key)) return false;
  has = true;
  return true;
}

bool Reader::colon() {
  const auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingObject);
  if (*c != ':') return fail_peek(Syntax::ExpectedColon);
  ++pos_;
  return true;
}

// Works like next_key but consumes no part of the element. `has` only says that the list does not
// end here: for "[," it is true, and reading the element reports the fault.
bool Reader::next_element(bool &first, bool &has) {
  has = false;
  auto c = peek_blank();
  if (!c) return fail_peek(Syntax::EofWhileParsingList);
  if (*c == ']') return true;
  if (*c == ',' && !first) {
    ++pos_;
    if (!no_trailing_comma(']')) return false;
    c = peek_blank();
  } else if (first) {
    first = false;
  } else {
    return fail_peek(Syntax::ExpectedListCommaOrEnd);
  }
  if (!c) return fail_peek(Syntax::EofWhileParsingValue);
  has = true;
  return true;
}

bool Reader::close_compound(bool is_array) {
  // The level is given back whatever follows, so this is also the call to make after a member has
  // failed.
  leave();
  const auto c = peek_blank();
  if (c && *c == (is_array ? ']' : '}')) {
    ++pos_;
  } else if (!c) {
    fail_peek(is_array ? Syntax::EofWhileParsingList : Syntax::EofWhileParsingObject);
  } else if (*c == ',' && is_array) {
    // A caller may stop before the list does, so the byte after the comma decides: "[1,]" has a
    // trailing comma, while "[1,2]" left after one element has trailing characters.
    ++pos_;
    const auto after = peek_blank();
    fail_peek(after && *after == ']' ? Syntax::TrailingComma : Syntax::TrailingCharacters);
  } else {
    fail_peek(*c == ',' ? Syntax::TrailingComma : Syntax::TrailingCharacters);
  }
  // A caller's message without a position is pinned here, just past the closing bracket when there
  // was one. The result stays false for an earlier failure even if the bracket matched.
  fix_position();
  return !failed();
}

// Call once the outermost value has been read. Blanks may follow it, and any other byte is a
// fault.
bool Reader::end() {
  if (peek_blank()) return fail_peek(Syntax::TrailingCharacters);
  return true;
}

}  // namespace vornel::json
