#pragma once

// A grey JPEG with a few saturated dots, and finding a dot again in a
// rendered picture: where a frame point of the photo ends up in a render
// is where its dot's colour gathers.

#include "support/image_fixtures.h"

#include <QImage>
#include <QPointF>
#include <QSize>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace vornel::session::test {

enum class DotColour { Red, Green, Blue };

struct Dot {
  DotColour colour;
  QPointF at;  // a frame fraction: pixel index = fraction × (side − 1)
};

inline std::vector<std::uint8_t> dotPhotoJpeg(QSize size, const std::vector<Dot> &dots, int radius) {
  vornel::test::JpegFixture jpeg;
  jpeg.width = std::uint32_t(size.width());
  jpeg.height = std::uint32_t(size.height());
  jpeg.samples.assign(std::size_t(size.width()) * size.height() * 3, 128);
  for (const Dot &dot : dots) {
    const double cx = dot.at.x() * (size.width() - 1), cy = dot.at.y() * (size.height() - 1);
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        if (std::hypot(x - cx, y - cy) > radius) continue;
        std::uint8_t *pixel = &jpeg.samples[(std::size_t(y) * size.width() + x) * 3];
        for (int ch = 0; ch < 3; ++ch) pixel[ch] = 30;
        pixel[int(dot.colour)] = 230;
      }
    }
  }
  return vornel::test::make_jpeg(jpeg);
}

// Whether a pixel is plainly of the dot's colour.
inline bool showsDot(QColor pixel, DotColour colour) {
  const int channels[3] = {pixel.red(), pixel.green(), pixel.blue()};
  const int own = channels[int(colour)];
  for (int ch = 0; ch < 3; ++ch)
    if (ch != int(colour) && own < channels[ch] + 80) return false;
  return true;
}

// The centre of the dot's pixels as a fraction of the picture ((0, 0) its
// top-left corner, (1, 1) its bottom-right); none without such pixels.
inline std::optional<QPointF> dotCentre(const QImage &picture, DotColour colour) {
  double sumX = 0, sumY = 0;
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (!showsDot(picture.pixelColor(x, y), colour)) continue;
      sumX += x + 0.5;
      sumY += y + 0.5;
      ++count;
    }
  }
  if (count == 0) return std::nullopt;
  return QPointF(sumX / count / picture.width(), sumY / count / picture.height());
}

}  // namespace vornel::session::test
