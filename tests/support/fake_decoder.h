#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vornel::test {

// A scripted decoder (see tests/fake_rawd/fake_rawd.cpp for the script's
// lines) behind a launcher that the client can start without arguments.
class FakeDecoder {
 public:
  FakeDecoder(const std::filesystem::path &folder, const std::vector<std::string> &script);

  const std::filesystem::path &program() const { return launcher_; }
  // "start" for each start, then the control message of each request.
  std::vector<std::string> log() const;
  int starts() const;

 private:
  std::filesystem::path launcher_;
  std::filesystem::path script_;
};

// A Hello reply speaking `version`.
std::string hello_reply(unsigned version = 6);

}  // namespace vornel::test
