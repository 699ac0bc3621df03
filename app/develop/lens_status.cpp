/*
 * Picks the Optics wording by comparing exact status and source strings; a missing or unknown
 * value falls through to the general text.
 */
#include "develop/lens_status.h"

namespace vornel::develop {

namespace {
// Caps the bullets: six candidates give four bullets plus the closing line.
constexpr qsizetype shownCandidates = 4;
}

LensStatusBlock lensStatusBlock(const std::optional<bridge::LensCorrectionMetaM> &meta) {
  // Without metadata the status is empty, matches no case below and ends at "No profile for this
  // lens."
  const QString status = meta ? meta->status : QString();
  if (status == u"ambiguous") {
    LensStatusBlock block{QStringLiteral("More than one lens fits this photo."), {}};
    const QList<QString> candidates = meta->candidates.value_or(QList<QString>{});
    // first() requires a count within the list, hence the minimum with its size.
    for (const QString &name : candidates.first(std::min(candidates.size(), shownCandidates)))
      block.lines.append(QStringLiteral("\u2022 ") + name);
    block.lines.append(QStringLiteral("Vornel won't guess \u2014 a wrong profile bends the frame the wrong way."));
    return block;
  }
  if (status == u"noMetadata") {
    return {QStringLiteral("This file records no lens."),
            {QStringLiteral("Without a camera and focal length there is nothing to match against.")}};
  }
  if (status == u"failed") return {QStringLiteral("This lens's calibration can't be used."), {}};
  return {QStringLiteral("No profile for this lens."),
          {QStringLiteral("Vornel has no calibration for this camera and lens combination.")}};
}

QString lensSourceLine(const std::optional<QString> &source) {
  // An empty optional compares unequal to a string, so no source gives the general line.
  if (source == u"dngOpcode") return QStringLiteral("From the file's own embedded profile.");
  return QStringLiteral("Corrects geometric distortion. Straight lines come out straight.");
}

}  // namespace vornel::develop
