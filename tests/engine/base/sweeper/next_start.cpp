// The user's next Vornel, started after one was killed or quit during a
// rewrite in place: a program of its own, whose journal of earlier rewrites
// is read afresh. With "settle" it puts right what the journal names
// (settle_backups_left) and prints the path of each photo whose old bytes
// went back, a line each; with "mark PATH" its first act is a write through
// PATH that adds " marked" to what the file holds, before any settling, and
// it ends with that write's answer (an errno, or 0).

#include "base/file_replacement.h"
#include "base/file_writing.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace {

int marked(const char *path) {
  return vornel::files::change_file(path, [](int file) {
    std::string bytes;
    char chunk[1 << 16];
    for (ssize_t got;
         (got = vornel::files::read_some(file, chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0;)
      bytes.append(chunk, static_cast<std::size_t>(got));
    bytes += " marked";
    return vornel::files::ContentChange{
        [bytes](int fresh) { return vornel::files::write_all(fresh, bytes.data(), bytes.size()); }};
  });
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::string_view(argv[1]) == "settle") {
    vornel::files::on_photo_put_right([](const std::string &photo) { std::printf("%s\n", photo.c_str()); });
    vornel::files::settle_backups_left();
    return 0;
  }
  if (argc == 3 && std::string_view(argv[1]) == "mark") return marked(argv[2]);
  return 255;
}
