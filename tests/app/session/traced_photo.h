#pragma once

// A PNG photo each of whose pixels differs from its neighbours in every
// channel, so that a render shows which pixel of the photo each of its
// pixels came from.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

namespace vornel::session::test {

inline std::vector<std::uint8_t> tracedPhotoPng(QSize size) {
  QImage image(size, QImage::Format_RGB888);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, ((x + y) * 11) % 256));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

}  // namespace vornel::session::test
