#include "support/child_processes.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vornel::test {

std::vector<pid_t> child_processes(std::string_view name) {
  std::vector<pid_t> found;
  const pid_t self = ::getpid();
  for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid_text = entry.path().filename().string();
    if (pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat_file(entry.path() / "stat");
    std::string stat;
    if (!std::getline(stat_file, stat)) continue;  // the process ended meanwhile
    // pid (comm) state ppid …; comm may itself hold spaces and parentheses.
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string comm = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    // The table keeps the first 15 bytes of a program's name.
    if (parent == self && comm == name.substr(0, 15) && state != 'Z') found.push_back(std::stoi(pid_text));
  }
  return found;
}

}  // namespace vornel::test
