#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace vornel::test {

// A small baseline JPEG of a colour gradient, made here so that no fixture
// file has to be stored.
QByteArray makeGradientJpeg(int width, int height);
// A JPEG of noise, which does not compress: its image data takes about as
// many bytes as its pixels, where a gradient's takes a few percent of that.
QByteArray makeNoiseJpeg(int width, int height);

// The decoded RGB samples of a JPEG, or nothing when it does not decode.
std::vector<std::uint8_t> decodeJpegPixels(const QByteArray &jpeg);

}  // namespace vornel::test
