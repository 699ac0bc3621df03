#pragma once

#include <optional>
#include <string>

namespace vornel::services {

// Files only this user may read (mode 0600), for the service's secrets,
// named in the folder open as `folder` (AT_FDCWD: a path as it stands): the
// state folder's are made, read and replaced through the folder judged,
// never by its name again.

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(int folder, const std::string &name);
// Replaces the file at once (a new file renamed over it), mode 0600.
bool writePrivateFile(int folder, const std::string &name, const std::string &text);
// The anonymous key kept in the folder, made on first use.
std::string anonKeyIn(int folder);

}  // namespace vornel::services
