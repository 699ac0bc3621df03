/*
 * Holds the parts of an opened photo that reach back to the decoder, plus small conversions of its
 * metadata into words, matrices and indices. Both develop() forms go through one retry helper,
 * which can replace the decoder handle if the old one no longer works. That handle is shared by
 * threads and is read and written under the lock.
 */
#include "core/raw_photo.h"

namespace vornel::raw {

std::string_view status_word(const LensStatus &status) {
  // Indexed by the variant's position, so the words must keep the order of the LensStatus
  // alternatives; Matched is at 3.
  static constexpr std::string_view kWords[] = {"noMetadata", "noProfile", "ambiguous", "matched", "failed"};
  return kWords[status.index()];
}

std::optional<std::string_view> source_word(const LensStatus &status) {
  const auto *matched = std::get_if<lens_status::Matched>(&status);
  if (!matched) return std::nullopt;
  return matched->from_database ? "database" : "dngOpcode";
}

rawd::DecoderHandle OpenedRawFile::handle() const {
  std::lock_guard guard(lock_);
  return handle_;
}

template <class Attempt>
std::invoke_result_t<Attempt, rawd::DecoderHandle> OpenedRawFile::reopened_on_failure(Attempt attempt) const {
  using Kind = rawd::RawdError::Kind;
  const rawd::DecoderHandle first_handle = handle();
  auto frame = attempt(first_handle);
  if (frame.has_value() || !source_) return frame;
  const Kind kind = frame.error().kind;
  // Only these failures are worth another try in a reopened file; others are returned as they are.
  if (kind != Kind::Stale && kind != Kind::Lost && kind != Kind::Stopped) return frame;
  // Reading and reopening happen outside the lock, so other threads can still fetch the handle
  // meanwhile.
  auto bytes = source_();
  if (!bytes) return frame;
  auto reopened = decoder_.open(*bytes);
  if (!reopened.has_value()) return frame;
  {
    std::lock_guard guard(lock_);
    // Another thread may have reopened meanwhile; its handle is as good.
    if (handle_ == first_handle) {
      handle_ = reopened.value().handle;
    } else {
      // The other thread's handle is kept, so the one just opened is surplus and would otherwise
      // stay open in the decoder.
      decoder_.close(reopened.value().handle);
    }
  }
  // The second outcome is final, even if it is again a failure.
  return attempt(handle());
}

rawd::RawdResult<rawd::DevelopedFrame> OpenedRawFile::develop(std::optional<rawd::Multipliers> wb) const {
  return reopened_on_failure([&](rawd::DecoderHandle handle) { return decoder_.develop(handle, wb); });
}

rawd::RawdResult<raw_proto::response::Developed> OpenedRawFile::develop(std::optional<rawd::Multipliers> wb,
                                                                        raw_proto::PayloadSink &sink) const {
  return reopened_on_failure([&](rawd::DecoderHandle handle) { return decoder_.develop(handle, wb, sink); });
}

std::string RawLoadError::display() const {
  switch (kind) {
    case Kind::Unsupported: return "unsupported or corrupt RAW file: " + text;
    case Kind::DevelopFailed: return "RAW develop failed: " + text;
    case Kind::NoPixels: return "decoded RAW had no pixels";
    case Kind::DecoderFailed: return "the RAW decoder stopped unexpectedly: " + text;
    case Kind::TooLarge: return text;
  }
  return {};
}

std::optional<Matrix3> colour_matrix(const raw_proto::RawMeta &meta) {
  if (meta.colors != 3 || meta.raw_color) return std::nullopt;
  return matrix3(meta.rgb_cam);
}

Matrix3 matrix3(const raw_proto::Matrix3 &m) {
  Matrix3 out{};
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t col = 0; col < 3; ++col) out[row][col] = m[row][col];
  }
  return out;
}

WbMatrix raw_wb_transform(const RawPhoto &photo, float kelvin, float tint) {
  return raw_wb_transform(photo.gpu_wb_ok, photo.scene_wb_scale, matrix3(photo.meta->rgb_cam),
                          matrix3(photo.meta->cam_xyz), kelvin, tint);
}

std::uint8_t orientation_index(std::uint16_t exif_orientation) {
  // Code 6 gives 5; code 1 and values outside the EXIF range give 0, no turn.
  return exif_orientation >= 2 && exif_orientation <= 8 ? static_cast<std::uint8_t>(exif_orientation - 1) : 0;
}

}  // namespace vornel::raw
