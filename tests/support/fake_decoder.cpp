/*
 * Sets up a scripted decoder as two files in `folder`: the script, one line per entry, and a shell
 * launcher that runs vornel-fake-rawd with the script's path as its argument. What the decoder did
 * is read back from a log beside the script.
 */
#include "support/fake_decoder.h"

#include <algorithm>
#include <fstream>

#include "support/test_paths.h"

namespace vornel::test {

FakeDecoder::FakeDecoder(const std::filesystem::path &folder, const std::vector<std::string> &script)
    : launcher_(folder / "fake-rawd.sh"), script_(folder / "fake-rawd.script") {
  std::ofstream out(script_);
  for (const auto &line : script) out << line << '\n';
  std::ofstream launcher(launcher_);
  launcher << "#!/bin/sh\nexec '" << (bin_dir() / "vornel-fake-rawd").string() << "' '" << script_.string() << "'\n";
  // Closed before anyone starts it: the system refuses to run a file that is still open for
  // writing.
  launcher.close();
  std::filesystem::permissions(launcher_, std::filesystem::perms::owner_all);
}

std::vector<std::string> FakeDecoder::log() const {
  std::ifstream in(script_.string() + ".log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int FakeDecoder::starts() const {
  auto lines = log();
  return static_cast<int>(std::count(lines.begin(), lines.end(), "start"));
}

std::string hello_reply(unsigned version) { return "reply {\"Hello\":{\"version\":" + std::to_string(version) + "}}"; }

}  // namespace vornel::test
