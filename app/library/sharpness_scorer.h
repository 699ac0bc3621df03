#pragma once

// Focus scores: the variance of a 4-neighbour Laplacian over a small grey
// version of a photo. High values mean much fine detail.

#include <QImage>
#include <QString>

#include <optional>

namespace vornel::library::SharpnessScorer {

// The longest side in pixels of the grey image that is measured.
inline constexpr int workingEdge = 256;
// The size of the thumbnail a file is measured on.
inline constexpr int fileThumbnailEdge = 512;

// Never negative; 0 for images that cannot be measured (a side below 3).
double focusScore(const QImage &image);
// The score of the file's embedded thumbnail, or of the file decoded at
// 512 pixels when it has none; nothing when the file gives no image.
std::optional<double> focusScore(const QString &path);

}  // namespace vornel::library::SharpnessScorer
