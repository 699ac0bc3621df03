#pragma once

// One line of the drawer's list: the preset's name, heavier when it is the
// applied one, with a tick at the trailing edge; a raised fill under the
// pointer.

#include "presets/views/preset_entry.h"

namespace vornel::presets {

class PresetRow : public PresetEntry {
  Q_OBJECT

 public:
  static constexpr int height = 22;

  PresetRow(const QString &name, bool isActive, const QString &tooltip, Actions actions, QWidget *parent = nullptr);

  QSize sizeHint() const override { return {120, height}; }

 protected:
  void paintEvent(QPaintEvent *event) override;
};

}  // namespace vornel::presets
