/*
 * Remembers just the oldest unserved change and returns the earlier of two deadlines, one counted
 * from the request and one from that change.
 */
#include "document/bounded_debounce.h"

#include <algorithm>

namespace vornel::bridge {

BoundedDebounce::Clock::time_point BoundedDebounce::request(Clock::time_point now, Clock::duration age) {
  // A negative age counts as zero, so no change is dated after its request.
  const Clock::time_point made = now - std::max(age, Clock::duration::zero());
  oldestChange_ = oldestChange_ ? std::min(*oldestChange_, made) : made;
  return std::min(now + quiet_, *oldestChange_ + maxWait_);
}

}  // namespace vornel::bridge
