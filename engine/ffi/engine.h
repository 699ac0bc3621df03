#pragma once

// The whole per-client state of the engine behind one session handle. Only
// calls holding the session lock touch it (see session.h).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/edit_state.h"
#include "base/expected.h"
#include "core/export_encode.h"
#include "core/export_image.h"
#include "core/image_loaded.h"
#include "core/raw_photo.h"
#include "core/raw_source.h"
#include "core/recipe_map.h"
#include "core/renderer.h"
#include "core/scene_image.h"
#include "ffi/call_error.h"
#include "ffi/ffi_photo.h"
#include "ffi/photo_record.h"
#include "ffi/present_surface.h"
#include "ffi/raw_wb_key.h"
#include "ffi/render_job.h"
#include "ffi/requests.h"
#include "gpu/device.h"

namespace vornel::ffi {

// The brush points one request may carry: ten minutes of drawing at 120
// points a second fit, while a request that would hold its session for
// minutes of rasterising does not.
inline constexpr std::size_t kMaxBrushPoints = 100000;

// What a developed RAW scene was made for: reusing it needs all four equal.
struct SceneKey {
  std::string photo_id;
  std::optional<RawWbKey> wb;
  bool lens = false;
  std::uint64_t distortion_bits = 0;
  friend bool operator==(const SceneKey &, const SceneKey &) = default;
};

// What one of the renderer's source slots was uploaded for.
struct ResidentSource {
  std::string photo_id;
  bool lens = false;
  std::uint64_t distortion_bits = 0;
  std::optional<RawWbKey> wb;
  friend bool operator==(const ResidentSource &, const ResidentSource &) = default;
};

// A development for the key: as a scene, or (an open's own development) as
// the sources the grade installs, made without a full-size scene.
struct SceneCacheEntry {
  SceneKey key;
  std::shared_ptr<const raw::SceneImage> scene;
  std::shared_ptr<const raw::DevelopedSource> source = nullptr;
};

// The planes a render reads back into, kept at their size from one render
// to the next so that a steady stream of renders allocates nothing.
struct RenderBuffers {
  RgbF32Image answer;
  // The size of the picture asked for (cropped, turned and reduced), and
  // where `answer` lies in it: all of it unless the job asked for a region.
  std::uint32_t picture_width = 0;
  std::uint32_t picture_height = 0;
  ImageWindow part;
};

// A photo decoded from its file but not yet registered. Decoding touches no
// session state, so the open calls run it before taking the session lock: a
// RAW file's decoder exchanges, which may last until the decoder is given up
// as hung, hold up no other call on the session.
struct DecodedPhoto {
  PhotoSource source;
  std::optional<FfiRawWbMeta> white_balance;
  std::optional<std::string> capture_date;
  // The open's own development, when every render without corrections on
  // the GPU white-balance road grades it: as a scene, or as sources.
  std::shared_ptr<const raw::SceneImage> first_scene;
  std::shared_ptr<const raw::DevelopedSource> first_source;
};

// `path` decides RAW or ordinary by its extension; the bytes are only
// borrowed, and `reread` gives a RAW file's bytes again.
Expected<DecodedPhoto, CallError> decode_photo(const std::string &path, std::span<const std::uint8_t> bytes,
                                               raw::RawFileSource reread = {});

class Engine {
 public:
  // The GPU stand-in and the renderer every rendering call drives; frames are
  // presented as 8-bit sRGB BGRA.
  gpu::Device device;
  gpu::Queue queue;
  renderer::ImageRenderer renderer{device, queue, renderer::SurfaceFormat::Bgra8UnormSrgb};

  // The activation: which photo's source the renderer holds, and how it was
  // made. Renders compare it to skip work.
  std::optional<std::string> active_photo;
  bool active_preview = false;
  bool active_lens = false;
  std::uint64_t active_distortion = 0;  // bit pattern of the double
  std::optional<RawWbKey> active_wb;

  // The reduced and the full-size source of the active photo stay resident
  // side by side in the renderer's slots (kFullSlot, kPreviewSlot), so that
  // alternating small renders and full-size work uploads nothing again.
  // Both go when the photo closes or another photo is activated.
  static constexpr std::size_t kFullSlot = 0;
  static constexpr std::size_t kPreviewSlot = 1;
  std::array<std::optional<ResidentSource>, 2> resident;

  // The last RAW develop, kept so that the same activation does not develop again.
  std::optional<SceneCacheEntry> scene_cache;

