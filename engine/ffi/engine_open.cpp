/*
 * Turns a file's bytes, or an image already decoded, into a registered photo. decode_photo does
 * the heavy work without touching an Engine; register_decoded then moves the result into the photo
 * map through register_photo and, when the open left a reusable RAW development, puts it in the
 * scene cache under the new id. open_bytes chains the two steps and stops at a decode error, while
 * open_decoded goes straight to registration.
 */
#include <bit>
#include <memory>

#include "core/image_decode.h"
#include "core/raw_open.h"
#include "core/stamp.h"
#include "ffi/engine.h"
#include "core/path_text.h"

namespace vornel::ffi {

namespace {

// Applies the same clamp that resolve_raw_wb puts on a custom request, so the balances reported to
// the client lie in the range it can ask for.
FfiRawWbValue wb_value(const raw::RawWhiteBalance &balance) {
  const raw::RawWhiteBalance clamped = raw::RawWhiteBalance::clamped(balance.kelvin, balance.tint);
  return {clamped.kelvin, clamped.tint};
}

// The lens name and confidence are filled only for a match and the candidates only for an
// ambiguous result; for other states these fields keep their defaults.
FfiLensMeta lens_report(const raw::LensStatus &status) {
  FfiLensMeta report;
  report.status = std::string(raw::status_word(status));
  if (const auto source = raw::source_word(status)) report.source = std::string(*source);
  if (const auto *matched = std::get_if<raw::lens_status::Matched>(&status)) {
    report.lens = matched->lens_name;
    report.confidence = matched->confidence;
  }
  if (const auto *ambiguous = std::get_if<raw::lens_status::Ambiguous>(&status))
    report.candidates = ambiguous->candidates;
  return report;
}

}  // namespace

Expected<DecodedPhoto, CallError> decode_photo(const std::string &path, std::span<const std::uint8_t> bytes,
                                               raw::RawFileSource reread) {
  const std::optional<std::string_view> extension = path_extension(path);
  // Read before the branch, so a RAW file's bytes are searched for a date as well.
  std::optional<std::string> capture_date = stamp::jpeg_capture_date_stamp_text(bytes);
  if (extension && raw::is_raw_extension(*extension)) {
    auto opened = raw::decode_raw_full(bytes, rawd::shared_decoder(), std::move(reread), kPreviewLongEdge);
    if (!opened.has_value()) return CallError{"RAW decode: " + opened.error().display()};
    raw::RawPhoto &photo = opened.value().photo;
    FfiRawWbMeta white_balance;
    white_balance.as_shot = wb_value(photo.as_shot);
    white_balance.auto_wb = wb_value(photo.auto_wb);
    // The open developed the photo at the decoder's balance, without lens
    // or distortion correction: on the GPU white-balance road that is the
    // scene every render without corrections grades, so it is not developed again.
    std::shared_ptr<const raw::SceneImage> first_scene;
    // A source made by the open takes precedence over the scene, so at most one of the two is
    // handed on. The photo's flag is read here, before the photo is moved away below.
    if (photo.gpu_wb_ok && !opened.value().source)
      first_scene = std::make_shared<const raw::SceneImage>(std::move(opened.value().scene));
    return DecodedPhoto{PhotoSource(std::move(photo)), white_balance, std::move(capture_date), std::move(first_scene),
                        std::move(opened.value().source)};
  }
  auto image = decode_ldr_image(bytes, extension);
  if (!image) return CallError{"image decode: " + image.error().message()};
  return DecodedPhoto{PhotoSource(std::move(*image)), std::nullopt, std::move(capture_date), nullptr, nullptr};
}

FfiPhoto Engine::register_decoded(const std::string &path, DecodedPhoto decoded) {
  FfiPhoto answer = register_photo(path, std::move(decoded.source), std::move(decoded.white_balance),
                                   std::move(decoded.capture_date));
  // This is the key activate_for and upload_source build for an uncorrected render on the GPU
  // road: no balance, lens off, the bits of 0.0. The first such render therefore finds the entry.
  // It replaces whatever development the one-entry cache held before.
  if (decoded.first_scene || decoded.first_source)
    scene_cache = SceneCacheEntry{SceneKey{answer.id, std::nullopt, false, std::bit_cast<std::uint64_t>(0.0)},
                                  std::move(decoded.first_scene), std::move(decoded.first_source)};
  return answer;
}

Expected<FfiPhoto, CallError> Engine::open_bytes(const std::string &path, std::span<const std::uint8_t> bytes,
                                                 raw::RawFileSource reread) {
  auto decoded = decode_photo(path, bytes, std::move(reread));
  if (!decoded) return decoded.error();
  return register_decoded(path, std::move(*decoded));
}

FfiPhoto Engine::open_decoded(const std::string &path, LoadedImage image) {
  return register_photo(path, PhotoSource(std::move(image)), std::nullopt, std::nullopt);
}

FfiPhoto Engine::register_photo(const std::string &path, PhotoSource source, std::optional<FfiRawWbMeta> white_balance,
                                std::optional<std::string> capture_date) {
  FfiPhoto answer;
  // A path without a file name is shown whole.
  answer.name = std::string(path_file_name(path).value_or(path));
  answer.path = path;
  answer.width = source_width(source);
  answer.height = source_height(source);
  answer.capture_date = std::move(capture_date);
  answer.raw_white_balance = std::move(white_balance);
  if (const auto *raw_photo = std::get_if<raw::RawPhoto>(&source)) {
    answer.is_raw = true;
    answer.lens_correction = lens_report(raw_photo->lens_status);
  }
  // The preview, like the size and lens report above, has to be taken from the source before it is
  // moved into the record.
  std::optional<PhotoSource> preview = preview_of(source);
  // The id is taken last, once nothing can fail any more.
  answer.id = take_photo_id();
  photos.insert_or_assign(answer.id, PhotoRecord{std::move(source), std::move(preview), path});
  return answer;
}

}  // namespace vornel::ffi
