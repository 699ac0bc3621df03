#pragma once

namespace vornel::library {

// How a click or key press changes the library selection: a plain click, a
// toggle of one photo, or an extension from the anchor.
enum class GridSelectionMode { replace, additive, range };

}  // namespace vornel::library
