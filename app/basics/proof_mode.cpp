/*
 * Gives proof modes and their colour spaces a stored text and a separate label, and reads the
 * stored text back. storageValue and fromStorageValue mirror each other, both relying on
 * displayProofSpaceText for the space, so a label can be reworded without touching stored
 * settings.
 */
#include "basics/proof_mode.h"

namespace vornel::bridge {

namespace {
// Shared by the writer and the reader; with a different prefix, targets already stored would read
// as off.
const QString targetPrefix = QStringLiteral("target:");
}  // namespace

QString displayProofSpaceText(DisplayProofSpace space) {
  switch (space) {
    case DisplayProofSpace::Srgb: return QStringLiteral("srgb");
    case DisplayProofSpace::DisplayP3: return QStringLiteral("displayP3");
    case DisplayProofSpace::AdobeRgb: return QStringLiteral("adobeRgb");
    case DisplayProofSpace::ProphotoRgb: return QStringLiteral("prophotoRgb");
  }
  return {};
}

// Searches allDisplayProofSpaces, so a space missing from that array could be stored but not read
// back.
std::optional<DisplayProofSpace> displayProofSpaceFromText(const QString &text) {
  for (const DisplayProofSpace space : allDisplayProofSpaces)
    if (displayProofSpaceText(space) == text) return space;
  return std::nullopt;
}

QString displayProofSpaceLabel(DisplayProofSpace space) {
  switch (space) {
    case DisplayProofSpace::Srgb: return QStringLiteral("sRGB");
    case DisplayProofSpace::DisplayP3: return QStringLiteral("Display P3");
    case DisplayProofSpace::AdobeRgb: return QStringLiteral("Adobe RGB");
    case DisplayProofSpace::ProphotoRgb: return QStringLiteral("ProPhoto RGB");
  }
  return {};
}

ProofMode ProofMode::fromStorageValue(const QString &text) {
  if (text == u"matchDisplay") return matchDisplay();
  if (text.startsWith(targetPrefix)) {
    // "target:adobeRgb" leaves "adobeRgb" after the seven-character prefix and yields that target;
    // "target:Adobe RGB" holds a label, matches no space and ends as off.
    if (const auto space = displayProofSpaceFromText(text.mid(targetPrefix.size()))) return target(*space);
  }
  // "off" itself has no test of its own: it arrives here along with empty and unknown texts.
  return off();
}

QString ProofMode::label() const {
  switch (kind_) {
    // A target is labelled by its space alone, without a word for the mode.
    case Kind::Target: return displayProofSpaceLabel(space_);
    case Kind::Off: return QStringLiteral("Off");
    case Kind::MatchDisplay: return QStringLiteral("Match Display");
  }
  return {};
}

QString ProofMode::storageValue() const {
  switch (kind_) {
    case Kind::Target: return targetPrefix + displayProofSpaceText(space_);
    case Kind::Off: return QStringLiteral("off");
    case Kind::MatchDisplay: return QStringLiteral("matchDisplay");
  }
  return {};
}

}  // namespace vornel::bridge
