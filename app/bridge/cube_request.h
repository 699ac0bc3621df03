#pragma once

// The engine's .cube reader, called with ten megabytes of text and answering
// with a million numbers: its request and answer are handled by hand.

#include "document/creative_lut.h"

#include <optional>
#include <string>
#include <string_view>

namespace vornel::bridge {

// The request of the calls that take a .cube file's text (valid UTF-8),
// built in one piece: the text is ten megabytes for a 64-point table.
std::string cubeRequest(std::string_view utf8Text);

// The table in the .cube parser's enveloped answer; nothing for an "err"
// answer or one that does not decode. Reads as decodedFromAnswer would, but
// puts the "data" integers straight into bytes: as a JSON tree a 64³ table
// is a million nodes, built, copied and freed.
std::optional<CreativeLutM> creativeLutFromAnswer(std::string_view answer);

}  // namespace vornel::bridge
