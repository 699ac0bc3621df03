#include "base/writer_log.h"

#include "base/utf8_text.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace vornel::files {

namespace {

// A line is cut to its first and last bytes beyond this: the end says why.
constexpr std::size_t longest_line = 600;
constexpr std::size_t kept_end = 160;

// Code points that move the cursor, clear the screen or start a control
// sequence in a terminal: C0, DEL and C1.
bool control(char32_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

// The text escaped, one piece (a character or its escape) after another:
// where each piece starts in the line goes to `starts`, for a cut that keeps
// them whole.
std::string escaped(std::string_view text, std::vector<std::size_t> &starts) {
  constexpr std::string_view hex = "0123456789abcdef";
  std::string line;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const std::optional<char32_t> c = text::decode_utf8(text, at);
    starts.push_back(line.size());
    if (c && *c == '\\') {
      line += "\\\\";
    } else if (c && *c == '\n') {
      line += "\\n";
    } else if (c && !control(*c)) {
      line.append(text.substr(start, at - start));
    } else {
      for (std::size_t byte = start; byte < at; ++byte) {
        const auto value = static_cast<unsigned char>(text[byte]);
        if (byte > start) starts.push_back(line.size());
        line += "\\x";
        line += hex[value >> 4];
        line += hex[value & 0xf];
      }
    }
  }
  return line;
}

// The start of the piece that holds the line's byte `at`.
std::size_t piece_at(const std::vector<std::size_t> &starts, std::size_t at) {
  return *(std::upper_bound(starts.begin(), starts.end(), at) - 1);
}

}  // namespace

std::string log_line(std::string_view text) {
  std::vector<std::size_t> starts;
  std::string line = escaped(text, starts);
  if (line.size() <= longest_line) return line;
  const std::size_t head = piece_at(starts, longest_line - kept_end);
  const std::size_t tail = piece_at(starts, line.size() - kept_end);
  return line.substr(0, head) + " … (cut short: " + std::to_string(tail - head) + " bytes left out) … " +
         line.substr(tail);
}

void log_note(const std::string &text) { std::fprintf(stderr, "Vornel: %s\n", log_line(text).c_str()); }

void log_once(const std::string &text) {
  struct Told {
    std::mutex lock;
    std::set<std::string> texts;
  };
  // Never destroyed: a writer thread may still run while the process exits.
  static Told *const told = new Told;
  const std::lock_guard<std::mutex> hold(told->lock);
  if (told->texts.insert(text).second) log_note(text);
}

}  // namespace vornel::files
