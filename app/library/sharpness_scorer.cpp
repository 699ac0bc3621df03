/*
 * Shrinks an image to a small grey copy, runs an edge filter over its inner pixels and returns the
 * spread of the responses; a path is decoded to a thumbnail first, then measured the same way.
 */
#include "library/sharpness_scorer.h"

#include "library/thumbnail_decoder.h"

#include <algorithm>
#include <cmath>

namespace vornel::library::SharpnessScorer {

double focusScore(const QImage &image) {
  const int width = image.width();
  const int height = image.height();
  if (width < 3 || height < 3) return 0;
  const double scale = std::min(double(workingEdge) / std::max(width, height), 1.0);
  // A 6000x4000 photo becomes 256x171. The floor of 3 keeps an inner row in a 10000x50 strip,
  // whose height would round to 1.
  const int workWidth = std::max(3, static_cast<int>(std::lround(scale * width)));
  const int workHeight = std::max(3, static_cast<int>(std::lround(scale * height)));
  QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  if (grey.width() != workWidth || grey.height() != workHeight)
    grey = grey.scaled(workWidth, workHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // A failed conversion or scaling ends up here as a null image.
  if (grey.isNull()) return 0;

  // Whole numbers throughout: the sums stay exact (a 256-pixel square sums
  // to well under 2^40) and the loop vectorises.
  qint64 count = 0;
  qint64 sum = 0;
  qint64 sumOfSquares = 0;
  // Rows are padded to four bytes, so the step can exceed the width.
  const qsizetype stride = grey.bytesPerLine();
  const uchar *const bits = grey.constBits();
  for (int y = 1; y < workHeight - 1; ++y) {
    const uchar *above = bits + (y - 1) * stride;
    const uchar *row = bits + y * stride;
    const uchar *below = bits + (y + 1) * stride;
    qint64 rowSum = 0;
    qint64 rowSquares = 0;
    for (int x = 1; x < workWidth - 1; ++x) {
      // Zero on flat areas and at most 1020 either way, so its square fits an int.
      const int laplacian = row[x - 1] + row[x + 1] + above[x] + below[x] - 4 * row[x];
      rowSum += laplacian;
      rowSquares += laplacian * laplacian;
    }
    sum += rowSum;
    sumOfSquares += rowSquares;
    count += workWidth - 2;
  }
  if (count == 0) return 0;
  const double mean = double(sum) / count;
  const double variance = double(sumOfSquares) / count - mean * mean;
  // Rounding in the subtraction can leave a near-uniform image slightly below zero.
  return std::isnan(variance) || variance < 0 ? 0 : variance;
}

std::optional<double> focusScore(const QString &path) {
  const QImage thumbnail = ThumbnailDecoder::decode(path, fileThumbnailEdge, ThumbnailDecoder::Source::embeddedFirst);
  if (thumbnail.isNull()) return std::nullopt;
  return focusScore(thumbnail);
}

}  // namespace vornel::library::SharpnessScorer
