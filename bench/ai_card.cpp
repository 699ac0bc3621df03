// The AI card's derived content of a review: the narration sentence and the
// change entries of two full recipes from the engine's own contract, every
// contract parameter changed (each by a different amount, so the ordering
// does real work); one step of its strength slider, shown offscreen over
// the real edit session on the mock engine; and one frame of the card moving
// over a workspace-sized window under the action HUD's overlay.

#include "bridge/mock_engine.h"
#include "bridge/shared_engine.h"
#include "fake_library.h"
#include "kit/action_hud_center.h"
#include "kit/views/action_hud_overlay.h"
#include "kit/views/slider_track.h"
#include "presets/ai_change_entries.h"
#include "presets/edit_narration.h"
#include "presets/preset_agent_session.h"
#include "presets/preset_store.h"
#include "presets/views/ai_card.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "basics/app_defaults.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

namespace {

using namespace vornel;

struct Review {
  bridge::RecipeContract contract;
  bridge::Recipe base;
  bridge::Recipe proposed;
};

const Review &review() {
  static const Review made = [] {
    bridge::SharedEngine engine;
    const bridge::EngineParamSpecs specs = engine.paramSpecs().value_or(bridge::EngineParamSpecs{});
    Review r{specs.contract, specs.defaultRecipe, specs.defaultRecipe};
    int i = 0;
    for (const bridge::ParamSpec &param : specs.contract.parameters) {
      r.base[param.name] = param.defaultValue;
      r.proposed[param.name] = param.defaultValue + (i % 2 ? -1 : 1) * (0.05 + 0.01 * (i % 37));
      ++i;
    }
    return r;
  }();
  return made;
}

void BM_AICardDerivedContent(benchmark::State &state) {
  const Review &r = review();
  if (r.contract.parameters.isEmpty()) {
    state.SkipWithError("the engine gave no contract");
    return;
  }
  const std::optional<bridge::RecipeContract> contract = r.contract;
  for (auto _ : state) {
    benchmark::DoNotOptimize(presets::EditNarration::summary(r.base, r.proposed));
    benchmark::DoNotOptimize(presets::changedParams(r.base, r.proposed, contract));
  }
  state.counters["params"] = double(r.contract.parameters.size());
}
BENCHMARK(BM_AICardDerivedContent)->Unit(benchmark::kMicrosecond);

void ensureApplication() {
  if (QApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "ai_card";
  static char *argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

// A card shown over an open photo, reviewing the full-contract proposal
// taken as the agent's current take; argument 1 floats it (with its shadow),
// 0 embeds it.
struct ReviewedCard {
  QTemporaryDir dir;
  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  session::test::FakeLibrary library{review().base};
  session::EditSession session{engine, review().base};
  shell::AppDefaults settings{dir.filePath(QStringLiteral("settings.json"))};
  presets::PresetStore store{dir.filePath(QStringLiteral("presets"))};
  presets::PresetAgentSession agent{nullptr, nullptr, settings};
  std::unique_ptr<presets::AICard> card;

  explicit ReviewedCard(bool floating) {
    shell::AppDefaults::setStore(std::make_unique<shell::AppDefaults>(dir.filePath(QStringLiteral("app.json"))));
    session.bind(&library);
    const QString path = library.folder.filePath(QStringLiteral("photo.jpg"));
    session.beginOpen(path);
    session.loadPhoto(engine->open(path).result().value(), path, {});
    agent.selectTake({QStringLiteral("take-1"), review().proposed, QStringLiteral("Brighter."), path}, session);
    presets::AICardLibrary services;
    services.presets = &store;
    services.contract = [] { return std::optional(review().contract); };
    card = std::make_unique<presets::AICard>(agent, session, services, settings, !floating);
    const QMargins room = card->shadowMargins();
    card->resize(floating ? presets::AICard::maxFloatingWidth + room.left() + room.right() : 600, 400);
    card->show();
    QCoreApplication::processEvents();
  }
};

// One pointer move of a drag on the strength slider: the binding writes the
// blend into the session, the readout and the track take the new value, and
// the card's window repaints what changed. The session's own work between
// two moves (its coalesced render) runs untimed.
void BM_AICardStrengthStep(benchmark::State &state) {
  ensureApplication();
  if (review().contract.parameters.isEmpty()) return state.SkipWithError("the engine gave no contract");
  ReviewedCard fixture(state.range(0) == 1);
  auto *slider = fixture.card->findChild<kit::SliderTrack *>(QStringLiteral("aiCard.strengthSlider"));
  if (!slider) return state.SkipWithError("the review shows no strength slider");
  const auto send = [&](QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons buttons) {
    const QPointF local(x, slider->height() / 2.0);
    QMouseEvent event(type, local, slider->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &event);
  };
  send(QEvent::MouseButtonPress, slider->xForFraction(1), Qt::LeftButton, Qt::LeftButton);
  int step = 0;
  for (auto _ : state) {
    // Back and forth over the track, a few pixels a move.
    const double fraction = std::abs(((step++ * 3) % 200) - 100) / 100.0;
    send(QEvent::MouseMove, slider->xForFraction(fraction), Qt::NoButton, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(fixture.card.get(), QEvent::UpdateRequest);
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  send(QEvent::MouseButtonRelease, slider->xForFraction(1), Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_AICardStrengthStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A widget that fills itself with one colour: the canvas under the card and
// a stand-in for the card (the motion repaints what it covers, not the card's
// content).
class Fill : public QWidget {
 public:
  Fill(QColor colour, QWidget *parent) : QWidget(parent), colour_(colour) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour_); }

 private:
  QColor colour_;
};

// One frame of the card's entrance or exit at the window's size of the
// program's screenshots: the card moves by 4 px and the window repaints the
// strip it uncovered and covered, under the action HUD's overlay that covers
// the whole workspace (as the program lays it), its line hidden.
void BM_AICardMotionFrameUnderTheHUDOverlay(benchmark::State &state) {
  ensureApplication();
  QWidget window;
  window.resize(1600, 950);
  auto *canvas = new Fill(QColor(0x30, 0x60, 0x30), &window);
  canvas->setGeometry(0, 0, 1330, 950);
  auto *card = new Fill(QColor(0x40, 0x38, 0x28), canvas);
  card->setGeometry(976, 700, 340, 200);
  kit::ActionHUDCenter hud;
  new kit::ActionHUDOverlay(&hud, &window);
  window.show();
  QCoreApplication::processEvents();
  int step = 0;
  for (auto _ : state) {
    card->move(976, 700 + (step++ % 2 ? 4 : 0));
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  }
}
BENCHMARK(BM_AICardMotionFrameUnderTheHUDOverlay)->Unit(benchmark::kMillisecond);

}  // namespace
