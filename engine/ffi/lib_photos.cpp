// The three open calls. Each checks its request's keys and buffers before
// the session handle (the common order), then registers under the lock.

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "core/color_profile.h"
#include "ffi/file_read.h"
#include "ffi/session.h"
#include "vornel_ffi.h"

namespace {

using vornel::Expected;
using vornel::LoadedImage;
using vornel::ffi::Engine;
using vornel::ffi::err_json;
using vornel::ffi::ok_json;
using Json = nlohmann::json;
using vornel::ffi::CallError;

Expected<std::string, CallError> path_of(const Json &request, bool allow_empty) {
  const auto found = request.find("path");
  if (!request.is_object() || found == request.end() || !found->is_string() ||
      (!allow_empty && found->get_ref<const std::string &>().empty()))
    return CallError{"missing 'path' field"};
  if (auto refused = vornel::ffi::path_refusal(found->get_ref<const std::string &>())) return *refused;
  return found->get<std::string>();
}

// A positive integer written without sign, fraction or exponent that fits 32 bits.
std::optional<std::uint32_t> dimension_of(const Json &request, const char *key) {
  const auto found = request.find(key);
  if (found == request.end() || !found->is_number_unsigned()) return std::nullopt;
  const auto value = found->get<std::uint64_t>();
  if (value == 0 || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::string decimal(unsigned __int128 value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

struct DecodedOpen {
  std::string path;
  LoadedImage image;
};

Expected<DecodedOpen, CallError> check_decoded(const Json &request, const std::uint8_t *rgba, std::size_t length) {
  auto path = path_of(request, true);
  if (!path) return path.error();
  const auto width = dimension_of(request, "width");
  if (!width) return CallError{"missing or invalid 'width'"};
  const auto height = dimension_of(request, "height");
  if (!height) return CallError{"missing or invalid 'height'"};
  // Two 32-bit sides times 4 can pass 64 bits.
  const unsigned __int128 expected = static_cast<unsigned __int128>(*width) * *height * 4;
  if (rgba == nullptr || expected != length)
    return CallError{"rgba buffer length " + std::to_string(length) + " != width*height*4 (" + decimal(expected) + ")"};
  LoadedImage image;
  image.rgba.assign(rgba, rgba + length);
  image.profile = vornel::color::ColorProfile::srgb();
  image.width = *width;
  image.height = *height;
  return DecodedOpen{std::move(*path), std::move(image)};
}

// A decoded photo and the path it is registered under.
struct Prepared {
  std::string path;
  vornel::ffi::DecodedPhoto decoded;
};

Expected<Prepared, CallError> prepare_open(const std::string &path, std::span<const std::uint8_t> bytes,
                                           vornel::raw::RawFileSource reread) {
  auto decoded = vornel::ffi::decode_photo(path, bytes, std::move(reread));
  if (!decoded) return decoded.error();
  return Prepared{path, std::move(*decoded)};
}

std::string registered(Engine &engine, Prepared prepared) {
  return ok_json(engine.register_decoded(prepared.path, std::move(prepared.decoded)));
}

}  // namespace

// Both byte opens decode before the session lock (see DecodedPhoto).
extern "C" char *vornel_session_open(VornelSession *session, const char *request) {
  return vornel::ffi::prepared_session_call<Json>(
      session, request, [](const Json &json) { return path_of(json, true); },
      [](const std::string &path) -> Expected<Prepared, CallError> {
        auto bytes = vornel::ffi::read_whole_file(path);
        if (!bytes) return bytes.error();
        // A RAW file is read again from its path, should a new decoder
        // process have to open it.
        auto reread = [path]() -> std::optional<std::vector<std::uint8_t>> {
          auto again = vornel::ffi::read_whole_file(path);
          if (!again) return std::nullopt;
          return std::vector<std::uint8_t>(again->begin(), again->end());
        };
        return prepare_open(path, *bytes, std::move(reread));
      },
      registered);
}

extern "C" char *vornel_session_open_decoded(VornelSession *session, const char *request, const uint8_t *rgba,
                                             size_t len) {
  return vornel::ffi::checked_session_call<Json>(
      session, request, [&](const Json &json) { return check_decoded(json, rgba, len); },
      [](Engine &engine, DecodedOpen &open) { return ok_json(engine.open_decoded(open.path, std::move(open.image))); });
}

extern "C" char *vornel_session_open_raw_bytes(VornelSession *session, const char *request, const uint8_t *bytes,
                                               size_t len) {
  return vornel::ffi::prepared_session_call<Json>(
      session, request,
      [&](const Json &json) -> Expected<std::string, CallError> {
        auto path = path_of(json, false);
        if (!path) return path;
        if (bytes == nullptr || len == 0) return CallError{"empty RAW byte buffer"};
        return path;
      },
      [&](const std::string &path) -> Expected<Prepared, CallError> {
        // The caller's buffer is gone after this call: a new decoder process
        // can only be given the file from a copy kept with the photo.
        auto kept = std::make_shared<const std::vector<std::uint8_t>>(bytes, bytes + len);
        auto reread = [kept]() -> std::optional<std::vector<std::uint8_t>> { return *kept; };
        return prepare_open(path, std::span<const std::uint8_t>(bytes, len), std::move(reread));
      },
      registered);
}
