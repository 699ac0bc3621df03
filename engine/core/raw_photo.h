#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/lens.h"
#include "core/raw_white_balance.h"
#include "core/rawd.h"
#include "core/shading.h"
#include "base/expected.h"
#include "raw_proto/messages.h"

namespace vornel::raw {

// Outcomes of the lens decision at open, as the application is told them.
namespace lens_status {
// Lens matching lacked the camera model or a focal length.
struct NoMetadata {};
// No database profile fits the camera and lens.
struct NoProfile {};
// Several profiles fit and none is clearly best.
struct Ambiguous {
  std::vector<std::string> candidates;
};
// A usable correction: a database profile or the file's own DNG warp.
struct Matched {
  std::string lens_name;
  double confidence = 0.0;
  bool from_database = false;
};
// A profile matched but gave no usable distortion terms.
struct Failed {};
}  // namespace lens_status

using LensStatus = std::variant<lens_status::NoMetadata, lens_status::NoProfile, lens_status::Ambiguous,
                                lens_status::Matched, lens_status::Failed>;

// "noMetadata", "noProfile", "ambiguous", "matched" or "failed".
std::string_view status_word(const LensStatus &status);
// "database" or "dngOpcode" for a match; none otherwise.
std::optional<std::string_view> source_word(const LensStatus &status);

// The failure of opening or developing a RAW file.
struct RawLoadError {
  enum class Kind { Unsupported, DevelopFailed, NoPixels, DecoderFailed, TooLarge };
  Kind kind = Kind::Unsupported;
  std::string text;  // empty for NoPixels

  // "unsupported or corrupt RAW file: …", "RAW develop failed: …",
  // "decoded RAW had no pixels", "the RAW decoder stopped unexpectedly: …"
  // (a failure of the decoder, not of the file), or the memory budget's
  // refusal as it stands.
  std::string display() const;
};

template <class T>
using RawResult = Expected<T, RawLoadError>;

// The photo's file once more, to open it again in a decoder process that
// replaced the one it was opened in: read from its path again, or a copy of
// the bytes it was opened from. None when the file cannot be had.
using RawFileSource = std::function<std::optional<std::vector<std::uint8_t>>()>;

// A file the decoder holds open for a photo; the last holder to let go
// tells the decoder to close it.
class OpenedRawFile {
 public:
  OpenedRawFile(rawd::DecoderClient &decoder, rawd::DecoderHandle handle, RawFileSource source = {})
      : decoder_(decoder), source_(std::move(source)), handle_(handle) {}
  ~OpenedRawFile() { decoder_.close(handle()); }
  OpenedRawFile(const OpenedRawFile &) = delete;
  OpenedRawFile &operator=(const OpenedRawFile &) = delete;

  rawd::DecoderHandle handle() const;

  // Develops the file. When the decoder that held it was replaced, or it
  // stopped during this develop, the file is opened once more in a fresh
  // decoder and developed there: one bad file must not break the others.
  // The first failure is answered when the file cannot be opened again.
  rawd::RawdResult<rawd::DevelopedFrame> develop(std::optional<rawd::Multipliers> wb) const;
  // The same with the samples going to `sink` as they arrive (a retry
  // starts it again).
  rawd::RawdResult<raw_proto::response::Developed> develop(std::optional<rawd::Multipliers> wb,
                                                           raw_proto::PayloadSink &sink) const;

 private:
  // One develop through `attempt` (given the handle), reopening the file
  // once as develop() says.
  template <class Attempt>
  std::invoke_result_t<Attempt, rawd::DecoderHandle> reopened_on_failure(Attempt attempt) const;

  rawd::DecoderClient &decoder_;
  RawFileSource source_;
  mutable std::mutex lock_;  // guards handle_
  mutable rawd::DecoderHandle handle_;
};

// An opened RAW photo: everything but its pixels, which are developed again
// when needed. Copies share the decoder file, the metadata and the shading.
struct RawPhoto {
  std::optional<lens::RadialCorrection> lens;  // only with a Matched status
  LensStatus lens_status = lens_status::NoMetadata{};
  std::shared_ptr<const OpenedRawFile> file;
  std::shared_ptr<const raw_proto::RawMeta> meta;
  RawWhiteBalance as_shot;
  RawWhiteBalance auto_wb;
  std::shared_ptr<const shading::ShadingCorrection> shading;
  std::uint32_t width = 0;  // after orientation
  std::uint32_t height = 0;
  // The white balance already in pixels developed at the decoder's default.
  std::array<float, 3> scene_wb_scale{1.0F, 1.0F, 1.0F};
  bool gpu_wb_ok = false;
  std::uint8_t orientation = 0;  // index 0..7 (EXIF code − 1)
};

// A decoder matrix in the form the white-balance arithmetic takes.
Matrix3 matrix3(const raw_proto::Matrix3 &m);

// The GPU white-balance matrix of a photo at kelvin/tint (raw_wb_transform
// over the photo's fields).
WbMatrix raw_wb_transform(const RawPhoto &photo, float kelvin, float tint);

// The camera-to-RGB matrix to develop with: only for three-colour cameras
// whose data is not already in an RGB space.
std::optional<Matrix3> colour_matrix(const raw_proto::RawMeta &meta);

// The orientation index of an EXIF code: code − 1 for 2..8, else 0.
std::uint8_t orientation_index(std::uint16_t exif_orientation);

}  // namespace vornel::raw
