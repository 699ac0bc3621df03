#pragma once

#include <optional>
#include <string_view>

namespace vornel {

// The last component of a path ("." components and trailing slashes aside);
// nothing for an empty path, "/" or a path ending in "..".
std::optional<std::string_view> path_file_name(std::string_view path);

// The text after the last "." of the file name; nothing when the name has no
// ".", only a leading one, or there is no name.
std::optional<std::string_view> path_extension(std::string_view path);

}  // namespace vornel
