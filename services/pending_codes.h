#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace vornel::services {

// Sign-in codes handed to the browser and not yet exchanged. They live in
// memory only: any program of the user's (a web page in their browser too)
// may ask for one without a key, so asking writes nothing to disk, the
// oldest make room for new ones, and unused ones vanish when they expire or
// the service ends.
class PendingCodes {
 public:
  using Clock = std::function<std::int64_t()>;

  static constexpr std::int64_t lifetime = 300;
  static constexpr size_t limit = 1024;

  struct Pending {
    std::string provider;
    std::string challenge;
    std::string redirect;
    std::int64_t expiresAt = 0;
  };

  explicit PendingCodes(Clock clock) : clock_(std::move(clock)) {}

  // A new one-time code for the provider, bound to the challenge and the
  // address it is sent to.
  std::string issue(const std::string &provider, const std::string &challenge, const std::string &redirect);
  // The code's sign-in, which is spent by this first use; expired ones are
  // answered too, so that the caller can say so.
  std::optional<Pending> take(const std::string &code);
  size_t size() const;

 private:
  using Entry = std::pair<std::string, Pending>;  // the code's hash and its sign-in

  Clock clock_;
  mutable std::mutex mutex_;
  std::list<Entry> byAge_;  // oldest first: all live equally long
  std::unordered_map<std::string, std::list<Entry>::iterator> byHash_;
};

}  // namespace vornel::services
