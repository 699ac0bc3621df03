/*
 * Checks that the display proof mode survives a round trip through the settings as text, and falls
 * back to off when nothing usable is stored.
 */
#include <gtest/gtest.h>

#include "basics/app_defaults.h"
#include "basics/proof_mode_setting.h"

#include <QTemporaryDir>

namespace vornel::shell {
namespace {

using bridge::DisplayProofSpace;
using bridge::ProofMode;

TEST(ProofModeSetting, KeptUnderItsKeyAndOffWhenUnreadable) {
  QTemporaryDir dir;
  AppDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
  EXPECT_EQ(loadProofMode(defaults), ProofMode::off());
  storeProofMode(defaults, ProofMode::target(DisplayProofSpace::AdobeRgb));
  EXPECT_EQ(defaults.text(AppStorageKeys::proofMode), QStringLiteral("target:adobeRgb"));
  EXPECT_EQ(loadProofMode(defaults), ProofMode::target(DisplayProofSpace::AdobeRgb));
  // A number in place of the text is read as off instead of failing.
  defaults.setValue(AppStorageKeys::proofMode, 5);
  EXPECT_EQ(loadProofMode(defaults), ProofMode::off());
}

}  // namespace
}  // namespace vornel::shell
