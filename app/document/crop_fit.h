#pragma once

// Keeping a straightened crop frame on the photo. The engine turns the frame
// about its own centre by the crop's angle and samples the photo under it,
// repeating the photo's edge pixels wherever the frame reaches past it; so
// every crop the application stores keeps the turned frame on the photo.
// `aspect` is the photo's width over its height as shown, after the crop's
// quarter turns. A frame is inside when the turned frame and the rectangle
// it turns from both lie on the photo, so that sanitising the record
// (CropM::clamped) never moves a frame that is inside.

#include "document/crop.h"

#include <optional>

namespace vornel::bridge {

// Width over height of a photo of these pixels as the crop shows it; none
// without a size.
std::optional<double> shownAspect(const CropM &crop, qint64 photoWidth, qint64 photoHeight);

bool cropFrameInside(const CropM &crop, double aspect);

// The crop sanitised, with its frame moved as little as it takes to lie
// inside; a frame too large to fit anywhere at its angle first shrinks about
// its centre, keeping its shape, to the largest that fits.
CropM cropFrameKeptInside(const CropM &crop, double aspect);

// The crop turned to `angle`, its frame kept inside. A frame that was the
// largest of its shape before (the whole photo, or a full-width strip)
// becomes the largest of its shape at the new angle, so straightening there
// and back returns the same frame; a smaller one keeps its size where that
// still fits. Either stays centred where it was as far as the photo allows.
CropM cropStraightened(const CropM &crop, double angle, double aspect);

// How far, from 0 to 1, the frame can go on the straight way from `from`'s
// rectangle to `to`'s (both at `to`'s angle) and stay inside: 1 when `to` is
// inside, 0 when `from` is not.
double cropReach(const CropM &from, const CropM &to, double aspect);

// `to`, or where the frame stops on the way there from `from` (`from` kept
// inside first).
CropM cropApproached(const CropM &from, const CropM &to, double aspect);

}  // namespace vornel::bridge
