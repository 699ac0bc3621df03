#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace vornel::test {

// A small baseline JPEG of a colour gradient, made here so that no fixture
// file has to be stored.
QByteArray makeGradientJpeg(int width, int height);

// The decoded RGB samples of a JPEG, or nothing when it does not decode.
std::vector<std::uint8_t> decodeJpegPixels(const QByteArray &jpeg);

}  // namespace vornel::test
