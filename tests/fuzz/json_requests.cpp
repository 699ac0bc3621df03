// The strict JSON reader on every request record: the first byte picks the
// record, the rest is the request text as the C interface receives it.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/edit_state.h"
#include "ffi/request_text.h"
#include "ffi/requests.h"

namespace {

template <class Record>
void read_as(const std::string &text) {
  (void)vornel::ffi::read_request<Record>(text.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  // The interface takes NUL-terminated text: a NUL ends it there too.
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  text = text.c_str();
  using namespace vornel::ffi;
  switch (data[0] % 14) {
    case 0: read_as<FfiRenderRequest>(text); break;
    case 1: read_as<FfiHistogramRequest>(text); break;
    case 2: read_as<FfiWaveformRequest>(text); break;
    case 3: read_as<FfiWbRequest>(text); break;
    case 4: read_as<FfiExportRequest>(text); break;
    case 5: read_as<FfiPresentRequest>(text); break;
    case 6: read_as<Req>(text); break;
    case 7: read_as<CloseReq>(text); break;
    case 8: read_as<FfiCubeRequest>(text); break;
    case 9: read_as<FfiAttachRequest>(text); break;
    case 10: read_as<FfiResizeRequest>(text); break;
    case 11: read_as<FfiDisplayProfileRequest>(text); break;
    case 12: read_as<vornel::edit::NativeEditState>(text); break;
    default: read_as<nlohmann::json>(text); break;
  }
  return 0;
}
