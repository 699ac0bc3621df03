#pragma once

// What the user is told of a write the system refused. A full disk, or a
// folder the program may not write in, asks the same of them whatever was
// being written (marks, an export), so it is said one way.

#include "files/mark_write.h"

#include <QString>

#include <optional>

namespace vornel::bridge {

// The words for no room and for no leave to write; nothing for the failures
// whose words depend on what was written.
std::optional<QString> writeFailureText(MarkWriteFailure failure);

}  // namespace vornel::bridge
