#include "base/writer_log.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace vornel::files {

void log_note(const std::string &text) { std::fprintf(stderr, "Vornel: %s\n", text.c_str()); }

void log_once(const std::string &text) {
  struct Told {
    std::mutex lock;
    std::set<std::string> texts;
  };
  // Never destroyed: a writer thread may still run while the process exits.
  static Told *const told = new Told;
  const std::lock_guard<std::mutex> hold(told->lock);
  if (told->texts.insert(text).second) log_note(text);
}

}  // namespace vornel::files
