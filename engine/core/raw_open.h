#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/lens.h"
#include "core/lens_match.h"
#include "core/raw_photo.h"
#include "core/raw_white_balance.h"
#include "core/rawd.h"
#include "core/scene_image.h"
#include "raw_proto/messages.h"

namespace vornel::raw {

// "dng", "cr3", "raf", "nef" or "arw" in any letter case.
bool is_raw_extension(std::string_view extension);

struct DevelopedSource;

// An opened photo and its first development (at the decoder's default
// balance); the caller may drop the scene.
struct OpenedRaw {
  RawPhoto photo;
  SceneImage scene;  // empty when the development was made into `source`
  std::shared_ptr<const DevelopedSource> source;
};

// Opens a RAW file through the decoder: lens decision, shading, as-shot and
// automatic white balance, the first development and the choice of the GPU
// white-balance road. The bytes are only borrowed; `source` gives them again
// should the file have to be opened in a new decoder process later. When the
// first development fails, the decoder is told to close the file at once.
// With `source_long_edge`, a first development that white-balances on the
// GPU and needs no turn is made straight into a DevelopedSource reduced to
// that long edge, and no scene is kept.
RawResult<OpenedRaw> decode_raw_full(std::span<const std::uint8_t> bytes,
                                     rawd::DecoderClient &decoder = rawd::shared_decoder(), RawFileSource source = {},
                                     std::optional<std::uint32_t> source_long_edge = std::nullopt);

// The steps of opening, each on the decoder's metadata or the first scene.

// The lens facts for matching, names trimmed of white space.
lens_match::PhotoLensMeta photo_lens_meta(const raw_proto::RawMeta &meta);

// A lens without a name described by its range and aperture ("24-70mm f/2.8").
std::optional<std::string> describe_lens(const raw_proto::LensMeta &lens);

struct LensDecision {
  std::optional<lens::RadialCorrection> correction;
  LensStatus status;
};
// The file's own DNG warp when it corrects anything, else the lens database.
LensDecision decide_lens(const raw_proto::RawMeta &meta);
// The correction a matched database profile gives at a focal length.
LensDecision decide_profile(const lens_db::LensProfile &profile, double confidence, double focal);

// Grey-world sums over a scene's neutral mid-tones, fed its pixels in order
// (whole RGB triples), in one span or in consecutive pieces alike.
class GreyWorld {
 public:
  void add(std::span<const float> scene);
  // The balance the sums give; `as_shot` when fewer than 64 pixels qualified.
  RawWhiteBalance estimate(const Matrix3 &cam_xyz, const Multipliers &cam_mul, RawWhiteBalance as_shot) const;

 private:
  std::array<float, 3> sum_{0.0F, 0.0F, 0.0F};
  std::size_t count_ = 0;
};

// Grey-world estimate over a scene's neutral mid-tones; `as_shot` when
// fewer than 64 pixels qualify.
RawWhiteBalance automatic_white_balance(std::span<const float> scene, const Matrix3 &cam_xyz,
                                        const Multipliers &cam_mul, RawWhiteBalance as_shot);

// Whether later white-balance changes may be applied as a GPU matrix.
bool gpu_white_balance_ok(const raw_proto::RawMeta &meta);

}  // namespace vornel::raw
