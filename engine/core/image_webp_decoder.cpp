#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>

#include "core/image_decoders.h"

namespace vornel::image_decoders {
namespace {

struct DemuxDeleter {
  void operator()(WebPDemuxer *demux) const { WebPDemuxDelete(demux); }
};

// A chunk of the RIFF container ("ICCP", "EXIF"), when the file has one.
std::optional<std::span<const std::uint8_t>> chunk(WebPDemuxer *demux, const char *fourcc) {
  WebPChunkIterator iterator;
  if (!WebPDemuxGetChunk(demux, fourcc, 1, &iterator)) return std::nullopt;
  const std::span<const std::uint8_t> bytes(iterator.chunk.bytes, iterator.chunk.size);
  WebPDemuxReleaseChunkIterator(&iterator);
  return bytes;  // points into the caller's file bytes
}

std::string status_message(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "corrupt WebP bitstream";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported WebP feature";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "truncated WebP data";
    default: return "WebP decoding failed";
  }
}

}  // namespace

RasterResult decode_webp(std::span<const std::uint8_t> bytes) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
  if (status != VP8_STATUS_OK) return status_message(status);
  if (features.has_animation) return std::string("animated WebP is not supported");
  // A container that announces a canvas but holds no picture would otherwise
  // have the whole canvas allocated and cleared before the decoder finds
  // nothing to decode: seconds for a file of a few dozen bytes.
  if (features.format == 0) return std::string("corrupt WebP bitstream");
  if (auto refused = decode_refusal(features.width, features.height, 4)) return *refused;

  DecodedRaster raster;
  raster.width = static_cast<std::uint32_t>(features.width);
  raster.height = static_cast<std::uint32_t>(features.height);
  raster.layout = SampleLayout::Rgba;
  const WebPData data{bytes.data(), bytes.size()};
  if (std::unique_ptr<WebPDemuxer, DemuxDeleter> demux{WebPDemux(&data)}) {
    if (auto icc = chunk(demux.get(), "ICCP"); icc && !icc->empty())
      raster.icc = color::IccBytes(icc->begin(), icc->end());
    if (auto exif = chunk(demux.get(), "EXIF")) raster.orientation = exif_payload_orientation(*exif);
  }

  const std::size_t stride = std::size_t{raster.width} * 4;
  raster.samples = gpu::zeroed_in_parallel<std::uint8_t>(stride * raster.height);
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), raster.samples.data(), raster.samples.size(),
                          static_cast<int>(stride)))
    return std::string("corrupt WebP bitstream");
  return raster;
}

}  // namespace vornel::image_decoders
