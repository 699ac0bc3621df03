#pragma once

namespace vornel::shell {

class AppDefaults;

// Brings the stored Develop inspector width to the current geometry: a
// width stored by an older version is migrated once (and the version
// raised), a current one only clamped. Writes the width only when it
// changes.
void migrateInspectorWidth(AppDefaults &defaults);

}  // namespace vornel::shell
