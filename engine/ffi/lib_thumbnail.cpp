// The two session-free calls that reach the RAW decoder: the embedded-preview
// thumbnail and the decoder's location.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/raw_open.h"
#include "core/rawd.h"
#include "core/thumbnail_jpeg.h"
#include "ffi/base64.h"
#include "ffi/envelope.h"
#include "ffi/file_read.h"
#include "ffi/request_members.h"
#include "ffi/request_text.h"
#include "ffi/session.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

using Json = nlohmann::json;

constexpr std::uint32_t kDefaultThumbnailEdge = 256;

// The extension as the RAW check reads it: empty when there is none.
std::string extension_of(const std::string &path) {
  // The path library keeps the dot, so "a/b.nef" gives ".nef" and then "nef". A name such as "b"
  // gives an empty string, on which substr(1) would throw.
  const std::string dotted = std::filesystem::path(path).extension().string();
  return dotted.empty() ? dotted : dotted.substr(1);
}

// Each failing step returns its own error at once: request text, path, file, extension, decoder.
// The file is read whole, and the decoder is given that buffer rather than the path.
std::string thumbnail(const char *text) {
  const auto request = read_request<Json>(text);
  if (!request) return err_json(request.error());
  const std::string *path = text_member(*request, "path");
  if (path == nullptr) return err_json("missing 'path'");
  if (auto refused = path_refusal(*path)) return err_json(refused->message);
  const std::uint32_t long_edge = u32_member(*request, "maxEdge", kDefaultThumbnailEdge);
  // Read before the type check, so a missing file is reported as missing
  // whatever its name.
  const auto bytes = read_whole_file(*path);
  if (!bytes) return err_json(bytes.error().message);
  if (!raw::is_raw_extension(extension_of(*path))) {
    return err_json("vornel_thumbnail: only RAW files supported; use ImageIO for JPEG/PNG");
  }
  const auto thumbnail = raw::raw_thumbnail_jpeg(*bytes, long_edge);
  if (!thumbnail) return err_json(thumbnail.error());
  return ok_json(Json{{"dataUrl", "data:image/jpeg;base64," + base64_encode(thumbnail->jpeg)},
                      {"height", thumbnail->height},
                      {"width", thumbnail->width}});
}

// An empty path is refused like a missing one, before it can reach rawd, and "configured" is
// answered only once rawd has accepted the path.
std::string set_decoder_path(const char *text) {
  const auto request = read_request<Json>(text);
  if (!request) return err_json(request.error());
  const std::string *path = text_member(*request, "path");
  if (path == nullptr || path->empty()) return err_json("missing 'path' field");
  if (auto refused = path_refusal(*path)) return err_json(refused->message);
  // The call returns a refusal on failure and nothing on success, hence the error branch on a set
  // value.
  if (const auto refused = rawd::set_helper_path(*path)) return err_json(refused->display());
  return ok_json(Json{{"configured", true}});
}

}  // namespace
}  // namespace vornel::ffi

using namespace vornel;

// Runs through answer() rather than session_call, as no session is involved. The lambda's string
// becomes the char pointer handed back, which the caller releases with vornel_free_string.
extern "C" char *vornel_thumbnail(const char *request) {
  return ffi::answer([&] { return ffi::thumbnail(request); });
}

extern "C" char *vornel_rawd_set_path(const char *request) {
  return ffi::answer([&] { return ffi::set_decoder_path(request); });
}
