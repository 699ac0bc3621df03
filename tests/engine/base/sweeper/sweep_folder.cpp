// Sweeps the folder named by its one argument as another Vornel would two
// hours on (sweep_leftovers), then ends: a program of its own, so that what
// it finds held is held by another process than the test's, whose state it
// never saw. Its data folder, with the key of the backups, is the test's.

#include "base/file_replacement.h"

#include <ctime>

int main(int argc, char **argv) {
  if (argc != 2) return 2;
  vornel::files::sweep_leftovers(argv[1], std::time(nullptr) + 7200);
  return 0;
}
