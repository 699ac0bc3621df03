#include "files/exiv2_setup.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace vornel::bridge {

void ensureExiv2() {
  // The XMP toolkit keeps process-wide state (its namespace registry), and
  // metadata is read and written from several threads at once.
  static std::mutex toolkitMutex;
  static std::once_flag once;
  std::call_once(once, [] {
    Exiv2::XmpParser::initialize(
        [](void *mutex, bool lock) {
          auto *m = static_cast<std::mutex *>(mutex);
          lock ? m->lock() : m->unlock();
        },
        &toolkitMutex);
    // CR3 and HEIF files are ISO media containers, which exiv2 leaves off by
    // default.
    Exiv2::enableBMFF(true);
  });
}

}  // namespace vornel::bridge
