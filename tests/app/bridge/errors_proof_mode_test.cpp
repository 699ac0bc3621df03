/*
 * Pins down the wording of engine errors and the text form in which a proof mode is stored. Proof
 * modes are turned into text and read back to show that nothing is lost, and text that matches no
 * known mode is shown to fall back to off.
 */
#include <gtest/gtest.h>

#include "bridge/engine_error.h"
#include "basics/proof_mode.h"

#include <QList>

namespace vornel::bridge {
namespace {

TEST(EngineError, Descriptions) {
  EXPECT_EQ(EngineError::ffiNull(QStringLiteral("render")).description(), QStringLiteral("render returned no data"));
  EXPECT_EQ(EngineError::badResponse(QStringLiteral("open")).description(),
            QStringLiteral("open: unexpected response"));
  EXPECT_EQ(EngineError::engine(QStringLiteral("empty image")).description(), QStringLiteral("empty image"));
  EXPECT_EQ(EngineError::noSession().description(), QStringLiteral("No active engine session"));
  const QString gpu = EngineError::gpuInitFailed().description();
  EXPECT_EQ(gpu, QString::fromUtf8("GPU init failed \xE2\x80\x94 no compatible GPU found"));
  // "GPU init failed " takes up indexes 0 to 15, so the dash is at 16. Its three UTF-8 bytes must
  // have become one character.
  EXPECT_EQ(gpu[16], QChar(0x2014));
}

TEST(ProofMode, StorageValuesRoundTrip) {
  // The two modes without a colour space come first, then one target mode for each listed space,
  // so a space added to that list is covered without changing this test.
  QList<ProofMode> modes{ProofMode::off(), ProofMode::matchDisplay()};
  for (const DisplayProofSpace space : allDisplayProofSpaces) modes.append(ProofMode::target(space));
  for (const ProofMode &mode : modes)
    EXPECT_EQ(ProofMode::fromStorageValue(mode.storageValue()), mode) << mode.storageValue().toStdString();
  EXPECT_EQ(ProofMode::target(DisplayProofSpace::ProphotoRgb).storageValue(), QStringLiteral("target:prophotoRgb"));
  EXPECT_EQ(ProofMode::target(DisplayProofSpace::DisplayP3).label(), QStringLiteral("Display P3"));
  EXPECT_EQ(ProofMode::matchDisplay().label(), QStringLiteral("Match Display"));
  EXPECT_NE(ProofMode::target(DisplayProofSpace::Srgb), ProofMode::target(DisplayProofSpace::AdobeRgb));
}

TEST(ProofMode, UnreadableTextIsOff) {
  EXPECT_EQ(ProofMode::fromStorageValue(QStringLiteral("target:displayP3")),
            ProofMode::target(DisplayProofSpace::DisplayP3));
  // Near misses count as unreadable: wrong case, a target with no space after the colon, and an
  // unknown space name.
  for (const char *text : {"target:DisplayP3", "target:", "target:proPhoto", "Off", "", "matchdisplay"})
    EXPECT_EQ(ProofMode::fromStorageValue(QString::fromLatin1(text)), ProofMode::off()) << text;
}

}  // namespace
}  // namespace vornel::bridge
