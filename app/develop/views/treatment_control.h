#pragma once

#include "kit/views/segmented_well.h"

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

// The Color section's "Colour" / "B&W" switch over the recipe's
// "monochrome": it shows black and white from 0.5 up, and writes exactly
// 0 or 1 as an ordinary parameter edit.
class TreatmentControl : public kit::SegmentedWell {
  Q_OBJECT

 public:
  explicit TreatmentControl(session::EditSession &session, QWidget *parent = nullptr);
};

}  // namespace vornel::develop
