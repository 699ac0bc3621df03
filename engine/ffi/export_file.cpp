/*
 * Checks an export target and then hands the bytes to files::replace_file. The checks run first
 * because a replacement cannot be taken back: a folder, a special file or a protected photo is
 * refused before anything is written. Success answers the number of bytes handed over.
 */
#include "ffi/export_file.h"

#include <cerrno>

#include <sys/stat.h>

#include "base/file_replacement.h"
#include "ffi/file_read.h"

namespace vornel::ffi {

namespace {

CallError os_failure(int error_number) { return {os_error_text(error_number)}; }

bool same_file(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

Expected<std::uint64_t, CallError> write_export_file(const std::string &path, std::span<const std::uint8_t> bytes,
                                                     const std::vector<std::string> &protected_files) {
  // stat follows the links the replacement writes through.
  struct stat existing {};
  // When stat fails, as for a target that does not exist yet, these checks are skipped.
  if (::stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return os_failure(EISDIR);
    // Renaming over a pipe or a device would replace it with a file.
    if (!S_ISREG(existing.st_mode)) return CallError{"export target is not a regular file"};
    for (const std::string &source : protected_files) {
      struct stat photo {};
      if (::stat(source.c_str(), &photo) == 0 && same_file(existing, photo))
        return CallError{"export target is the source file of an open photo"};
    }
  }

  const int failure =
      files::replace_file(path, [bytes](int file) { return files::write_all(file, bytes.data(), bytes.size()); });
  // A refusal text takes precedence; only other nonzero results are described as system error
  // numbers.
  if (std::optional<std::string> refused = files::refusal_text(failure)) return CallError{std::move(*refused)};
  if (failure != 0) return os_failure(failure);
  return static_cast<std::uint64_t>(bytes.size());
}

}  // namespace vornel::ffi
