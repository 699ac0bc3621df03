#include "core/image_decode.h"
#include "core/stamp.h"
#include "ffi/engine.h"
#include "ffi/photo_path.h"

namespace vornel::ffi {

Expected<FfiPhoto, CallError> Engine::open_bytes(const std::string &path, std::span<const std::uint8_t> bytes) {
  const std::optional<std::string_view> extension = path_extension(path);
  std::optional<std::string> capture_date = stamp::jpeg_capture_date_stamp_text(bytes);
  auto image = decode_ldr_image(bytes, extension);
  if (!image) return CallError{"image decode: " + image.error().message()};
  return register_photo(path, PhotoSource(std::move(*image)), std::nullopt, std::move(capture_date));
}

FfiPhoto Engine::open_decoded(const std::string &path, LoadedImage image) {
  return register_photo(path, PhotoSource(std::move(image)), std::nullopt, std::nullopt);
}

FfiPhoto Engine::register_photo(const std::string &path, PhotoSource source,
                                std::optional<FfiRawWbMeta> white_balance, std::optional<std::string> capture_date) {
  FfiPhoto answer;
  answer.name = std::string(path_file_name(path).value_or(path));
  answer.path = path;
  answer.width = source_width(source);
  answer.height = source_height(source);
  answer.capture_date = std::move(capture_date);
  answer.raw_white_balance = std::move(white_balance);
  std::optional<PhotoSource> preview = preview_of(source);
  // The id is taken last, once nothing can fail any more.
  answer.id = take_photo_id();
  photos.insert_or_assign(answer.id, PhotoRecord{std::move(source), std::move(preview), path});
  return answer;
}

}  // namespace vornel::ffi
