/*
 * Builds the engine, its default recipe, the library and the session in that order, because each
 * later object takes an earlier one as input. Tests write bytes with writeSessionFixture, pass the
 * returned path to openThroughEngine, and use waitUntil for work that finishes on the event loop.
 */
#pragma once

// A session on the real engine, bound to a fake library: photos written to
// a scratch folder are opened through the engine and rendered for real.

#include "bridge/shared_engine.h"
#include "fake_library.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "support/synthetic_dng.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace vornel::session::test {

inline constexpr int engineWait = 30000;  // generous: sanitizers and a loaded machine

inline QString writeSessionFixture(const char *name, const std::vector<std::uint8_t> &bytes) {
  const std::filesystem::path path = vornel::test::scratch_dir("session_engine") / name;
  vornel::test::write_file(path.string(), bytes);
  return QString::fromStdString(path.string());
}

class EngineSessionFixture : public ::testing::Test {
 protected:
  EngineSessionFixture() {
    vornel::test::ensureCoreApplication();
    engine = std::make_shared<bridge::SharedEngine>();
    const auto specs = engine->paramSpecs();
    // An engine without specs leaves the recipe empty, and the library and the session then both
    // start from that empty recipe.
    defaults = specs ? specs->defaultRecipe : bridge::Recipe{};
    library = std::make_unique<FakeLibrary>(defaults);
    session = std::make_unique<EditSession>(engine, defaults);
    session->bind(library.get());
  }

  bridge::PhotoMeta openThroughEngine(const QString &path) {
    const int generation = session->beginOpen(path);
    // result() blocks this thread until the open ends and runs no event loop meanwhile, so the
    // generation taken above should still be current afterwards.
    bridge::EngineResult<bridge::PhotoMeta> meta = engine->open(path).result();
    EXPECT_TRUE(meta.ok()) << (meta.ok() ? "" : meta.error().description().toStdString());
    EXPECT_TRUE(session->isCurrentOpen(generation));
    session->loadPhoto(meta.value(), path, QStringLiteral("2024 5 6"));
    return meta.value();
  }

  bool waitUntil(const std::function<bool()> &condition) {
    return vornel::test::runEventLoopUntil(condition, engineWait);
  }

  std::shared_ptr<bridge::SharedEngine> engine;
  bridge::Recipe defaults;
  std::unique_ptr<FakeLibrary> library;
  // Declared after library, so it is destroyed first, while the library it holds by raw pointer
  // still exists.
  std::unique_ptr<EditSession> session;
};

}  // namespace vornel::session::test
