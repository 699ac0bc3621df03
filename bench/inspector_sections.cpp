// The inspector's slider bodies on the offscreen platform, over the engine's
// own parameter contract and the real edit session on the mock engine (no
// renders): a slider value change until its row shows the new value, building
// the Light, Color, Effects, Detail and Colour Mix bodies, switching
// Colour to B&W and back, and one move of the crop panel's Width slider until
// its row shows the new value.

#include "bridge/mock_engine.h"
#include "bridge/shared_engine.h"
#include "develop/views/color_mix_content.h"
#include "develop/views/color_section_content.h"
#include "develop/views/contract_slider.h"
#include "develop/views/contract_slider_list.h"
#include "develop/views/crop_panel.h"
#include "develop/views/effects_content.h"
#include "develop/views/param_group_sliders.h"
#include "develop/views/treatment_control.h"
#include "fake_library.h"
#include "kit/views/param_slider.h"
#include "kit/views/slider_track.h"
#include "session/edit_session.h"
#include "session/session_library.h"
#include "basics/app_defaults.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace vornel;

const bridge::EngineParamSpecs &engineSpecs() {
  static const bridge::EngineParamSpecs specs = [] {
    bridge::SharedEngine engine;
    return engine.paramSpecs().value_or(bridge::EngineParamSpecs{});
  }();
  return specs;
}

// A shown inspector column holding the five bodies, over an open photo.
struct Inspector {
  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  session::test::FakeLibrary library{engineSpecs().defaultRecipe};
  session::EditSession session{engine, engineSpecs().defaultRecipe};
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  QVBoxLayout *column = new QVBoxLayout(window.get());

  Inspector() {
    library.contractValue = engineSpecs().contract;
    session.bind(&library);
    const QString path = library.folder.filePath(QStringLiteral("photo.jpg"));
    session.beginOpen(path);
    session.loadPhoto(engine->open(path).result().value(), path, {});
    window->resize(300, 1000);
    window->show();
    settle();
  }
  ~Inspector() { window.reset(); }

  // Every body the inspector opens by default, and the rest it can open.
  QWidget *buildBodies() {
    const bridge::RecipeContract &contract = engineSpecs().contract;
    auto *bodies = new QWidget(window.get());
    auto *stack = new QVBoxLayout(bodies);
    stack->addWidget(new develop::ParamGroupSliders(session, contract, QStringLiteral("Light")));
    stack->addWidget(new develop::ColorSectionContent(session, contract));
    stack->addWidget(new develop::EffectsContent(session, contract, false));
    stack->addWidget(new develop::ParamGroupSliders(session, contract, QStringLiteral("Detail")));
    stack->addWidget(new develop::ColorMixContent(session, contract));
    column->addWidget(bodies);
    bodies->show();
    column->activate();
    return bodies;
  }

  // Lets the engine's answers and the pending history step land.
  void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
};

void BM_SliderValueChange(benchmark::State &state) {
  Inspector inspector;
  QWidget *bodies = inspector.buildBodies();
  auto *light = bodies->findChild<develop::ParamGroupSliders *>();
  develop::ContractSlider *exposure = light->list()->slider(QStringLiteral("exposure"));
  int direction = 1;
  for (auto _ : state) {
    exposure->track()->nudge(direction, {});
    benchmark::DoNotOptimize(exposure->valueField()->text());
    state.PauseTiming();
    direction = -direction;
    inspector.settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SliderValueChange)->Unit(benchmark::kMicrosecond);

void BM_BuildFiveBodies(benchmark::State &state) {
  Inspector inspector;
  for (auto _ : state) {
    QWidget *bodies = inspector.buildBodies();
    state.PauseTiming();
    delete bodies;
    inspector.settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildFiveBodies)->Unit(benchmark::kMillisecond);

void BM_SwitchColourToBlackAndWhite(benchmark::State &state) {
  Inspector inspector;
  QWidget *bodies = inspector.buildBodies();
  const QList<QAbstractButton *> segments = bodies->findChild<develop::TreatmentControl *>()->segments();
  for (auto _ : state) {
    segments[1]->click();  // "B&W"
    state.PauseTiming();
    inspector.settle();
    segments[0]->click();  // "Colour"
    inspector.settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SwitchColourToBlackAndWhite)->Unit(benchmark::kMicrosecond);

void BM_CropSliderMove(benchmark::State &state) {
  Inspector inspector;
  auto *panel = new develop::CropPanel(inspector.session, inspector.window.get());
  inspector.column->addWidget(panel);
  panel->show();
  inspector.column->activate();
  kit::ParamSlider *width = nullptr;
  for (kit::ParamSlider *slider : panel->sliders())
    if (slider->label() == QStringLiteral("Width")) width = slider;
  int direction = -1;
  for (auto _ : state) {
    width->track()->nudge(direction, {});
    benchmark::DoNotOptimize(width->valueField()->text());
    state.PauseTiming();
    direction = -direction;
    inspector.settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CropSliderMove)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QTemporaryDir settings;
  shell::AppDefaults::setStore(std::make_unique<shell::AppDefaults>(settings.filePath("settings.json")));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
