/*
 * Decodes the engine's preview pictures into a fresh set that replaces the old one whole, so a
 * preset missing from the answer loses its earlier picture.
 */
#include "presets/preset_previews.h"

namespace vornel::presets {

bool PresetPreviews::accept(const QString &requestedPhotoId, const std::optional<QString> &openPhotoId,
                            const bridge::EngineResult<QList<bridge::PresetPreview>> &answer) {
  if (openPhotoId != requestedPhotoId) return false;
  QHash<QString, QImage> images;
  if (answer) {
    for (const bridge::PresetPreview &preview : *answer) {
      if (!preview.pngData || images.contains(preview.presetName)) continue;
      QImage image;
      if (image.loadFromData(*preview.pngData)) images.insert(preview.presetName, image);
    }
  }
  // Only empty before and after counts as unchanged; equal pictures still answer true.
  if (images.isEmpty() && images_.isEmpty()) return false;
  images_ = std::move(images);
  return true;
}

}  // namespace vornel::presets
