#pragma once

namespace vornel::ffi {

// One opened photo of the session's registry. The open calls give it its
// source, preview and path.
struct PhotoRecord {};

}  // namespace vornel::ffi
