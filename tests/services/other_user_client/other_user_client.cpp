// Another user's client of the service's loopback port, for the tests of
// other users (other_users_test.cpp): a program of its own, so that it starts
// afresh rather than as a copy of a test program that has threads. It gives
// up root for nobody, then
//   connect <port> <1: from an IPv6 socket>   writes an int, 1 once connected
//   flood <port> <starts> <request>           writes a FloodTally
// raw on its standard output (zeros when it could not become nobody), and
// holds what it has open until it is killed.

#include "loopback_client.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uid_t nobody = 65534;

template <typename Result>
[[noreturn]] void answerAndStay(const Result &result) {
  if (write(STDOUT_FILENO, &result, sizeof result) != ssize_t(sizeof result)) _exit(1);
  for (;;) pause();
}

}  // namespace

int main(int argc, char **argv) {
  using namespace vornel::services::test;
  const bool other = setresgid(nobody, nobody, nobody) == 0 && setresuid(nobody, nobody, nobody) == 0;
  if (argc == 4 && std::strcmp(argv[1], "connect") == 0)
    answerAndStay(other && connectToLoopback(std::atoi(argv[2]), std::strcmp(argv[3], "1") == 0) >= 0 ? 1 : 0);
  if (argc == 5 && std::strcmp(argv[1], "flood") == 0)
    answerAndStay(other ? floodSignInStarts(std::atoi(argv[2]), argv[4], std::atoi(argv[3])) : FloodTally{});
  return 2;
}
