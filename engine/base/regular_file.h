#pragma once

// Opening a file to read it, one way for every reader of photos and of the
// files beside them, in the engine and in the application alike.

#include <string>
#include <string_view>

namespace vornel::files {

// What a path that names anything but a regular file is refused with.
inline constexpr std::string_view not_regular_file_text = "not a regular file";

// A descriptor open for reading, or why there is none.
struct FileForReading {
  int fd = -1;
  // The errno of the call that failed; 0 while `fd` is -1 when the path
  // names something other than a regular file.
  int error = 0;

  bool not_regular() const { return fd < 0 && error == 0; }
};

// Opens the regular file at `path` (symbolic links followed) for reading,
// close-on-exec, for ordinary blocking reads; the caller closes it. Nothing
// else a path can name is opened for reading: opening a pipe waits for a
// writer, a device may never answer or act on being opened, and neither
// ever ends its bytes. The type is checked before the open and again on
// what was opened, and the open itself never waits, so a file swapped in
// between is refused too.
FileForReading open_regular_file(const std::string &path);

}  // namespace vornel::files
