#pragma once

#include <QString>

namespace vornel::presets {

// What the AI preset agent is doing or has just finished; `text` is the
// explanation of `done` and the message of `needsEntitlement` and `error`.
struct AIRunStatus {
  enum class Kind { Idle, Running, Done, NeedsEntitlement, OutOfCredits, Error };
  Kind kind = Kind::Idle;
  QString text{};

  static AIRunStatus idle() { return {Kind::Idle, {}}; }
  static AIRunStatus running() { return {Kind::Running, {}}; }
  static AIRunStatus done(const QString &explanation) { return {Kind::Done, explanation}; }
  static AIRunStatus needsEntitlement(const QString &message) { return {Kind::NeedsEntitlement, message}; }
  static AIRunStatus outOfCredits() { return {Kind::OutOfCredits, {}}; }
  static AIRunStatus error(const QString &message) { return {Kind::Error, message}; }

  bool operator==(const AIRunStatus &) const = default;
};

}  // namespace vornel::presets
