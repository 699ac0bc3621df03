#pragma once

// Inspector section bodies over the real edit session: the engine's own
// parameter contract, the mock engine for renders, a fake library holding
// the contract, a photo open, and history steps coalesced ten times faster.

#include "bridge/mock_engine.h"
#include "bridge/recipe_contract.h"
#include "fake_library.h"
#include "kit/timing.h"
#include "session/edit_session.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace vornel::develop::test {

// The contract and default recipe the engine library reports, read once.
const bridge::EngineParamSpecs &engineParamSpecs();

class InspectorFixture : public ::testing::Test {
 protected:
  InspectorFixture();
  ~InspectorFixture() override;

  const bridge::RecipeContract &contract() const { return engineParamSpecs().contract; }
  // Puts `body` in a shown window of the inspector's width.
  void show(QWidget *body);
  void setRecipeValue(const QString &key, double value);
  // Lets the pending history step land.
  void settleHistory();
  QStringList stepLabels() const;

  const kit::AcceleratedTiming fast{10};
  const kit::ScopedTimingSource timing{fast};
  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  session::test::FakeLibrary library;
  session::EditSession session;
  std::unique_ptr<QWidget> window;
};

}  // namespace vornel::develop::test
