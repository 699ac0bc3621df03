#pragma once

#include "document/raw_white_balance.h"
#include "fake_library.h"
#include "kit/timing.h"
#include "qt_event_loop.h"
#include "scripted_engine.h"
#include "session/edit_session.h"

#include <gtest/gtest.h>

#include <memory>

namespace vornel::session::test {

// A session on a scripted engine, bound to a fake library, with every timer
// a hundred times faster.
// White-balance facts of a RAW photo as the engine reports them.
inline bridge::RawWhiteBalanceMetaM rawMeta() {
  return bridge::RawWhiteBalanceMetaM{.asShot = {.kelvin = 5000, .tint = 10},
                                      .autoValue = {.kelvin = 5600, .tint = 4},
                                      .minKelvin = 2000,
                                      .maxKelvin = 50000,
                                      .minTint = -150,
                                      .maxTint = 150};
}

class SessionFixture : public ::testing::Test {
 protected:
  static bridge::Recipe defaults() { return {{QStringLiteral("exposure"), 0.0}, {QStringLiteral("contrast"), 0.0}}; }

  SessionFixture() : library(defaults()), session(engine, defaults()) {
    vornel::test::ensureCoreApplication();
    session.bind(&library);
  }

  static bridge::PhotoMeta photo(const QString &id, qint64 width = 6000, qint64 height = 4000, bool isRaw = false) {
    return bridge::PhotoMeta{
        .id = id, .name = id + QStringLiteral(".jpg"), .width = width, .height = height, .isRaw = isRaw};
  }

  // Installs the photo as the library does after a successful open.
  void install(const bridge::PhotoMeta &meta, const QString &path = {}) {
    const QString file = path.isEmpty() ? library.folder.filePath(meta.name) : path;
    const int generation = session.beginOpen(file);
    ASSERT_TRUE(session.isCurrentOpen(generation));
    session.loadPhoto(meta, file, QStringLiteral("2024 5 6"));
  }

  // Attaches a surface of the given pixel size for a canvas of the given
  // point size; the engine accepts it.
  void attach(QSizeF canvas, quint32 width, quint32 height) {
    session.updateCanvasSize(canvas);
    session.attachMetalSurface(layer, width, height);
    ASSERT_FALSE(engine->attaches.isEmpty());
    engine->attaches.last().answer(bridge::Done{});
  }

  // Answers every waiting pass, oldest first, until none is left.
  void settleRenders() {
    for (int i = 0; i < 100 && (answered_ < engine->passes()); ++i) {
      for (const auto &call : engine->presents.mid(presentsAnswered_)) {
        ++presentsAnswered_, ++answered_;
        answerPresent(call);
      }
      for (const auto &call : engine->readbacks.mid(readbacksAnswered_)) {
        ++readbacksAnswered_, ++answered_;
        answerReadback(call);
      }
    }
  }

  void setExposure(double value) {
    bridge::EditDoc doc = session.doc();
    doc.recipe[QStringLiteral("exposure")] = value;
    session.setDoc(doc);
  }

  const kit::AcceleratedTiming fast{100};
  const kit::ScopedTimingSource timing{fast};
  std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
  std::shared_ptr<int> layer = std::make_shared<int>(0);
  FakeLibrary library;
  EditSession session;

 private:
  int answered_ = 0;
  int presentsAnswered_ = 0;
  int readbacksAnswered_ = 0;
};

}  // namespace vornel::session::test
