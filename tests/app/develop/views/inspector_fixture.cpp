/*
 * Sets up an edit session with a photo already open, so that tests can show a panel body and
 * compare it with the document and its history. The constructor gives the fake library its
 * contract, binds it to the session and then opens and loads the photo. Tests change values
 * through setRecipeValue and call settleHistory before they count steps.
 */
#include "inspector_fixture.h"

#include "bridge/shared_engine.h"
#include "develop_test_app.h"
#include "qt_event_loop.h"
#include "session/session_library.h"

#include <QVBoxLayout>

namespace vornel::develop::test {

const bridge::EngineParamSpecs &engineParamSpecs() {
  static const bridge::EngineParamSpecs specs = [] {
    bridge::SharedEngine engine;
    // If the engine reports nothing, the specs are empty and so is the default recipe.
    return engine.paramSpecs().value_or(bridge::EngineParamSpecs{});
  }();
  return specs;
}

InspectorFixture::InspectorFixture()
    : library(engineParamSpecs().defaultRecipe), session(engine, engineParamSpecs().defaultRecipe) {
  ensureDevelopApplication();
  library.contractValue = engineParamSpecs().contract;
  session.bind(&library);
  const QString path = library.folder.filePath(QStringLiteral("photo.jpg"));
  session.beginOpen(path);
  session.loadPhoto(engine->open(path).result().value(), path, {});
}

InspectorFixture::~InspectorFixture() { window.reset(); }

void InspectorFixture::show(QWidget *body) {
  window = std::make_unique<QWidget>();
  auto *column = new QVBoxLayout(window.get());
  column->addWidget(body);
  column->addStretch();
  window->resize(300, 900);
  window->show();
  vornel::test::runEventLoopFor(10);
}

void InspectorFixture::setRecipeValue(const QString &key, double value) {
  // Works on a copy of the whole document, so the other edits are kept.
  bridge::EditDoc doc = session.doc();
  doc.recipe.insert(key, value);
  session.setDoc(doc);
}

void InspectorFixture::settleHistory() {
  vornel::test::runEventLoopUntil([this] { return !session.hasPendingCommit(); }, 30000);
}

QStringList InspectorFixture::stepLabels() const {
  QStringList labels;
  for (const bridge::HistoryStep &step : session.history()) labels.append(step.label());
  return labels;
}

}  // namespace vornel::develop::test