  // The application's surface, from a successful attach until detach.
  std::optional<PresentSurface> surface;

  std::map<std::string, PhotoRecord, std::less<>> photos;
  std::map<std::string, edit::CreativeLut, std::less<>> lut_cache;
  std::uint64_t next_photo_number = 1;
  std::uint64_t next_lut_number = 1;

  // "ffi-N": the counter is read, then advanced; ids are never reused.
  std::string take_photo_id();

  // Drops a photo, its cached scene, its resident sources and, when it is the
  // active one, the activation. Unknown ids are fine.
  void close_photo(std::string_view photo_id);
  void clear_activation();
  // Frees both resident sources.
  void release_resident_sources();

  // Keeps a parsed LUT under a new id "lut-N" and answers the id.
  std::string cache_lut(edit::CreativeLut lut);

  // Opening (engine_open.cpp). A failed open registers nothing and uses no
  // id; `path` names the photo.
  FfiPhoto register_decoded(const std::string &path, DecodedPhoto decoded);
  // decode_photo and register_decoded in one step.
  Expected<FfiPhoto, CallError> open_bytes(const std::string &path, std::span<const std::uint8_t> bytes,
                                           raw::RawFileSource reread = {});
  FfiPhoto open_decoded(const std::string &path, LoadedImage image);
  FfiPhoto register_photo(const std::string &path, PhotoSource source, std::optional<FfiRawWbMeta> white_balance,
                          std::optional<std::string> capture_date);

  // The render driver (engine_render.cpp).

  // A copy of the edit state whose LUT, when given by id, is the cached one
  // (at the requested amount); "unknown LUT cache id '…'" otherwise.
  Expected<std::optional<edit::NativeEditState>, CallError> resolve_edit_state(
      const std::optional<edit::NativeEditState> &edit_state) const;
  // Makes the renderer hold the photo's source for this preview flag, white
  // balance, lens switch and distortion; nothing is uploaded when the
  // activation already matches. Nothing on success.
  std::optional<CallError> activate_for(std::string_view photo_id, bool preview, const std::optional<FfiRawWb> &raw_wb,
                                        bool lens_correction, double manual_distortion);
  // Curve table, creative LUT and spots from the edit state, or none of them.
  void sync_gpu_finish(const std::optional<edit::NativeEditState> &edit_state, bool finish);
  // One grade per mask that changes anything, in mask order.
  void sync_gpu_masks(const Recipe &recipe, const std::optional<edit::NativeEditState> &edit_state);
  // Activate, grade, read back, then crop, reduce to the long edge and stamp.
  // The image answered lives in `render_buffers` until the next render.
  Expected<const RgbF32Image *, CallError> render_full(const RenderJob &job);
  // The same picture encoded as an export file.
  Expected<std::vector<std::uint8_t>, CallError> encode_full(const RenderJob &job, const EncodeOptions &options);
  RenderBuffers render_buffers;

 private:
  // Activate and set the graph up for the job: source, finish, masks, parameters.
  std::optional<CallError> prepare_graph(const RenderJob &job);
  // Activate and grade: the graded plane, ready to read back.
  Expected<gpu::TextureRef, CallError> graded_for(const RenderJob &job);
  // Grade the graph as set up: the graded plane, ready to read back.
  Expected<gpu::TextureRef, CallError> run_graph();
  // The graded plane cropped, reduced to the long edge and stamped.
  Expected<const RgbF32Image *, CallError> read_back(const RenderJob &job, const gpu::Texture &graded);
  // Uploads the photo's source for the activation into the selected slot:
  // the developed scene (reduced for previews) or the decoded image.
  std::optional<CallError> upload_source(const PhotoRecord &record, const ResidentSource &wanted, bool preview,
                                         double distortion);
  // The full-size scene developed for the key, from the one-entry cache or
  // developed now (and then cached).
  Expected<std::shared_ptr<const raw::SceneImage>, CallError> developed_scene(const SceneKey &key,
                                                                              const raw::RawPhoto &photo,
                                                                              double distortion);
};

// The white balance a request selects for a RAW photo: "custom" clamped,
// "auto" the estimate made at open, anything else (or nothing) as shot.
raw::RawWhiteBalance resolve_raw_wb(const raw::RawPhoto &photo, const std::optional<FfiRawWb> &requested);

}  // namespace vornel::ffi
