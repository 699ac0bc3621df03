#pragma once

// Small photo files for the library's thumbnail and focus tests, written
// into a temporary folder.

#include "support/image_fixtures.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>

namespace vornel::test {

// width × height RGB samples: the left half red, the right half blue, so a
// turned image shows where its left edge went.
Bytes halvesRgb(std::uint32_t width, std::uint32_t height);
// A JPEG of those halves with the orientation written in its EXIF.
Bytes halvesJpeg(std::uint32_t width, std::uint32_t height, std::uint16_t orientation = 1);

// Writes the bytes as `name` inside `dir`; answers the path.
QString writeFixture(const QTemporaryDir &dir, const QString &name, const Bytes &bytes);

}  // namespace vornel::test
