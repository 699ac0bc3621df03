#pragma once

// What the presentation caption says about the photo on show.

#include "photos/photo_cull_state.h"

#include <QString>

#include <chrono>

namespace vornel::library {

// How long the caption stays after a photo comes up.
inline constexpr std::chrono::milliseconds presentationCaptionDwell{2600};

// The name, then "N star(s)" and "Pick" or "Rejected" when the photo has
// them, joined by " · ": what a screen reader hears for the caption.
QString presentationCaptionSummary(const QString &name, const PhotoCullState &cull);

}  // namespace vornel::library
