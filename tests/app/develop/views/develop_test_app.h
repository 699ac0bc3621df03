#pragma once

namespace vornel::develop::test {

// The one QApplication of the Develop view tests, with the settings store on
// a temporary file (never the user's) and every accessibility switch off
// except reduce motion, so layouts are final at once.
void ensureDevelopApplication();

}  // namespace vornel::develop::test
