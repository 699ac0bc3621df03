#pragma once

// The drawer's preview pictures of the built-in presets on the open photo.
// An answer counts only while the photo it was asked for is still open, so a
// late answer for an earlier photo never replaces the current pictures.

#include "bridge/engine_replies.h"
#include "bridge/engine_result.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace vornel::presets {

class PresetPreviews {
 public:
  // Whether the pictures changed. A failure for the open photo leaves every
  // preset without a picture; a preview without data, or data that does not
  // decode, leaves only its preset without one; of two previews with one
  // name the first counts.
  bool accept(const QString &requestedPhotoId, const std::optional<QString> &openPhotoId,
              const bridge::EngineResult<QList<bridge::PresetPreview>> &answer);
  void clear() { images_.clear(); }

  const QHash<QString, QImage> &images() const { return images_; }
  QImage image(const QString &presetName) const { return images_.value(presetName); }

 private:
  QHash<QString, QImage> images_;
};

}  // namespace vornel::presets
