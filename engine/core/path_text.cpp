/*
 * Finds the file name and extension of a slash-separated path as views into the caller's text,
 * which must outlive them.
 */
#include "core/path_text.h"

namespace vornel {

std::optional<std::string_view> path_file_name(std::string_view path) {
  std::optional<std::string_view> last;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") last = component;
    start = end + 1;
  }
  if (!last || *last == "..") return std::nullopt;
  return last;
}

std::optional<std::string_view> path_extension(std::string_view path) {
  const auto name = path_file_name(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  // "a.tar.gz" gives "gz", ".profile" gives nothing, and "name." gives an empty extension rather
  // than none.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

}  // namespace vornel
