#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/rawd_error.h"

namespace vornel::rawd {

inline constexpr const char *kDecoderFileName = "vornel-rawd";
inline constexpr const char *kDecoderPathVariable = "VORNEL_RAWD";

// What the search looks at, gathered by the caller so that the search
// itself can be tried on any layout.
struct LocateInputs {
  std::optional<std::filesystem::path> configured;  // set through set_helper_path
  std::optional<std::string> environment;           // VORNEL_RAWD, when set
  // The running executable; when it cannot be had, the system's reason.
  std::optional<std::filesystem::path> executable;
  std::string executable_error;
};

// The configured path; else VORNEL_RAWD, which must name a file; else
// vornel-rawd in the executable's folder, its parent or its parent's parent.
RawdResult<std::filesystem::path> locate_decoder(const LocateInputs &inputs);

// The inputs of this process: VORNEL_RAWD and /proc/self/exe.
LocateInputs process_locate_inputs(std::optional<std::filesystem::path> configured);

}  // namespace vornel::rawd
