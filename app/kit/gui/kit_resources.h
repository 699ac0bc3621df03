#pragma once

namespace vornel::kit {

// Makes the embedded symbol icons and display typeface (":/vornel/icons/…",
// ":/vornel/fonts/…") available; the resource lives in a static library, so
// it is registered on first need.
void initKitResources();

}  // namespace vornel::kit
