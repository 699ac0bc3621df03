/*
 * Finds the path of the decoder program. The process's environment and executable path are
 * gathered first, and the search then decides from those inputs, asking the file system only
 * whether a candidate is a regular file. The first source that is set decides: a bad environment
 * value ends the search with an error and does not fall through to the folders.
 */
#include "core/rawd_locate.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace vornel::rawd {
namespace {

bool is_file(const std::filesystem::path &path) {
  std::error_code ignored;
  return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

RawdError start_error(std::string text) { return {RawdError::Kind::Start, std::move(text)}; }

}  // namespace

RawdResult<std::filesystem::path> locate_decoder(const LocateInputs &inputs) {
  // Taken as it stands, without a look at the disk, so a wrong configured path shows only when it
  // is used.
  if (inputs.configured) return *inputs.configured;
  if (inputs.environment) {
    if (is_file(*inputs.environment)) return std::filesystem::path(*inputs.environment);
    return start_error(std::string(kDecoderPathVariable) + " points at " + *inputs.environment +
                       ", which is not a file");
  }
  if (!inputs.executable) return start_error("cannot locate the running executable: " + inputs.executable_error);
  const std::filesystem::path &executable = *inputs.executable;
  std::filesystem::path directory = executable.parent_path();
  // For an executable /a/b/c/app the tries are /a/b/c, /a/b and /a. A root is its own parent, so
  // the check in the loop keeps it from being tried twice.
  for (int level = 0; level < 3 && !directory.empty(); ++level) {
    auto candidate = directory / kDecoderFileName;
    if (is_file(candidate)) return candidate;
    if (directory == directory.parent_path()) break;
    directory = directory.parent_path();
  }
  return start_error(std::string(kDecoderFileName) + " was not found beside " + executable.string() +
                     ". The RAW decoder ships as a separate executable inside the app bundle; a "
                     "build or packaging step has dropped it.");
}

LocateInputs process_locate_inputs(std::optional<std::filesystem::path> configured) {
  LocateInputs inputs;
  inputs.configured = std::move(configured);
  if (const char *value = std::getenv(kDecoderPathVariable)) inputs.environment = value;
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error)
    inputs.executable_error = error.message();
  else
    inputs.executable = executable;
  return inputs;
}

}  // namespace vornel::rawd
