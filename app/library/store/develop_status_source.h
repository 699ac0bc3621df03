#pragma once

// The snapshot the Develop bench's status cluster is computed from.

#include "library/develop_status.h"

namespace vornel::library {

class LibraryStore;

DevelopStatusInputs developStatusInputs(LibraryStore &library);

}  // namespace vornel::library
