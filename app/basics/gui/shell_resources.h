#pragma once

namespace vornel::shell {

// Makes the embedded notices (":/vornel/THIRD_PARTY_NOTICES.md") available;
// the resource lives in a static library, so it is registered on first need.
void initShellResources();

}  // namespace vornel::shell
