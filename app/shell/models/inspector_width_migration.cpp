/*
 * Reads the stored width, converts or clamps it, and writes back only a different result. Raising
 * the version along with the conversion keeps a later run from converting the width again.
 */
#include "shell/models/inspector_width_migration.h"

#include "develop/inspector_geometry.h"
#include "basics/app_defaults.h"

namespace vornel::shell {

void migrateInspectorWidth(AppDefaults &defaults) {
  namespace geometry = develop::InspectorGeometry;
  const double stored = defaults.number(AppStorageKeys::inspectorWidth);
  double width = geometry::clampedWidth(stored);
  if (defaults.integer(AppStorageKeys::inspectorGeometryVersion) < geometry::storageVersion) {
    // Starts from the raw stored value, not the clamped one above.
    width = geometry::migratedStoredWidth(stored);
    defaults.setValue(AppStorageKeys::inspectorGeometryVersion, geometry::storageVersion);
  }
  if (width != stored) defaults.setValue(AppStorageKeys::inspectorWidth, width);
}

}  // namespace vornel::shell
