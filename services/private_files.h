#pragma once

#include <optional>
#include <string>

namespace vornel::services {

// Files only this user may read (mode 0600), for the service's secrets.

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::string &path);
// Replaces the file at once (a new file renamed over it), mode 0600.
bool writePrivateFile(const std::string &path, const std::string &text);
// The anonymous key kept in the folder, made on first use.
std::string anonKeyIn(const std::string &folder);

}  // namespace vornel::services
