// The export call: render at full size (or a requested long edge), encode in
// the chosen format and colour space, write the file.

#include "core/export_encode.h"
#include "ffi/export_file.h"
#include "ffi/file_read.h"
#include "ffi/render_request.h"
#include "ffi/session.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

struct FfiExportAnswer {
  std::string path;
  std::uint64_t bytes = 0;
};

template <class F>
void json_fields(F &f, FfiExportAnswer &a) {
  f.record("FfiExportAnswer");
  f.field("path", a.path);
  f.field("bytes", a.bytes);
}

// The words are matched exactly, and a missing or unknown one gives sRGB. ProPhoto is spelled
// "proPhoto" here but "prophotoRgb" in the display profile request.
color::ColorProfile export_profile(const std::optional<std::string> &word) {
  if (word == "adobeRgb") return color::ColorProfile::adobe_rgb();
  if (word == "proPhoto") return color::ColorProfile::prophoto_rgb();
  if (word == "displayP3") return color::ColorProfile::display_p3();
  return color::ColorProfile::srgb();
}

// The paths of all registered photos, not only of the one being exported, so an export cannot
// replace the source of another open photo either.
std::vector<std::string> photo_files(const Engine &engine) {
  std::vector<std::string> files;
  for (const auto &[id, record] : engine.photos) files.push_back(record.path);
  return files;
}

// Path and format are checked before the render, so that a request refused for them costs no work.
// The file is written last, once the encoded bytes are complete.
std::string export_photo(Engine &engine, const FfiExportRequest &request) {
  if (auto refused = path_refusal(request.path)) return err_json(refused->message);
  const auto format = export_format_for_request(request.format, request.path, request.jpeg_quality);
  if (!format) return err_json(format.error());
  auto job = render_job_for(engine, request);
  if (!job) return err_json(job.error().message);
  job->crop = request.crop;
  job->stamp = request.stamp;
  // Zero stands for no limit, which gives the full size.
  job->max_edge = request.long_edge.value_or(0);
  auto encoded = engine.encode_full(*job, {export_profile(request.color_space), *format});
  if (!encoded) return err_json(encoded.error().message);
  auto written = write_export_file(request.path, *encoded, photo_files(engine));
  if (!written) return err_json(written.error().message);
  // Answers the path as requested, with links unresolved, and the size of the encoded file in
  // bytes.
  return ok_json(FfiExportAnswer{request.path, *written});
}

}  // namespace
}  // namespace vornel::ffi

extern "C" char *vornel_session_export(VornelSession *session, const char *request) {
  using vornel::ffi::FfiExportRequest;
  return vornel::ffi::session_call<FfiExportRequest>(session, request, vornel::ffi::export_photo);
}
