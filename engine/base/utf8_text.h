#pragma once

// UTF-8 text as the engine reads it from files, requests and the RAW
// decoder: one decoder of code points, one White_Space table.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::text {

// Reads one well-formed UTF-8 sequence at `pos` and moves past it. A
// malformed one (a stray continuation byte, an overlong form, a surrogate,
// a value above U+10FFFF or a sequence cut short) answers none and moves one
// byte, so that a reader can resume at the next byte.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t &pos);

// As decode_utf8, with a malformed sequence read as U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t &pos);

void append_utf8(std::string &out, char32_t c);

bool is_valid_utf8(std::string_view bytes);

// The text with every malformed sequence replaced by U+FFFD: camera files
// carry text in whatever encoding their maker chose.
std::string to_valid_utf8(std::string_view bytes);

// The Unicode White_Space property.
bool is_white_space(char32_t c);

// Without leading and trailing white space.
std::string_view trim_white_space(std::string_view text);

// The pieces between runs of white space.
std::vector<std::string_view> split_on_white_space(std::string_view text);

}  // namespace vornel::text
