#pragma once

namespace vornel::library {

// Makes every LibraryGrid an accessible list whose children are the cells
// on screen, named by file name and selected as the grid shows them.
// Installing twice is harmless.
void installLibraryGridAccessibility();

}  // namespace vornel::library
