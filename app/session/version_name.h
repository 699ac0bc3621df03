#pragma once

#include <QString>

#include <optional>

namespace vornel::session {

inline constexpr int maxVersionNameLength = 40;

// The name a version gets from what the user typed: trimmed at both ends,
// then its first 40 user-perceived characters, so an emoji or an accented
// letter is never cut in half. Nothing when only white space was typed.
std::optional<QString> versionName(const QString &typed);

}  // namespace vornel::session
