#pragma once

#include "library/cull_flag.h"

namespace vornel::library {
class LibraryStore;
}

namespace vornel::workspace {

// Sets only the flag, keeping each photo's rating: on every selected grid
// photo when two or more are selected, else on the context photo (the open
// photo in Develop). Moves on to the next photo when automatic advance is on.
void setFlagForContext(library::LibraryStore &store, library::CullFlag flag);

}  // namespace vornel::workspace
