#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vornel::bridge {

// Colour spaces the engine can proof the display to.
enum class DisplayProofSpace { Srgb, DisplayP3, AdobeRgb, ProphotoRgb };

inline constexpr std::array<DisplayProofSpace, 4> allDisplayProofSpaces{
    DisplayProofSpace::Srgb, DisplayProofSpace::DisplayP3, DisplayProofSpace::AdobeRgb, DisplayProofSpace::ProphotoRgb};
// "srgb", "displayP3", "adobeRgb", "prophotoRgb": the id, and the word the
// engine's display-profile call takes as "space".
QString displayProofSpaceText(DisplayProofSpace space);
// Exact, case-sensitive.
std::optional<DisplayProofSpace> displayProofSpaceFromText(const QString &text);
// "sRGB", "Display P3", "Adobe RGB", "ProPhoto RGB".
QString displayProofSpaceLabel(DisplayProofSpace space);

// The user's soft-proofing choice.
class ProofMode {
 public:
  enum class Kind { Target, Off, MatchDisplay };

  static ProofMode target(DisplayProofSpace space) { return {Kind::Target, space}; }
  static ProofMode off() { return {Kind::Off, {}}; }
  static ProofMode matchDisplay() { return {Kind::MatchDisplay, {}}; }
  // Never fails: an unreadable text is off.
  static ProofMode fromStorageValue(const QString &text);

  Kind kind() const { return kind_; }
  // The proofed space; only meaningful for Target.
  DisplayProofSpace space() const { return space_; }
  QString label() const;
  // "off", "matchDisplay" or "target:" and the space's text.
  QString storageValue() const;

  bool operator==(const ProofMode &other) const {
    return kind_ == other.kind_ && (kind_ != Kind::Target || space_ == other.space_);
  }

 private:
  ProofMode(Kind kind, DisplayProofSpace space) : kind_(kind), space_(space) {}

  Kind kind_;
  DisplayProofSpace space_;
};

}  // namespace vornel::bridge
