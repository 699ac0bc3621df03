/*
 * Keeps pending sign-ins in a list ordered by age and finds them through a map from the code's
 * hash to the list node. issue() and take() change both under one lock, which keeps them in step.
 */
#include "pending_codes.h"

#include "secrets.h"

namespace vornel::services {

std::string PendingCodes::issue(const std::string &provider, const std::string &challenge,
                                const std::string &redirect) {
  const std::string code = randomSecret();
  const std::int64_t now = clock_();
  const std::lock_guard lock(mutex_);
  // The front expires first, so the loop can stop at the first entry still valid once fewer than
  // 1024 remain.
  while (!byAge_.empty() && (byAge_.front().second.expiresAt <= now || byAge_.size() >= limit)) {
    byHash_.erase(byAge_.front().first);
    byAge_.pop_front();
  }
  byAge_.emplace_back(sha256Hex(code), Pending{provider, challenge, redirect, now + lifetime});
  byHash_.emplace(byAge_.back().first, std::prev(byAge_.end()));
  return code;
}

std::optional<PendingCodes::Pending> PendingCodes::take(const std::string &code) {
  const std::lock_guard lock(mutex_);
  const auto found = byHash_.find(sha256Hex(code));
  if (found == byHash_.end()) return std::nullopt;
  Pending pending = std::move(found->second->second);
  // The list node goes first, while the map entry still holds its iterator.
  byAge_.erase(found->second);
  byHash_.erase(found);
  return pending;
}

size_t PendingCodes::size() const {
  const std::lock_guard lock(mutex_);
  return byAge_.size();
}

}  // namespace vornel::services
