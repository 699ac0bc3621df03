#include "libraw_develop.h"

#include <libraw/libraw.h>

#include <algorithm>

#include "gpu/parallel.h"

namespace vornel::rawd {
namespace {

void set_develop_params(libraw_output_params_t &params, const RequestedBalance &wb) {
  params.output_color = 0;  // camera space
  params.no_auto_bright = 1;
  params.gamm[0] = params.gamm[1] = 1.0;
  params.output_bps = 16;
  params.highlight = 1;  // scale by the largest multiplier: nothing clips
  params.user_flip = 0;
  params.adjust_maximum_thr = 0;  // keep the file's own white level
  params.use_auto_wb = 0;
  if (wb) {
    params.use_camera_wb = 0;
    for (int c = 0; c < 4; ++c) params.user_mul[c] = (*wb)[c];
    if (params.user_mul[3] == 0) params.user_mul[3] = params.user_mul[1];
  } else {
    params.use_camera_wb = 1;
    std::fill(std::begin(params.user_mul), std::end(params.user_mul), 0.0f);
  }
}

}  // namespace

Outcome<FrameRows> libraw_rows(LibRaw &raw, const RequestedBalance &wb) {
  set_develop_params(raw.imgdata.params, wb);
  if (int rc = raw.dcraw_process(); rc != LIBRAW_SUCCESS) return std::string("develop: ") + libraw_strerror(rc);
  const libraw_data_t &data = raw.imgdata;
  if (data.image == nullptr) return std::string("develop: no image");

  // LibRaw divided the multipliers by the largest, so the sample of channel c
  // at the white level is 65535 × pre_mul[c]; relative to the smallest
  // multiplier that is a value of pre_mul[c] ÷ smallest, hence the gain.
  const float *applied = data.color.pre_mul;
  float smallest = *std::min_element(applied, applied + 4);
  if (!(smallest > 0)) return std::string("develop: invalid white-balance multipliers");
  FrameRows frame;
  frame.width = data.sizes.iwidth;
  frame.height = data.sizes.iheight;
  frame.gain = 1.0f / smallest;
  for (int c = 0; c < 3; ++c) frame.wb_scale[c] = applied[c] / smallest;
  frame.rows = [&raw](std::uint32_t begin, std::uint32_t end, std::span<std::uint8_t> out) {
    const libraw_data_t &data = raw.imgdata;
    const std::size_t width = data.sizes.iwidth;
    gpu::for_each_row_band(end - begin, [&](std::uint32_t b0, std::uint32_t b1) {
      std::uint8_t *to = out.data() + b0 * width * 6;
      for (std::size_t i = (begin + b0) * width; i < (begin + b1) * width; ++i) {
        for (int c = 0; c < 3; ++c) {
          std::uint16_t sample = data.image[i][c];
          *to++ = static_cast<std::uint8_t>(sample & 0xff);
          *to++ = static_cast<std::uint8_t>(sample >> 8);
        }
      }
    });
    // The processed image is four times the raw data; the next develop
    // rebuilds it, so once its last rows are out an open file holds only its
    // raw data.
    if (end == data.sizes.iheight) raw.free_image();
  };
  return frame;
}

Outcome<DevelopedFrame> develop_with_libraw(LibRaw &raw, const RequestedBalance &wb) {
  auto frame = libraw_rows(raw, wb);
  if (!frame.has_value()) return frame.error();
  return whole_frame(frame.value());
}

}  // namespace vornel::rawd
