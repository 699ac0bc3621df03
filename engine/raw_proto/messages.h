#pragma once

// The messages the engine and vornel-rawd exchange. Requests go from the
// engine to the decoder, replies come back; each travels as one frame
// (framing.h) holding a JSON text in externally tagged form, plus the raw
// payload that the messages with a "len" announce.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace vornel::raw_proto {

inline constexpr std::uint32_t kProtocolVersion = 6;

// A JSON array of exactly N values. It is a std::array in every use; the
// type of its own lets the strict reader refuse any other length.
template <class T, std::size_t N>
struct FixedArray : std::array<T, N> {
  FixedArray() : std::array<T, N>{} {}
  FixedArray(const std::array<T, N> &values) : std::array<T, N>(values) {}
  template <class... U>
  requires(sizeof...(U) == N && N > 1 && (std::is_convertible_v<U, T> && ...)) FixedArray(U... values)
      : std::array<T, N>{static_cast<T>(values)...} {}
};

// Everything optional: a camera that says nothing about its lens leaves all
// of these empty.
struct LensMeta {
  std::optional<std::string> name;
  std::optional<std::string> make;
  std::optional<std::uint64_t> id;
  std::optional<float> focal_length;
  std::optional<float> min_focal;
  std::optional<float> max_focal;
  std::optional<float> max_aperture;

  bool operator==(const LensMeta &) const = default;
};

using Matrix3 = FixedArray<FixedArray<float, 3>, 3>;  // rows

struct RawMeta {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t orientation = 1;  // EXIF numbering
  std::string make;
  std::string model;
  FixedArray<float, 4> cam_mul;
  Matrix3 cam_xyz{};
  Matrix3 rgb_cam{};
  std::uint32_t colors = 0;
  bool raw_color = false;
  bool as_shot_wb_applied = false;
  std::uint32_t black = 0;
  std::uint32_t linear_max = 0;
  float baseline_exposure = 0;
  LensMeta lens;
  std::optional<std::vector<std::uint8_t>> dng_opcode_list3;
  std::optional<std::vector<std::uint8_t>> dng_opcode_list2;
  // Colour index of each cell of the 2 × 2 CFA tile, row by row:
  // 0 red, 1 green, 2 blue, 3 second green.
  std::optional<FixedArray<FixedArray<std::uint8_t, 2>, 2>> cfa_pattern;
  FixedArray<std::uint32_t, 2> crop_origin;  // x, y
  FixedArray<std::uint32_t, 2> active_size;  // width, height
  bool has_crop_rect = false;

  bool operator==(const RawMeta &) const = default;
};

namespace request {
struct Hello {
  std::uint32_t version = kProtocolVersion;
};
struct Open {
  std::uint64_t len = 0;
};
struct Develop {
  std::uint64_t handle = 0;
  // Red, green, blue, second green; none develops at the as-shot balance.
  std::optional<std::array<float, 4>> wb;
};
struct Thumbnail {
  std::uint64_t len = 0;
};
struct Close {
  std::uint64_t handle = 0;
};
}  // namespace request

using Request = std::variant<request::Hello, request::Open, request::Develop, request::Thumbnail, request::Close>;

namespace response {
struct Hello {
  std::uint32_t version = 0;
};
struct Opened {
  std::uint64_t handle = 0;
  RawMeta meta;
};
struct Developed {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float gain = 1;
  FixedArray<float, 3> wb_scale{std::array<float, 3>{1, 1, 1}};
  std::uint64_t len = 0;
};
struct Thumbnail {
  std::uint64_t len = 0;
};
struct Closed {};
struct Error {
  std::string message;
};
}  // namespace response

using Response = std::variant<response::Hello, response::Opened, response::Developed, response::Thumbnail,
                              response::Closed, response::Error>;

// The length of the payload that follows a reply on the wire (0 for replies
// that carry none).
std::uint64_t payload_length(const Response &reply);

}  // namespace vornel::raw_proto
