#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace vornel::test {

// The running children of this process whose program is called `name`, as
// the system's process table lists them.
std::vector<pid_t> child_processes(std::string_view name);

}  // namespace vornel::test
