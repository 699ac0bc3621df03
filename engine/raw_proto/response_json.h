#pragma once

#include <string_view>

#include "raw_proto/io_result.h"
#include "raw_proto/messages.h"

namespace vornel::raw_proto {

// Reads one reply's control message strictly: unknown members are skipped,
// a missing or repeated field, a wrong type or range, an unknown variant or
// trailing text is refused with the JSON reader's message.
IoResult<Response> response_from_json(std::string_view text);

}  // namespace vornel::raw_proto
