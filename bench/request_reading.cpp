// Reading a render request that carries a creative LUT inline, as the
// application sends with every render once a .cube look is applied: the
// 64-point table is a million numbers of JSON.

#include <benchmark/benchmark.h>

#include <string>

#include "json/reader.h"
#include "ffi/requests.h"

namespace {

std::string render_request_with_lut(int size) {
  std::string text = R"({"photoId":"ffi-1","recipe":{"exposure":0.5,"contrast":12},"maxEdge":1800,)"
                     R"("editState":{"lut":{"size":)" +
                     std::to_string(size) + R"(,"amount":0.8,"data":[)";
  const int bytes = 4 * size * size * size;
  for (int i = 0; i < bytes; ++i) {
    if (i) text.push_back(',');
    text += std::to_string(i % 4 == 3 ? 255 : (i * 37) % 256);
  }
  text += "]}}}";
  return text;
}

void BM_ReadRenderRequestWithInlineLut(benchmark::State &state) {
  const std::string text = render_request_with_lut(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto request = vornel::json::read_json<vornel::ffi::FfiRenderRequest>(text);
    benchmark::DoNotOptimize(request);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadRenderRequestWithInlineLut)->Arg(33)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
