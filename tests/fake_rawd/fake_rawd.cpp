// A scripted stand-in for vornel-rawd that misbehaves on cue. It takes a
// script file; each line answers one incoming request:
//   reply JSON           answer with this control message
//   payload N JSON       answer, then N payload bytes (0xAB)
//   truncate N JSON      answer, send N payload bytes, then exit
//   length N             send only a frame length of N, then wait
//   silent               never answer
//   wait MS JSON         answer with this control message after MS
//                        milliseconds (a decoder busy with a large file)
//   last JSON            answer with this control message, then exit (a
//                        decoder that dies while idle)
//   exit                 exit without answering
// A line "next-start" ends the lines of one start: the n-th start of the
// program follows the n-th part (the last part once they run out).
// Every start and every request's control message is appended to the log
// file SCRIPT.log. When the script's part runs out the program exits.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool read_exact(void *into, std::size_t size) {
  auto *out = static_cast<char *>(into);
  while (size > 0) {
    ssize_t got = ::read(STDIN_FILENO, out, size);
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

void write_exact(const void *from, std::size_t size) {
  const auto *in = static_cast<const char *>(from);
  while (size > 0) {
    ssize_t put = ::write(STDOUT_FILENO, in, size);
    if (put <= 0) std::exit(1);
    in += put;
    size -= static_cast<std::size_t>(put);
  }
}

void write_length(std::uint32_t length) {
  unsigned char prefix[4] = {static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
                             static_cast<unsigned char>(length >> 16), static_cast<unsigned char>(length >> 24)};
  write_exact(prefix, 4);
}

void write_frame(const std::string &json) {
  write_length(static_cast<std::uint32_t>(json.size()));
  write_exact(json.data(), json.size());
}

void write_filler(std::uint64_t count) {
  std::vector<char> filler(static_cast<std::size_t>(count), static_cast<char>(0xAB));
  write_exact(filler.data(), filler.size());
}

// The payload length a request announces, found without a JSON library.
std::uint64_t announced_len(const std::string &json) {
  auto at = json.find("\"len\":");
  return at == std::string::npos ? 0 : std::strtoull(json.c_str() + at + 6, nullptr, 10);
}

[[noreturn]] void wait_forever() {
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  // Earlier starts are counted in the log.
  int start = 0;
  {
    std::ifstream previous(std::string(argv[1]) + ".log");
    for (std::string entry; std::getline(previous, entry);) start += entry == "start";
  }
  std::vector<std::vector<std::string>> parts(1);
  {
    std::ifstream script(argv[1]);
    for (std::string entry; std::getline(script, entry);) {
      if (entry == "next-start") {
        parts.emplace_back();
      } else {
        parts.back().push_back(entry);
      }
    }
  }
  const std::vector<std::string> &lines = parts[std::min<std::size_t>(start, parts.size() - 1)];
  std::ofstream log(std::string(argv[1]) + ".log", std::ios::app);
  log << "start" << std::endl;
  for (const std::string &line : lines) {
    unsigned char prefix[4];
    if (!read_exact(prefix, 4)) return 0;
    std::uint32_t length = prefix[0] | prefix[1] << 8 | prefix[2] << 16 | std::uint32_t{prefix[3]} << 24;
    std::string request(length, '\0');
    if (!read_exact(request.data(), length)) return 0;
    std::vector<char> payload(static_cast<std::size_t>(announced_len(request)));
    if (!read_exact(payload.data(), payload.size())) return 0;
    log << request << std::endl;

    std::string action = line.substr(0, line.find(' '));
    std::string rest = line.size() > action.size() ? line.substr(action.size() + 1) : "";
    if (action == "reply") {
      write_frame(rest);
    } else if (action == "last") {
      write_frame(rest);
      return 0;
    } else if (action == "payload" || action == "truncate") {
      std::uint64_t count = std::strtoull(rest.c_str(), nullptr, 10);
      write_frame(rest.substr(rest.find(' ') + 1));
      write_filler(count);
      if (action == "truncate") return 0;
    } else if (action == "wait") {
      ::usleep(static_cast<useconds_t>(std::strtoul(rest.c_str(), nullptr, 10) * 1000));
      write_frame(rest.substr(rest.find(' ') + 1));
    } else if (action == "length") {
      write_length(static_cast<std::uint32_t>(std::strtoul(rest.c_str(), nullptr, 10)));
      wait_forever();
    } else if (action == "silent") {
      wait_forever();
    } else {
      return 0;
    }
  }
  return 0;
}
