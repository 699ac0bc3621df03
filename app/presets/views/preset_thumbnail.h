#pragma once

// One tile of the drawer's grid: the preset's picture on the open photo
// (or a placeholder symbol), a darkening gradient with the name over it, a
// badge, and an accent border while it is the applied preset. Accessibility
// sees one button named after the preset; the picture, gradient and badges
// expose nothing.

#include "presets/views/preset_entry.h"

#include <QImage>

namespace vornel::presets {

class PresetThumbnail : public PresetEntry {
  Q_OBJECT

 public:
  static constexpr int margin = 4;
  static constexpr int tileHeight = 78;
  static constexpr int minimumWidth = 112;

  PresetThumbnail(const QString &name, const QImage &image, bool isActive, const QString &tooltip, Actions actions,
                  QWidget *parent = nullptr);

  void setImage(const QImage &image);
  const QImage &image() const { return image_; }

  QSize sizeHint() const override { return {minimumWidth, tileHeight + 2 * margin}; }

  static const QString &accessibleHint();

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QImage image_;
};

// Answers the tiles' accessibility: name, hint and "Applied" as the value.
void installPresetThumbnailAccessibility();

}  // namespace vornel::presets
