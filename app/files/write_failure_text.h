#pragma once

// What the user is told of a write the system refused. A full disk, or a
// folder or file the program may not write, asks the same of them whatever
// was being written, so it is said one way (marks name the photo or its
// sidecar instead of "this file").

#include "files/mark_write.h"

#include <QString>

#include <optional>

namespace vornel::bridge {

// The words for no room, for no leave to write in a folder or to write a
// file, and for each of the writer's other refusals (a rewrite cut short, a
// full home); nothing for the failures whose words depend on what was
// written.
std::optional<QString> writeFailureText(MarkWriteFailure failure);

}  // namespace vornel::bridge
