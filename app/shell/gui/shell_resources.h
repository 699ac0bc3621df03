#pragma once

namespace vornel::shell {

// Makes the embedded icons, typeface and notices (":/vornel/…") available;
// the resource lives in a static library, so it is registered on first need.
void initShellResources();

}  // namespace vornel::shell
