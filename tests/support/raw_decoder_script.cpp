/*
 * Builds the text lines that script a decoder's answers: a keyword, for a payload its byte count,
 * then compact JSON on the same line. The metadata made here is meant to be passed to the opened
 * line, and the filler value tells a test what the developed payload's samples amount to.
 */
#include "support/raw_decoder_script.h"

namespace vornel::test {

nlohmann::json raw_meta_json() {
  // The empty lens needs an explicit object, since bare braces would become null.
  return {{"width", 16},
          {"height", 8},
          {"orientation", 1},
          {"make", "Vornel"},
          {"model", "Synthetic One"},
          {"cam_mul", {2.0, 1.0, 1.5, 0.0}},
          {"cam_xyz", {{3.2406, -1.5372, -0.4986}, {-0.9689, 1.8758, 0.0415}, {0.0557, -0.2040, 1.0570}}},
          {"rgb_cam", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
          {"colors", 3},
          {"raw_color", false},
          {"as_shot_wb_applied", false},
          {"black", 0},
          {"linear_max", 65535},
          {"baseline_exposure", 0},
          {"lens", nlohmann::json::object()},
          {"crop_origin", {0, 0}},
          {"active_size", {16, 8}},
          {"has_crop_rect", false}};
}

std::string opened_line(const nlohmann::json &meta, std::uint64_t handle) {
  return "reply " + nlohmann::json{{"Opened", {{"handle", handle}, {"meta", meta}}}}.dump();
}

std::string developed_line(std::uint32_t width, std::uint32_t height, float gain, const std::array<float, 3> &wb_scale,
                           std::uint64_t payload_bytes) {
  const nlohmann::json reply{
      {"Developed",
       {{"width", width}, {"height", height}, {"gain", gain}, {"wb_scale", wb_scale}, {"len", payload_bytes}}}};
  return "payload " + std::to_string(payload_bytes) + " " + reply.dump();
}

std::string developed_line(std::uint32_t width, std::uint32_t height, float gain,
                           const std::array<float, 3> &wb_scale) {
  // Three 16-bit samples make 6 bytes a pixel, so 16 by 8 gives 768. Widening first keeps large
  // sizes from wrapping at 32 bits.
  return developed_line(width, height, gain, wb_scale, std::uint64_t{width} * height * 6);
}

// 0xABAB is 43947, so a gain of 1 gives about 0.6706 and a gain of 2 about 1.3412.
float filler_value(float gain) { return static_cast<float>(0xABAB) * (gain / 65535.0F); }

}  // namespace vornel::test
