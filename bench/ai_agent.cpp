// The GUI-thread part of an AI run (request body, variation temperature,
// reply reading and the engine's reading of the answer) on a full recipe and
// a 2 KB answer, and saving a preset into a store of 1,000.

#include "bridge/ffi_call.h"
#include "bridge/json_codec.h"
#include "presets/ai_edit_exchange.h"
#include "presets/preset_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

using namespace vornel;

// Tries the answer as an ok envelope first, then as a bare recipe. If neither reads, or the engine
// gives no string, the recipe is empty and the recipe_params counter shows 0.
bridge::Recipe fullRecipe() {
  const bridge::EngineCalls &calls = bridge::linkedEngineCalls();
  const auto answer = bridge::ffiString(calls, calls.default_recipe);
  if (!answer) return {};
  if (auto recipe = bridge::JsonCodec::okPayload<bridge::Recipe>(*answer)) return *recipe;
  return bridge::decodeJsonText<bridge::Recipe>(*answer).value_or(bridge::Recipe{});
}

// About 2 KB: a thought, then the edit in a code fence.
QByteArray replyOf2KB() {
  std::string values;
  for (const char *name : {"exposure", "contrast", "highlights", "shadows", "whites", "blacks", "temperature", "tint",
                           "saturation", "vibrance", "clarity", "texture", "dehaze", "vignette", "grain"})
    values += std::string(values.empty() ? "" : ",") + "\"" + name + "\":0.12";
  std::string content = "<think>" + std::string(1200, 'x') + "</think>\n```json\n{\"mode\":\"relative\",\"values\":{" +
                        values + "},\"explanation\":\"Warmer and moodier with lifted shadows.\"}\n```";
  // The edit is JSON inside a JSON string; dump escapes its quotes and line breaks.
  return QByteArray::fromStdString(bridge::Json{{"choices", {{{"message", {{"content", content}}}}}}}.dump());
}

// The recipe and the reply are made before the loop, so only the work of a run is timed. One
// recipe text serves both the request and the reading of the answer, so it is written once per
// iteration.
void BM_AIRunGuiThreadPart(benchmark::State &state) {
  const bridge::EngineCalls &calls = bridge::linkedEngineCalls();
  const bridge::Recipe recipe = fullRecipe();
  const QByteArray reply = replyOf2KB();
  for (auto _ : state) {
    const std::string text = *presets::ai::recipeText(recipe);
    const auto body = presets::ai::requestBody(calls, QStringLiteral("make it warmer and moodier"), text);
    benchmark::DoNotOptimize(presets::ai::variationBody(std::get<QByteArray>(body), 2));
    const auto content = presets::ai::replyContent(reply);
    auto edit = presets::ai::readEdit(calls, *content, text);
    benchmark::DoNotOptimize(edit);
    // Guards against timing a failure path: an answer that is refused would return early and look
    // fast.
    if (!std::holds_alternative<presets::ai::AIEditResult>(edit)) state.SkipWithError("the answer did not read");
  }
  state.counters["recipe_params"] = static_cast<double>(recipe.size());
  state.counters["reply_bytes"] = reply.size();
}
BENCHMARK(BM_AIRunGuiThreadPart)->Unit(benchmark::kMicrosecond);

// Fills the store with "Look 0" to "Look 999" before timing starts, then times saves under "Look",
// a name none of those has.
void BM_PresetSaveInto1000(benchmark::State &state) {
  int argc = 0;
  static QCoreApplication app(argc, nullptr);
  QTemporaryDir dir;
  presets::PresetStore store(dir.path());
  const bridge::Recipe recipe = fullRecipe();
  for (int i = 0; i < 1000; ++i)
    store.save(QStringLiteral("Look %1").arg(i), recipe, {}, presets::PresetProvenance::User, std::nullopt);
  store.flush();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        store.save(QStringLiteral("Look"), recipe, {}, presets::PresetProvenance::User, std::nullopt));
    // The flush runs after each save but off the clock, so the figure is what the save call itself
    // costs its caller.
    state.PauseTiming();
    store.flush();
    state.ResumeTiming();
  }
}
// The count is fixed because the library would otherwise raise it until the timed part alone
// lasted long enough, with an untimed flush for each save.
BENCHMARK(BM_PresetSaveInto1000)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
