#pragma once

#include <QString>

namespace vornel::presets {

// The first `count` characters as the user sees them: a cut never splits a
// letter from its accent or an emoji in two.
QString firstUserCharacters(const QString &text, qsizetype count);

}  // namespace vornel::presets
