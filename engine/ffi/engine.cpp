#include "ffi/engine.h"

#include "gpu/image_allocator.h"

namespace vornel::ffi {

std::string Engine::take_photo_id() { return "ffi-" + std::to_string(next_photo_number++); }

void Engine::clear_activation() {
  active_photo.reset();
  active_preview = false;
  active_lens = false;
  active_distortion = 0;
  active_wb.reset();
}

void Engine::close_photo(std::string_view photo_id) {
  if (auto found = photos.find(photo_id); found != photos.end()) photos.erase(found);
  if (scene_cache && scene_cache->key.photo_id == photo_id) scene_cache.reset();
  if (active_photo == photo_id) {
    clear_activation();
    // The planes of its last render are sized to it.
    render_buffers = {};
  }
  for (const std::optional<ResidentSource> &held : resident)
    if (held && held->photo_id == photo_id) {
      release_resident_sources();
      break;
    }
  gpu::return_free_memory();
}

void Engine::release_resident_sources() {
  renderer.release_sources();
  resident = {};
}

std::string Engine::cache_lut(edit::CreativeLut lut) {
  // Build the entry before taking the id, so that a failed insertion uses none up.
  std::string id = "lut-" + std::to_string(next_lut_number);
  lut_cache.insert_or_assign(id, std::move(lut));
  ++next_lut_number;
  return id;
}

}  // namespace vornel::ffi
