/*
 * Builds the two-coloured test pictures and writes them to disk: halvesRgb makes the samples,
 * halvesJpeg encodes them, and writeFixture stores any bytes under a temporary folder.
 */
#include "thumbnail_fixtures.h"

#include <QFile>

namespace vornel::test {

Bytes halvesRgb(std::uint32_t width, std::uint32_t height) {
  Bytes samples(std::size_t{width} * height * 3);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      auto *pixel = &samples[(std::size_t{y} * width + x) * 3];
      // Integer division gives an odd middle column to the blue half: width 5 has two red columns
      // and three blue.
      const bool left = x < width / 2;
      pixel[0] = left ? 230 : 20;
      pixel[1] = 20;
      pixel[2] = left ? 20 : 230;
    }
  return samples;
}

Bytes halvesJpeg(std::uint32_t width, std::uint32_t height, std::uint16_t orientation) {
  JpegFixture jpeg;
  jpeg.width = width;
  jpeg.height = height;
  jpeg.samples = halvesRgb(width, height);
  // Orientation 1 leaves the EXIF block out altogether.
  if (orientation != 1) jpeg.exif = exif_with_orientation(orientation);
  return make_jpeg(jpeg);
}

QString writeFixture(const QTemporaryDir &dir, const QString &name, const Bytes &bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly))
    file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
  // The file is closed as the function returns, so its bytes are written out before a caller opens
  // the path.
  return path;
}

}  // namespace vornel::test
