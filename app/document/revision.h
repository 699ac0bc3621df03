#pragma once

#include <QtGlobal>

namespace vornel::bridge {

// The engine reads revisions as unsigned 32-bit numbers and echoes them back,
// and the session applies a reply only when the echo equals its latest
// revision, so the counter itself must stay within 32 bits.
inline constexpr quint64 wrappedRevision(quint64 revision) { return revision & 0xFFFF'FFFFu; }

class RevisionCounter {
 public:
  explicit RevisionCounter(quint64 start = 0) : value_(wrappedRevision(start)) {}

  // The next revision, wrapping from 4294967295 to 0.
  quint64 next() { return value_ = wrappedRevision(value_ + 1); }
  quint64 current() const { return value_; }

 private:
  quint64 value_ = 0;
};

}  // namespace vornel::bridge
